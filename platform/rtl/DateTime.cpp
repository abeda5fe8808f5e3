/*
 * Implements the TDateTime conversions with integer day arithmetic: calendar dates become day
 * counts from 1970-01-01 and back, shifted by kEpochOffset to the 1899-12-30 origin, while times
 * of day are milliseconds divided by the length of a day. Decoding goes through Split, which
 * rounds to the millisecond and separates day from time part; the system-time, DOS and host-clock
 * conversions are built from these encoders and decoders.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>

#include "platform/rtl/Exception.h"

namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March so the leap day falls last; eras are 400-year cycles of
    // 146097 days. Example 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Inverse of DaysFromCivil: strips whole eras, corrects the day of era for the 4-, 100- and
    // 400-year leap rules before dividing by 365, and maps the March-based month back to 1..12.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25569;
constexpr int64_t kMSecPerDayInt = 86400000;
constexpr double kMSecPerDay = 86400000.0;
// 1601-01-01, where file-time ticks count from, counted from 1899-12-30.
constexpr int64_t kFileTimeEpochDay = -109205;
// 25569 + 109205 = 134774 days of 86400000 ms at 10000 ticks each give 116444736000000000, which
// the header's constant must equal.
static_assert(kUnixEpochFileTicks == (-kEpochOffset - kFileTimeEpochDay) * kMSecPerDayInt * kFileTicksPerMSec);

// Division rounding down, also for negative dividends.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // Example: FloorDiv(-7, 2): -7 / 2 is -3 with remainder -1 and the signs differ, so the result
    // is -4.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must lie in 1..12; TryEncodeDate checks the month before calling this.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Splits into whole days and milliseconds of the day, rounded to the millisecond.
void Split(TDateTime dt, int64_t& day, int64_t& msec)
{
    double ms = std::round(dt * kMSecPerDay);
    // The runtime keeps negative dates as a negative day count with a positive time part.
    int64_t total = static_cast<int64_t>(ms);
    // Truncating division keeps the day toward zero and the remainder is made positive: -1.25
    // gives -108000000 ms, day -1 and 21600000 ms, which is 06:00.
    day = total / 86400000;
    msec = total % 86400000;
    if (msec < 0) msec = -msec;
}

}  // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    out = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMSecPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
    return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    int64_t d, ms;
    Split(dt, d, ms);
    CivilFromDays(d + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    int64_t d, ms;
    Split(dt, d, ms);
    // Example: 45296789 ms gives 12 h, 34 min, 56 s and 789 ms.
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TSystemTime DateTimeToSystemTime(TDateTime dt)
{
    TSystemTime st;
    DecodeDate(dt, st.Year, st.Month, st.Day);
    DecodeTime(dt, st.Hour, st.Minute, st.Second, st.MSec);
    return st;
}

bool TryDateTimeToSystemTime(TDateTime dt, TSystemTime& out)
{
    // A day of 0001-01-01 .. 9999-12-31 (checked again below, as the rounding to the
    // millisecond may pass midnight); the bounds keep the arithmetic far from overflow.
    if (!std::isfinite(dt) || dt <= -693594.0 || dt >= 2958466.0) return false;
    TSystemTime st = DateTimeToSystemTime(dt);
    // Rounding can carry the last half millisecond of 9999-12-31 into year 10000, which is refused
    // here.
    if (st.Year < 1 || st.Year > 9999) return false;
    out = st;
    return true;
}

TDateTime SystemTimeToDateTime(const TSystemTime& st)
{
    return EncodeDate(st.Year, st.Month, st.Day) + EncodeTime(st.Hour, st.Minute, st.Second, st.MSec);
}

TDateTime UnixToDateTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

std::time_t DateTimeToUnix(TDateTime dt)
{
    TSystemTime st = DateTimeToSystemTime(dt);
    std::tm tm{};
    tm.tm_year = st.Year - 1900;
    tm.tm_mon = st.Month - 1;
    tm.tm_mday = st.Day;
    tm.tm_hour = st.Hour;
    tm.tm_min = st.Minute;
    tm.tm_sec = st.Second;
    // -1 lets mktime decide whether daylight saving applies; milliseconds are dropped, and mktime
    // returns -1 when it cannot represent the time.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return UnixToDateTime(t) + ms / kMSecPerDay;
}

TDateTime Date()
{
    return std::floor(Now());
}

int32_t DateTimeToFileDate(TDateTime dt)
{
    TSystemTime st;
    if (!TryDateTimeToSystemTime(dt, st) || st.Year < 1980 || st.Year > 2099) return 0;
    // Year 1980 is stored as 0 and seconds are halved, so 13:45:31 packs as (13 << 11) | (45 << 5)
    // | 15 = 28079 and reads back as 13:45:30.
    uint32_t date = static_cast<uint32_t>(((st.Year - 1980) << 9) | (st.Month << 5) | st.Day);
    uint32_t time = static_cast<uint32_t>((st.Hour << 11) | (st.Minute << 5) | (st.Second >> 1));
    return static_cast<int32_t>((date << 16) | time);
}

bool FileDateToDateTime(int32_t fileDate, TDateTime& out)
{
    uint32_t v = static_cast<uint32_t>(fileDate);
    uint32_t date = v >> 16, time = v & 0xFFFF;
    TDateTime d, t;
    if (!TryEncodeDate(static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 15), static_cast<int>(date & 31), d))
        return false;
    // Seconds come back doubled, so a stored 30 or more gives 60 or more and, like month 0 or day
    // 0, makes the Try encoders refuse the value.
    if (!TryEncodeTime(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2), 0, t))
        return false;
    out = d + t;
    return true;
}

TDateTime FileTicksToDateTime(int64_t ticks)
{
    // Adding half a millisecond of ticks before the floor division rounds to nearest: 15000 ticks
    // give 2 ms; flooring also keeps the time part in 0..1 for ticks before 1601.
    const int64_t ms = FloorDiv(ticks + kFileTicksPerMSec / 2, kFileTicksPerMSec);
    const int64_t days = FloorDiv(ms, kMSecPerDayInt);
    const double time = static_cast<double>(ms - days * kMSecPerDayInt) / kMSecPerDay;
    const int64_t day = days + kFileTimeEpochDay;
    // Before 1899-12-30 the time is subtracted, giving the negative-day, positive-time form that
    // Split reads back.
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

bool TrySystemTimeToFileTicks(const TSystemTime& st, int64_t& ticks)
{
    TDateTime d, t;
    if (!TryEncodeDate(st.Year, st.Month, st.Day, d) || !TryEncodeTime(st.Hour, st.Minute, st.Second, st.MSec, t))
        return false;
    const int64_t days = DaysFromCivil(st.Year, static_cast<unsigned>(st.Month), static_cast<unsigned>(st.Day)) -
                         kEpochOffset - kFileTimeEpochDay;
    // Computed in integers from the fields; d and t serve only to validate them.
    const int64_t ms = days * kMSecPerDayInt + ((st.Hour * 60 + st.Minute) * 60 + st.Second) * 1000 + st.MSec;
    ticks = ms * kFileTicksPerMSec;
    return true;
}

// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day,
// in local time. A date before 1899-12-30 is a negative day count with a positive time
// part (-1.25 is 1899-12-29 06:00). The conversions between it, calendar fields, DOS
// date-times, file-time ticks and the host's clock live here and nowhere else.
#pragma once

#include <cstdint>
#include <ctime>

using TDateTime = double;

struct TSystemTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

TDateTime Now();
TDateTime Date();
// Raise EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// dt must name a day of 0001-01-01 .. 9999-12-31 (the time rounded to the millisecond).
TSystemTime DateTimeToSystemTime(TDateTime dt);
// The same; false for anything else (no number, or out of that range).
bool TryDateTimeToSystemTime(TDateTime dt, TSystemTime& out);
TDateTime SystemTimeToDateTime(const TSystemTime& st);
bool IsLeapYear(int year);

// DOS date-time: date in the high word (year-1980 << 9 | month << 5 | day), time in the
// low word (hour << 11 | minute << 5 | second / 2). Years outside 1980..2099, and values
// that are no date at all, give 0.
int32_t DateTimeToFileDate(TDateTime dt);
// Returns false for a value that names no valid date and time.
bool FileDateToDateTime(int32_t fileDate, TDateTime& out);

// File-time ticks: 100 nanoseconds each, counted from 1601-01-01 00:00 (of UTC or of
// local time, as the caller keeps them).
constexpr int64_t kFileTicksPerMSec = 10000;
constexpr int64_t kFileTicksPerSecond = 1000 * kFileTicksPerMSec;
// 1970-01-01, the host clock's epoch, in file-time ticks.
constexpr int64_t kUnixEpochFileTicks = 11644473600 * kFileTicksPerSecond;
// The host clock's seconds and nanoseconds since 1970 in file-time ticks.
constexpr int64_t UnixTimeToFileTicks(int64_t Seconds, int64_t Nanoseconds = 0)
{
    return Seconds * kFileTicksPerSecond + Nanoseconds / 100 + kUnixEpochFileTicks;
}
// Ticks as the host clock's whole seconds since 1970 (rounded down) and the ticks left over.
constexpr void FileTicksToUnixTime(int64_t Ticks, int64_t& Seconds, int64_t& RestTicks)
{
    int64_t t = Ticks - kUnixEpochFileTicks;
    Seconds = t / kFileTicksPerSecond;
    RestTicks = t % kFileTicksPerSecond;
    if (RestTicks < 0) {
        RestTicks += kFileTicksPerSecond;
        --Seconds;
    }
}
// The date-time of ticks, to the nearest millisecond.
TDateTime FileTicksToDateTime(int64_t ticks);
// The ticks of calendar fields; false for an invalid date or time.
bool TrySystemTimeToFileTicks(const TSystemTime& st, int64_t& ticks);

// Host time conversions (local time).
TDateTime UnixToDateTime(std::time_t t);
std::time_t DateTimeToUnix(TDateTime dt);

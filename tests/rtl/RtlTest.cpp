/*
 * These tests check the runtime-library layer through its public calls. They cover I/O error
 * messages by code, general 15-digit float formatting and parsing, and integer parsing with hex
 * prefixes. Date-times are tested as day counts from 1899-12-30, with their conversions to
 * calendar fields, DOS packed dates and 100 ns ticks since 1601. Seeded random numbers, file-name
 * splitting, case-insensitive comparison and code-page conversion are tested too. Two tests change
 * global state, the decimal separator and RandSeed, and set it back themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileName.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/StrUtils.h"

TEST(InOutError, MessagesByCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {2, "File not found"},          {3, "Invalid filename"},        {4, "Too many open files"},
        {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {183, "I/O error 183"},         {32, "I/O error 32"},
    };
    // Codes without their own text fall back to "I/O error N", as with 183 and 32.
    for (auto& c : cases) {
        EInOutError e(c.code);
        EXPECT_EQ(e.Message(), c.text) << c.code;
        EXPECT_EQ(e.ErrorCode, c.code);
    }
    EXPECT_THROW(RaiseInOutError(2), EInOutError);
}

TEST(FloatFormat, GeneralFifteenDigits)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {36820.978587963, "36820.978587963"},
        {0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {100, "100"},
    };
    // Values are rounded to 15 significant digits, so 1/3 keeps fifteen threes. 1e15 would need 16
    // digits and switches to an exponent. Small numbers switch at 1E-5, while 0.0001 stays fixed.
    for (auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.text;
}

TEST(FloatFormat, ParseIsTheInverseAndRefusesJunk)
{
    // Fifteen digits are enough for each of these values to parse back to the same double.
    for (double v : {36820.978587963, 0.1, -7.25, 1e-5, 1.5e20})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v);
    EXPECT_THROW(StrToFloat("1,5x"), EConvertError);
    EXPECT_THROW(StrToFloat(""), EConvertError);

    // The separator is global for both formatting and parsing; it is reset to '.' at the end so
    // that later tests are not affected.
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(2.5), "2,5");
    EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("2.5"), EConvertError);
    SetDecimalSeparator('.');
}

TEST(IntFormat, ParseDecimalAndHex)
{
    // Surrounding spaces are ignored; "$" and "0x" both mark hex.
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x7fffffff"), INT32_MAX);
    // One past INT32_MAX overflows, and overflow gives the default rather than a wrapped value.
    EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
    EXPECT_EQ(StrToIntDef("12a", 7), 7);
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
    }
    // Hex output is upper-case, zero-padded to the requested width.
    EXPECT_EQ(IntToHex(0x1F, 8), "0000001F");
}

TEST(DateTime, EncodeDecodeRoundTrip)
{
    // Day 0 is 1899-12-30, so 1899-12-31 is day 1 and 1900-01-01 is day 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 10, 22), 36821);
    // The time is the fraction of a day added to the day count.
    TDateTime dt = EncodeDate(2000, 10, 21) + EncodeTime(23, 29, 10, 0);
    TSystemTime st = DateTimeToSystemTime(dt);
    EXPECT_EQ(st.Year, 2000);
    EXPECT_EQ(st.Month, 10);
    EXPECT_EQ(st.Day, 21);
    EXPECT_EQ(st.Hour, 23);
    EXPECT_EQ(st.Minute, 29);
    EXPECT_EQ(st.Second, 10);
    // 2001 is not a leap year; 2000 is, being divisible by 400.
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, DosDateTimeConversion)
{
    const struct {
        const char* name;
        int y, mo, d, h, mi, s;
        uint32_t dos;
    } cases[] = {
        {"first day", 1980, 1, 1, 0, 0, 0, 0x00210000},
        {"odd second rounds down", 2000, 10, 21, 23, 29, 11, (20u << 25) | (10u << 21) | (21u << 16) | (23u << 11) | (29u << 5) | 5u},
        {"last year", 2099, 12, 31, 23, 59, 58, (119u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {"before 1980", 1979, 12, 31, 23, 59, 59, 0},
        {"after 2099", 2100, 1, 1, 0, 0, 0, 0},
    };
    // The packing is the one the table spells out: years since 1980 from bit 25, month from bit
    // 21, day from bit 16, hour from bit 11, minute from bit 5, and seconds halved in the low
    // bits. 1980-01-01 is therefore (1<<21)|(1<<16) = 0x00210000.
    for (auto& c : cases) {
        TDateTime dt = EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s, 0);
        EXPECT_EQ(static_cast<uint32_t>(DateTimeToFileDate(dt)), c.dos) << c.name;
        // A result of 0 marks a time outside 1980..2099, with nothing to read back. Other values
        // return within 2 s, since 23:29:11 is stored as 5 two-second units and reads back as
        // 23:29:10.
        if (c.dos) {
            TDateTime back;
            ASSERT_TRUE(FileDateToDateTime(static_cast<int32_t>(c.dos), back)) << c.name;
            EXPECT_NEAR(back, dt, 2.0 / 86400) << c.name;
        }
    }
    TDateTime out;
    EXPECT_FALSE(FileDateToDateTime(0, out));  // day 0 of month 0
}

TEST(DateTime, FileTicksAndOutOfRangeValues)
{
    // Calendar fields <-> 100 ns ticks since 1601 <-> day counts, on the epochs and on
    // both sides of 1899-12-30 (where the day count turns negative, keeping a positive
    // time of day).
    const struct {
        const char* name;
        TSystemTime st;
        int64_t ticks;
        TDateTime dt;
    } cases[] = {
        {"file-time epoch", {1601, 1, 1, 0, 0, 0, 0}, 0, -109205.0},
        {"host epoch", {1970, 1, 1, 0, 0, 0, 0}, kUnixEpochFileTicks, 25569.0},
        {"day zero, noon", {1899, 12, 30, 12, 0, 0, 0}, (109205 * 86400LL + 43200) * kFileTicksPerSecond, 0.5},
        {"the day before, 06:00", {1899, 12, 29, 6, 0, 0, 0}, (109204 * 86400LL + 21600) * kFileTicksPerSecond, -1.25},
        {"to the millisecond", {2000, 10, 21, 23, 29, 10, 7}, ((146025 * 86400LL + 84550) * 1000 + 7) * kFileTicksPerMSec,
         36820 + 84550007 / 86400000.0},
    };
    for (const auto& c : cases) {
        int64_t ticks = -1;
        ASSERT_TRUE(TrySystemTimeToFileTicks(c.st, ticks)) << c.name;
        EXPECT_EQ(ticks, c.ticks) << c.name;
        EXPECT_EQ(FileTicksToDateTime(ticks), c.dt) << c.name;
        TSystemTime back = DateTimeToSystemTime(FileTicksToDateTime(ticks));
        // Dates and times are compared as packed integers, so one mismatch shows as one number.
        EXPECT_EQ(back.Year * 10000 + back.Month * 100 + back.Day, c.st.Year * 10000 + c.st.Month * 100 + c.st.Day) << c.name;
        EXPECT_EQ(back.Hour * 3600000 + back.Minute * 60000 + back.Second * 1000 + back.MSec,
                  c.st.Hour * 3600000 + c.st.Minute * 60000 + c.st.Second * 1000 + c.st.MSec)
            << c.name;
    }
    // Ticks round to the nearest millisecond.
    EXPECT_EQ(FileTicksToDateTime(kUnixEpochFileTicks + kFileTicksPerMSec / 2), 25569.0 + 1 / 86400000.0);
    // Half a millisecond of ticks rounds up to 1 ms, and one tick fewer rounds down.
    EXPECT_EQ(FileTicksToDateTime(kUnixEpochFileTicks + kFileTicksPerMSec / 2 - 1), 25569.0);
    int64_t ticks;
    // A non-leap 29 February and hour 24 are both rejected.
    EXPECT_FALSE(TrySystemTimeToFileTicks({2001, 2, 29, 0, 0, 0, 0}, ticks));
    EXPECT_FALSE(TrySystemTimeToFileTicks({2000, 1, 1, 24, 0, 0, 0}, ticks));

    // Values that name no day of 0001..9999 convert to nothing, and to DOS date 0.
    TSystemTime st;
    // Day counts of 1 January of year 1 and 31 December 9999; the next step outside on either side
    // is rejected below.
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    // Infinities and NaN are rejected like any other value out of range.
    for (double v : {-693594.0, 2958466.0, 2958465.9999999999, 1e300, -1e300, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(TryDateTimeToSystemTime(v, st)) << v;
        EXPECT_EQ(DateTimeToFileDate(v), 0) << v;
    }
    ASSERT_TRUE(TryDateTimeToSystemTime(2958465.5, st));
    EXPECT_EQ(st.Year, 9999);
    EXPECT_EQ(st.Hour, 12);
    // The fraction counts forward even on a negative day, so -693593.5 is noon on 0001-01-01
    // rather than a time on the day before.
    ASSERT_TRUE(TryDateTimeToSystemTime(-693593.5, st));
    EXPECT_EQ(st.Year * 10000 + st.Month * 100 + st.Day, 10101);
    EXPECT_EQ(st.Hour, 12);
}

TEST(Random, SeedMakesItRepeatable)
{
    // RandSeed is global state; setting it again replays the same sequence.
    RandSeed = 12345;
    int a[5];
    for (int& v : a) v = Random(100);
    RandSeed = 12345;
    for (int v : a) EXPECT_EQ(Random(100), v);
    for (int i = 0; i < 1000; ++i) {
        int r = Random(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
    }
    // A range of 0 gives 0 rather than failing.
    EXPECT_EQ(Random(0), 0);
}

TEST(FileNames, Extractors)
{
    const struct {
        const char* in;
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        const char* drive;
    } cases[] = {
        {"C:\\Program Files\\Tessaly\\tsly.dll", "C:\\Program Files\\Tessaly\\", "C:\\Program Files\\Tessaly", "tsly.dll", ".dll", "C:"},
        {"C:\\readme", "C:\\", "C:\\", "readme", "", "C:"},
        {"C:file.txt", "C:", "C:", "file.txt", ".txt", "C:"},
        {"a/b.c/d", "a/b.c/", "a/b.c", "d", "", ""},
        {"\\\\srv\\share\\x.y.z", "\\\\srv\\share\\", "\\\\srv\\share", "x.y.z", ".z", "\\\\srv\\share"},
    };
    // Each row checks every extractor. ExtractFilePath keeps the trailing separator and
    // ExtractFileDir drops it, except at a drive root. A UNC drive is the server and share.
    for (auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(ExtractFileDir(c.in), c.dir) << c.in;
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
        EXPECT_EQ(ExtractFileDrive(c.in), c.drive) << c.in;
    }
    // Only the last component's extension changes; the dot in a folder name is ignored.
    EXPECT_EQ(ChangeFileExt("a.b\\c.txt", ".bak"), "a.b\\c.bak");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\x"), "C:\\x\\");
}

TEST(Strings, CaseAndCodePage)
{
    // CompareText ignores case and orders like a case-folded comparison.
    EXPECT_EQ(CompareText("Tessaly", "TESSALY"), 0);
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(UpperCase("\xe9t\xe9"), "\xc9T\xc9");  // e-acute
    EXPECT_EQ(AnsiToUtf8("\x80 \xe9"), "\xe2\x82\xac \xc3\xa9");
    EXPECT_EQ(Utf8ToAnsi("\xe2\x82\xac \xc3\xa9"), "\x80 \xe9");
    // A character with no equivalent in the code page becomes '?'.
    EXPECT_EQ(Utf8ToAnsi("\xe4\xb8\xad"), "?");  // not in the code page
    EXPECT_EQ(Format("%s-%03d", "x", 7), "x-007");
    // Trim also strips tabs, and keeps inner spaces.
    EXPECT_EQ(Trim("  a b \t"), "a b");
}

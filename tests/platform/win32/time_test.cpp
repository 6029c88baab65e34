/*
 * Checks conversion between calendar dates, tick counts and local time, then date formatting and
 * the running clocks. Dates go there and back, so that an error in either direction shows. The
 * zone and format tests change TZ and LC_ALL for the whole process; each saves the old value first
 * and puts it back, or unsets it, at the end.
 */
#include "platform/win32/TimeApi.h"
#include "platform/win32/WinError.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

TEST(Time, FileTimeAndSystemTimeRoundTrip) {
    struct Case {
        // The fields run year, month, day of week, day, hour, so {2004, 7, 1, 26, ...} is Monday,
        // 26 July.
        SYSTEMTIME st;
        // Counts steps of 100 nanoseconds since 1 January 1601: 1970 lies 11644473600 seconds
        // later, times 10000000.
        ULONGLONG ticks;
    };
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2004, 7, 1, 26, 14, 5, 9, 250}, 127353243092500000ULL},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    // A month 13, 29 February outside a leap year, 31 April, and a year before the count begins.
    for (SYSTEMTIME bad : {SYSTEMTIME{2004, 13, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2003, 2, 0, 29, 0, 0, 0, 0},
                           SYSTEMTIME{2004, 4, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{1600, 1, 0, 1, 0, 0, 0, 0}}) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(Time, LocalConversionFollowsTheTimeZone) {
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    // One hour ahead of UTC, two from the last Sunday of March to the last Sunday of October. The
    // C library takes up the change at tzset.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SYSTEMTIME summer = {2004, 7, 0, 26, 12, 0, 0, 0}, winter = {2004, 1, 0, 26, 12, 0, 0, 0};
    for (auto [st, hours] : {std::pair{summer, 2}, std::pair{winter, 1}}) {
        FILETIME utc, local, back;
        SystemTimeToFileTime(&st, &utc);
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME shown;
        FileTimeToSystemTime(&local, &shown);
        // The offset belongs to the date converted, not to today: noon UTC shows as 14 in July and
        // 13 in January.
        EXPECT_EQ(shown.wHour, 12 + hours);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(CompareFileTime(&back, &utc), 0);
    }
    EXPECT_EQ(FormatLocalTime("%H:%M", 1090843509), "14:05"); // 2004-07-26 12:05:09 UTC
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Time, FormatsLikeTheRuntime) {
    // The day of week given here is 1, Monday, yet the text expected is Tuesday: the formatter
    // works it out from the date.
    SYSTEMTIME st = {2004, 7, 1, 6, 9, 5, 3, 0};
    struct Case {
        const char* format;
        const char* text;
    };
    // "#" drops leading zeros, 6 July is day 182 + 6 = 188 of a leap year, and an unknown code
    // stays as written.
    const Case cases[] = {
        {"%y%b%d", "04Jul06"},    {"_%Y%m%d_%H%M%S", "_20040706_090503"},
        {"%#d.%#m.", "6.7."},     {"%A %j %%", "Tuesday 188 %"},
        {"%Q stays", "%Q stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSystemTime(c.format, st), c.text) << c.format;
    // In the C locale %c is the runtime's short date and time.
    const char* old = getenv("LC_ALL");
    std::string saved = old ? old : "";
    // LC_ALL overrides the other locale variables, so the result does not hang on the user's
    // settings.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(FormatSystemTime("%c", st), "07/06/04 09:05:03");
    EXPECT_EQ(FormatSystemTime("%#c", st), "Tuesday, July 6, 2004, 09:05:03");
    EXPECT_EQ(FormatSystemTime("%x|%X", st), "07/06/04|09:05:03");
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(Time, TicksMoveForward) {
    DWORD first = GetTickCount();
    timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    // Unsigned subtraction stays right when the counter wraps; 15 of the 20 ms leaves room for a
    // coarse tick.
    EXPECT_GE(GetTickCount() - first, 15u);
    EXPECT_GE(timeGetTime(), first);
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

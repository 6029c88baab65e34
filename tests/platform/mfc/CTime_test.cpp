/*
 * Checks a time value that is stored as seconds since 1970 in UTC but built from and read back as
 * local calendar fields. The tests cover round trips, out-of-range fields, clock changes and
 * conversion from Windows file times. One test switches the process-wide time zone and has to put
 * it back for the tests that run later.
 */
#include "platform/mfc/CTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(CTime, LocalFieldsRoundTripAndFormat) {
    const CTime t(2004, 7, 26, 14, 25, 1);
    EXPECT_EQ(t.Format("_%Y%m%d_%H%M%S"), "_20040726_142501");
    EXPECT_EQ(t.GetYear(), 2004);
    EXPECT_EQ(t.GetMonth(), 7);
    EXPECT_EQ(t.GetDay(), 26);
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetMinute(), 25);
    EXPECT_EQ(t.GetSecond(), 1);
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(t.GetDayOfWeek(), 2); // a Monday

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);

    // The text of %c depends on the locale, so the test only asks that it was expanded.
    CString c = t.Format("%c");
    EXPECT_FALSE(c.IsEmpty());
    EXPECT_EQ(c.Find('%'), -1);
}

TEST(CTime, FieldsOutOfRangeCarryOver) {
    EXPECT_EQ(CTime(2004, 13, 1, 0, 0, 0), CTime(2005, 1, 1, 0, 0, 0));
    EXPECT_EQ(CTime(2004, 2, 30, 12, 0, 0), CTime(2004, 3, 1, 12, 0, 0)); // 2004 is a leap year
    EXPECT_EQ(CTime(2004, 0, 1, 12, 0, 0), CTime(2003, 12, 1, 12, 0, 0));
    EXPECT_EQ(CTime(2004, 5, 1, 12, 0, 90), CTime(2004, 5, 1, 12, 1, 30));
}

TEST(CTime, LocalReadingsNextToDaylightSavingChanges) {
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    // Central European rules are set explicitly so that the expected UTC values hold on a machine
    // in any zone. The call to tzset makes the C library take them over.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    struct Case {
        int month, day, hour;
        LONGLONG utc;
    } cases[] = {
        {3, 28, 1, 1080433800},  // 01:30 winter time, half an hour before the clocks go forward
        {3, 28, 3, 1080437400},  // 03:30 summer time, just after
        {10, 31, 1, 1099179000}, // 01:30 summer time on the night the clocks go back
        {7, 26, 14, 1090845000}, // an ordinary summer afternoon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day << " " << c.hour << ":30");
        const CTime t(2004, c.month, c.day, c.hour, 30, 0);
        EXPECT_EQ(t.GetTime(), c.utc);
        EXPECT_EQ(t.GetHour(), c.hour);
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(CTime, FileTimesAndUtc) {
    // The low half comes first; together they count 100-nanosecond steps since 1601.
    const FILETIME ft = {0x92538C80u, 0x01C4730Bu}; // 2004-07-26 12:25:01 UTC
    const CTime t(ft);
    EXPECT_EQ(t.GetTime(), 1090844701);
    EXPECT_EQ(t.FormatGmt("%Y-%m-%d %H:%M:%S"), "2004-07-26 12:25:01");
    EXPECT_LT(CTime(1090844700), t);
    CTime later = t;
    later += 60;
    EXPECT_EQ(later.GetTime() - t.GetTime(), 60);
    EXPECT_GE(CTime::GetCurrentTime().GetYear(), 2024);
}

} // namespace

/*
 * Reads the system clocks, converts between FILETIME ticks, SYSTEMTIME and Unix seconds, and
 * formats times as text. Calendar conversions pass through struct tm, with FromTm and ToTm
 * translating its fields to and from SYSTEMTIME. Both formatting functions end in Format, which
 * walks the format string and hands single codes to strftime_l, using a locale cached per thread.
 * Dates come from the realtime clock, while tick counts come from the monotonic one and so don't
 * jump when the clock is set.
 */
#include "platform/win32/TimeApi.h"
#include "platform/win32/Kernel.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace tlx::win32 {
namespace {

// A tick is 100 ns, so a millisecond is 10000 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
// That is 134774 days of 86400 seconds.
constexpr int64_t kEpochSeconds1601 = 11644473600; // 1601-01-01 to 1970-01-01

// struct tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3. Weekdays
// start at Sunday = 0 in both forms.
SYSTEMTIME FromTm(const struct tm& tm, int milliseconds) {
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(milliseconds);
    return st;
}

// Ignores wDayOfWeek and drops the milliseconds, so SystemTimeToFileTime adds them back itself.
struct tm ToTm(const SYSTEMTIME& st) {
    struct tm tm = {};
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    // Negative means it isn't known whether daylight saving time applies.
    tm.tm_isdst = -1;
    // Fill in weekday and day of year from the date itself.
    struct tm copy = tm;
    // timegm normalises what it is given, so it works on a copy and the fields of tm stay as the
    // caller set them.
    time_t t = timegm(&copy);
    struct tm norm;
    gmtime_r(&t, &norm);
    tm.tm_wday = norm.tm_wday;
    tm.tm_yday = norm.tm_yday;
    return tm;
}

// Days in a month of the proleptic Gregorian calendar.
int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not. The month must be 1 to 12, as it indexes the table.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Recognises the locale by its date and time pattern rather than its name, so another locale with
// the same pattern counts as C too.
bool IsCLocale(locale_t locale) {
    const char* name = nl_langinfo_l(D_T_FMT, locale);
    return name && strcmp(name, "%a %b %e %H:%M:%S %Y") == 0;
}

// The user's time locale as the environment names it now. Making a locale reads its files, so each
// thread keeps the one it made until the environment names another.
class UserTimeLocale {
public:
    ~UserTimeLocale() {
        if (locale_)
            freelocale(locale_);
    }
    // The result belongs to this object and is valid until the next call on the same thread, which
    // may free it.
    locale_t get() {
        const std::string name = EnvironmentName();
        if (!locale_ || name != name_) {
            if (locale_)
                freelocale(locale_);
            locale_ = newlocale(LC_TIME_MASK, "", nullptr);
            // The environment may name a locale that isn't installed; C is then used.
            if (!locale_)
                locale_ = newlocale(LC_TIME_MASK, "C", nullptr);
            // Stored after a fallback as well, so a missing locale isn't looked up again on each
            // call.
            name_ = name;
        }
        return locale_;
    }

private:
    // The variables newlocale reads for the time category, in its order.
    static std::string EnvironmentName() {
        std::string name;
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* value = getenv(variable);
            name += value ? value : "";
            // The separator keeps the variables apart: "x" in LC_ALL gives a different key from
            // "x" in LANG. Unset and empty give the same key.
            name += '\n';
        }
        return name;
    }
    locale_t locale_ = nullptr;
    std::string name_;
};

std::string FormatOne(const char* spec, const struct tm& tm, locale_t locale) {
    char buffer[256];
    // Returns 0 when the text is empty or doesn't fit. The buffer is then not to be read, so the
    // string is built from the length.
    size_t n = strftime_l(buffer, sizeof buffer, spec, &tm, locale);
    return std::string(buffer, n);
}

std::string StripLeadingZeros(const std::string& text) {
    std::string out;
    bool atNumberStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A zero is dropped only when another digit follows, so "007" becomes "7" and "00" becomes
        // "0". Skipping leaves atNumberStart set, so a run of zeros goes one by one.
        if (atNumberStart && c == '0' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        out += c;
        atNumberStart = !isdigit(static_cast<unsigned char>(c));
    }
    return out;
}

std::string Format(const char* format, const struct tm& tm) {
    // One per thread, so no lock is needed; it is freed when the thread ends.
    thread_local UserTimeLocale user;
    locale_t locale = user.get();
    bool cLocale = IsCLocale(locale);
    std::string out;
    for (const char* p = format; p && *p; ++p) {
        // A lone '%' at the end is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        bool alternate = p[1] == '#';
        char code = alternate ? p[2] : p[1];
        if (!code) {
            // The format ends in "%#"; p still points at the '%', so both characters are copied.
            out += p;
            break;
        }
        // Leaves p on the code letter, and the loop's own step moves past it.
        p += alternate ? 2 : 1;
        std::string part;
        switch (code) {
        case 'c':
        case 'x':
            if (alternate) {
                // The long forms: "Tuesday, March 14, 1995[, 12:41:29]".
                part = FormatOne("%A, %B ", tm, locale) + std::to_string(tm.tm_mday) +
                       FormatOne(code == 'c' ? ", %Y, %H:%M:%S" : ", %Y", tm, locale);
                // The day is already without a leading zero, and stripping would also turn a time
                // such as 09:05:00 into 9:5:0.
                alternate = false;
            } else if (code == 'c') {
                // The C locale's own %c would give "Tue Mar 14 12:41:29 1995"; this gives
                // "03/14/95 12:41:29".
                part = FormatOne(cLocale ? "%m/%d/%y %H:%M:%S" : "%c", tm, locale);
            } else {
                part = FormatOne(cLocale ? "%m/%d/%y" : "%x", tm, locale);
            }
            break;
        case 'X':
            part = FormatOne(cLocale ? "%H:%M:%S" : "%X", tm, locale);
            break;
        case '%':
            part = "%";
            break;
        default:
            // Keeps out codes that only the system's strftime knows, such as %e; they appear in
            // the result as written. The code can't be 0 here, which strchr would find.
            if (!strchr("aAbBdHIjmMpSUwWyYzZ", code)) {
                part = std::string(alternate ? "%#" : "%") + code; // not a code of the runtime
                break;
            }
            part = FormatOne((std::string("%") + code).c_str(), tm, locale);
            break;
        }
        out += alternate ? StripLeadingZeros(part) : part;
    }
    return out;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    *lpSystemTimeAsFileTime = FileTimeFromTicks(FileTimeTicksFromUnix(now.tv_sec, now.tv_nsec));
}

// Seconds and milliseconds come from one clock reading, so they always belong together.
void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm;
    gmtime_r(&now.tv_sec, &tm);
    *lpSystemTime = FromTm(tm, static_cast<int>(now.tv_nsec / 1000000));
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm;
    localtime_r(&now.tv_sec, &tm);
    *lpSystemTime = FromTm(tm, static_cast<int>(now.tv_nsec / 1000000));
}

ULONGLONG GetTickCount64() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec / 1000000);
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Unsigned subtraction
    // still gives the right interval across one wrap.
    return static_cast<DWORD>(GetTickCount64());
}
DWORD timeGetTime() {
    return static_cast<DWORD>(GetTickCount64());
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    if (!lpFileTime || !lpSystemTime)
        return Fail(ERROR_INVALID_PARAMETER);
    ULONGLONG ticks = TicksFromFileTime(*lpFileTime);
    // Values with the top bit set are refused, as they would be negative in signed form.
    if (ticks > 0x7FFFFFFFFFFFFFFFULL)
        return Fail(ERROR_INVALID_PARAMETER);
    // Times before 1970 become negative seconds: 0 ticks gives -11644473600, which is 1601-01-01.
    // Parts of a millisecond are dropped below.
    time_t seconds = static_cast<time_t>(ticks / kTicksPerSecond) - kEpochSeconds1601;
    struct tm tm;
    if (!gmtime_r(&seconds, &tm))
        return Fail(ERROR_INVALID_PARAMETER);
    *lpSystemTime = FromTm(tm, static_cast<int>((ticks % kTicksPerSecond) / 10000));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
    if (!st || !lpFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    // The month is tested before DaysIn uses it as an index. Ticks start in 1601, and the upper
    // year keeps them within 63 bits.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysIn(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return Fail(ERROR_INVALID_PARAMETER);
    struct tm tm = ToTm(*st);
    time_t seconds = timegm(&tm);
    // 1970-01-01 00:00:00.001 gives 116444736000010000 ticks.
    int64_t ticks = (static_cast<int64_t>(seconds) + kEpochSeconds1601) * kTicksPerSecond +
                    static_cast<int64_t>(st->wMilliseconds) * 10000;
    *lpFileTime = FileTimeFromTicks(static_cast<ULONGLONG>(ticks));
    return TRUE;
}

// Positive east of UTC, and includes daylight saving time if it applies at that moment: 3600 for
// one hour ahead.
static int64_t UtcOffsetSeconds(time_t at) {
    struct tm local;
    localtime_r(&at, &local);
    return local.tm_gmtoff;
}

// Shifts the ticks by the offset in force at that time, not by today's: one hour ahead adds
// 36000000000.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    int64_t ticks = static_cast<int64_t>(TicksFromFileTime(*lpFileTime));
    time_t at = static_cast<time_t>(ticks / kTicksPerSecond - kEpochSeconds1601);
    *lpLocalFileTime = FileTimeFromTicks(static_cast<ULONGLONG>(ticks + UtcOffsetSeconds(at) * kTicksPerSecond));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpLocalFileTime || !lpFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    int64_t ticks = static_cast<int64_t>(TicksFromFileTime(*lpLocalFileTime));
    time_t at = static_cast<time_t>(ticks / kTicksPerSecond - kEpochSeconds1601);
    *lpFileTime = FileTimeFromTicks(static_cast<ULONGLONG>(ticks - UtcOffsetSeconds(at) * kTicksPerSecond));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // Compares whole 64-bit values, so the two halves of a FILETIME need no separate care. Neither
    // pointer may be null.
    ULONGLONG x = TicksFromFileTime(*a), y = TicksFromFileTime(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The weekday printed is worked out from the date by ToTm, so a wrong wDayOfWeek has no effect.
std::string FormatSystemTime(const char* format, const SYSTEMTIME& time) {
    return Format(format, ToTm(time));
}

std::string FormatLocalTime(const char* format, int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm;
    // Fails when the year doesn't fit struct tm; the text is then empty.
    if (!localtime_r(&t, &tm))
        return {};
    return Format(format, tm);
}

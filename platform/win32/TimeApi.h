// Clock, calendar conversions and a strftime-style formatter.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <string>

void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// Milliseconds since boot (monotonic); the 32-bit forms wrap after 49.7 days as on the platform.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();

// FILETIME is 100-nanosecond ticks since 1601-01-01. FileTimeToSystemTime fails (ERROR_INVALID_PARAMETER)
// above 0x7FFFFFFFFFFFFFFF; SystemTimeToFileTime fails on fields out of range (month 13, day 31 of
// April, ...), ignoring wDayOfWeek.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// UTC <-> local time by the time zone's rules at that moment.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// strftime-style formatting of a calendar time, as the platform's C runtime does it:
// every strftime code; "%c", "%x" and "%X" follow the user's LC_TIME locale, and in the "C"
// locale give the runtime's forms "%m/%d/%y %H:%M:%S", "%m/%d/%y", "%H:%M:%S"; the '#' flag
// drops leading zeros ("%#d") and makes "%#c"/"%#x" the long forms ("Monday, July 26, 2004").
// An unknown code is copied as it stands.
std::string FormatSystemTime(const char* format, const SYSTEMTIME& time);
// The same for seconds since 1970 (UTC) shown as local time, as CTime keeps it.
std::string FormatLocalTime(const char* format, int64_t unixSeconds);

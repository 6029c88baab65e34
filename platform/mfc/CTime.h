// A point in time in whole seconds since 1 January 1970 UTC. Broken-down fields and Format use
// local time (FormatGmt UTC); Format takes strftime-style codes, "%c" being the locale's date and time.
#pragma once

#include "platform/mfc/CString.h"

class CTime {
public:
    CTime() = default;
    CTime(LONGLONG time) : m_time(time) {}
    // Local date and time; nDST < 0 lets the time zone rules decide on daylight saving.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // A local date and time, as GetLocalTime fills it.
    CTime(const SYSTEMTIME& st, int nDST = -1);
    // A file time (UTC, 100 ns units since 1601).
    CTime(const FILETIME& ft, int nDST = -1);

    static CTime GetCurrentTime();

    LONGLONG GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday
    // Local date and time, milliseconds 0.
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    CString Format(LPCTSTR pszFormat) const;
    CString FormatGmt(LPCTSTR pszFormat) const;

    CTime& operator+=(LONGLONG seconds) {
        m_time += seconds;
        return *this;
    }
    CTime& operator-=(LONGLONG seconds) {
        m_time -= seconds;
        return *this;
    }
    friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
    friend bool operator!=(const CTime& a, const CTime& b) { return a.m_time != b.m_time; }
    friend bool operator<(const CTime& a, const CTime& b) { return a.m_time < b.m_time; }
    friend bool operator>(const CTime& a, const CTime& b) { return a.m_time > b.m_time; }
    friend bool operator<=(const CTime& a, const CTime& b) { return a.m_time <= b.m_time; }
    friend bool operator>=(const CTime& a, const CTime& b) { return a.m_time >= b.m_time; }

private:
    LONGLONG m_time = 0;
};

#include "platform/mfc/CTime.h"

#include "platform/win32/TimeApi.h"

namespace {

// Seconds between 1601-01-01 (file times) and 1970-01-01 (CTime).
constexpr LONGLONG kEpochDelta = 11644473600LL;
constexpr LONGLONG kTicksPerSecond = 10000000LL;

FILETIME FileTimeFromSeconds(LONGLONG seconds) {
    ULONGLONG ticks = ULONGLONG(seconds + kEpochDelta) * ULONGLONG(kTicksPerSecond);
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

LONGLONG SecondsFromFileTime(const FILETIME& ft) {
    ULONGLONG ticks = (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return LONGLONG(ticks / ULONGLONG(kTicksPerSecond)) - kEpochDelta;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
LONGLONG DaysFromCivil(LONGLONG y, LONGLONG m, LONGLONG d) {
    y -= m <= 2;
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    LONGLONG yoe = y - era * 400;
    LONGLONG doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Local fields to a point in time. Fields out of range carry over (month 13 is January of the
// next year, second 60 the next minute), as the C runtime's mktime does.
LONGLONG FromLocalFields(LONGLONG year, LONGLONG month, LONGLONG day, LONGLONG hour, LONGLONG minute, LONGLONG second) {
    LONGLONG m0 = month - 1;
    LONGLONG carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12); // whole years, rounded down
    year += carry;
    m0 -= carry * 12;
    LONGLONG local = (DaysFromCivil(year, m0 + 1, 1) + day - 1) * 86400 + hour * 3600 + minute * 60 + second;
    // The first guess takes the zone's offset at the instant the local reading names in UTC, which is
    // the wrong side of a daylight-saving change for the hours next to it; the offset in force at the
    // guessed instant is the right one.
    FILETIME localFt = FileTimeFromSeconds(local), guess, guessLocal;
    if (!LocalFileTimeToFileTime(&localFt, &guess) || !FileTimeToLocalFileTime(&guess, &guessLocal))
        return -1;
    return local - (SecondsFromFileTime(guessLocal) - SecondsFromFileTime(guess));
}

} // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int)
    : m_time(FromLocalFields(nYear, nMonth, nDay, nHour, nMin, nSec)) {}

CTime::CTime(const SYSTEMTIME& st, int)
    : m_time(FromLocalFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond)) {}

CTime::CTime(const FILETIME& ft, int) : m_time(SecondsFromFileTime(ft)) {}

CTime CTime::GetCurrentTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return CTime(SecondsFromFileTime(now));
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    FILETIME utc = FileTimeFromSeconds(m_time), local;
    return FileTimeToLocalFileTime(&utc, &local) && FileTimeToSystemTime(&local, &st);
}

namespace {
SYSTEMTIME LocalFields(LONGLONG t) {
    SYSTEMTIME st{};
    CTime(t).GetAsSystemTime(st);
    return st;
}
} // namespace

int CTime::GetYear() const {
    return LocalFields(m_time).wYear;
}
int CTime::GetMonth() const {
    return LocalFields(m_time).wMonth;
}
int CTime::GetDay() const {
    return LocalFields(m_time).wDay;
}
int CTime::GetHour() const {
    return LocalFields(m_time).wHour;
}
int CTime::GetMinute() const {
    return LocalFields(m_time).wMinute;
}
int CTime::GetSecond() const {
    return LocalFields(m_time).wSecond;
}
int CTime::GetDayOfWeek() const {
    return LocalFields(m_time).wDayOfWeek + 1;
}

CString CTime::Format(LPCTSTR pszFormat) const {
    return CString(std::string_view(FormatLocalTime(pszFormat ? pszFormat : "", m_time)));
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const {
    SYSTEMTIME st{};
    FILETIME utc = FileTimeFromSeconds(m_time);
    FileTimeToSystemTime(&utc, &st);
    return CString(std::string_view(FormatSystemTime(pszFormat ? pszFormat : "", st)));
}

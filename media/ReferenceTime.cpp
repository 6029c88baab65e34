/*
 * Reads the UTC system clock into a 100-ns count and writes such a count as a span.
 */
#include "media/ReferenceTime.h"

#include "platform/win32/TimeApi.h"

#include <cstdio>

void ReferenceTime::SetNow() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME ft{};
    SystemTimeToFileTime(&now, &ft);
    m_value = static_cast<LONGLONG>((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

const char* ReferenceTime::Format() const {
    static char text[64];
    // Fractions of a second are dropped, and hours do not wrap at 24: 900000000000 gives
    // "25:00:00".
    LONGLONG seconds = m_value / 10000000;
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60));
    return text;
}

// A signed 64-bit time in 100-ns units (a FILETIME or a span).
#pragma once

#include "platform/win32/WinTypes.h"

class ReferenceTime {
public:
    ReferenceTime(LONGLONG value = 0) : m_value(value) {}
    // The current system time as a FILETIME value.
    void SetNow();
    // The value as a span, "%02d:%02d:%02d"; the text is overwritten by the next call.
    const char* Format() const;
    LONGLONG m_value;
};

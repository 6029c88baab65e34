// The error record of a failed media-layer call: the HRESULT, its symbolic name and description,
// a third text that stays empty, and whether the application log has written it already.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

class xLogger;

class xDXError {
public:
    explicit xDXError(HRESULT hr);
    HRESULT m_hr;
    CString m_name;
    CString m_description;
    CString m_extra;
    bool m_logged = false;

    // Writes the error to the log once.
    void LogTo(xLogger& log);
};

// Static texts for any HRESULT: "E_POINTER", "Invalid pointer"; "Unknown" and "n/a" when the
// value is not one the media layer knows.
const char* GetDXErrorName(HRESULT hr);
const char* GetDXErrorDescription(HRESULT hr);

/*
 * Fills an error record from an HRESULT on construction; both lookups replace a null answer with a
 * fixed text, so callers always get a printable string.
 */
#include "media/xDXError.h"

#include "foundation/xLogger.h"
#include "platform/dshow/Errors.h"

xDXError::xDXError(HRESULT hr) : m_hr(hr), m_name(GetDXErrorName(hr)), m_description(GetDXErrorDescription(hr)) {}

void xDXError::LogTo(xLogger& log) {
    log.LogError(m_hr, m_name, m_description, m_logged);
}

const char* GetDXErrorName(HRESULT hr) {
    const char* name = tlx::dshow::ErrorName(hr);
    return name ? name : "Unknown";
}

const char* GetDXErrorDescription(HRESULT hr) {
    const char* text = tlx::dshow::ErrorDescription(hr);
    return text ? text : "n/a";
}

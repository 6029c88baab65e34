/*
 * Passes a component's lines to tlx::WriteLog, with Write as the last step of every form, so the
 * receiver check and the error count live there.
 */
#include "platform/mfc/ComponentLog.h"

#include <cstdio>

CString ResourceFormat(UINT id, const char* english) {
    CString format;
    if (!format.LoadString(id))
        format = english;
    return format;
}

bool ComponentLog::Write(tlx::LogLevel level, const char* text) const {
    if (!Takes())
        return false;
    // Counted before the line is handed over, so the count rises whatever WriteLog returns.
    if (level == tlx::LogLevel::Error)
        ++m_errors;
    return tlx::WriteLog(m_component, level, text);
}

// Takes is asked before formatting to spare that work when the line would be refused.
bool ComponentLog::WriteV(tlx::LogLevel level, const char* format, va_list args) const {
    if (!Takes())
        return false;
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return Write(level, text);
}

bool ComponentLog::Cut(tlx::LogLevel level, size_t limit, std::string text) const {
    if (m_cuts == Cuts::LogForms && text.size() > limit)
        text.resize(limit);
    return Write(level, text.c_str());
}

bool ComponentLog::WriteRes(tlx::LogLevel level, UINT id, const char* argument) const {
    CString format;
    if (!format.LoadString(id))
        return Write(level, argument ? argument : "");
    CString text;
    text.Format(format, argument ? argument : "");
    return Write(level, text);
}

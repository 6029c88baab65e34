/*
 * Writes a component's lines to the log sink, ending in the two-argument Write, which asks Takes()
 * and counts errors before tlx::WriteLog. WriteV formats printf arguments, Cut shortens a finished
 * string, and WriteRes builds its text from the string table. ResourceFormat stands apart and only
 * fetches a format.
 */
#include "foundation/ComponentLog.h"

#include <cstdio>

CString ResourceFormat(UINT id, const char* english) {
    CString format;
    if (!format.LoadString(id))
        format = english;
    return format;
}

void ComponentLog::Write(tlx::LogLevel level, const char* text) const {
    if (!Takes())
        return;
    if (level == tlx::LogLevel::Error)
        ++m_errors;
    tlx::WriteLog(m_component, level, text);
}

void ComponentLog::WriteV(tlx::LogLevel level, const char* format, va_list args) const {
    if (!Takes())
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    Write(level, text);
}

void ComponentLog::Cut(tlx::LogLevel level, size_t limit, std::string text) const {
    if (m_cuts == Cuts::LogForms && text.size() > limit)
        text.resize(limit);
    Write(level, text.c_str());
}

void ComponentLog::WriteRes(tlx::LogLevel level, UINT id, const char* argument) const {
    CString format;
    // Without a table entry the bare argument is logged, so its information still reaches the log.
    if (!format.LoadString(id)) {
        Write(level, argument ? argument : "");
        return;
    }
    CString text;
    text.Format(format, argument ? argument : "");
    Write(level, text);
}

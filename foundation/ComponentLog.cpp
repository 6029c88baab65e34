#include "foundation/ComponentLog.h"

CString ResourceFormat(UINT id, const char* english) {
    CString format;
    if (!format.LoadString(id))
        format = english;
    return format;
}

void ComponentLog::Write(tlx::LogLevel level, size_t limit, std::string text) const {
    if (text.size() > limit)
        text.resize(limit);
    tlx::WriteLog(m_component, level, text.c_str());
}

void ComponentLog::WriteRes(tlx::LogLevel level, UINT id, const char* argument) const {
    CString format;
    format.LoadString(id);
    CString text;
    text.Format(format, argument ? argument : "");
    tlx::WriteLog(m_component, level, text);
}

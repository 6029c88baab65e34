// The conversion engine's log lines: written through the one log sink with the component "convert";
// the program's receiver turns them into its log's entries.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

#include <string>

namespace convertlog {
constexpr const char* kComponent = "convert";

// One line as it stands.
inline void Write(tlx::LogLevel level, const char* text) {
    tlx::WriteLog(kComponent, level, text);
}
// printf-style, with the framework's argument forms (CString, ...).
template <typename... Args> void Info(const char* format, const Args&... args) {
    if (format)
        Write(tlx::LogLevel::Info, AfxFormat(format, tlx_format::Pass(args)...).c_str());
}
template <typename... Args> void Warning(const char* format, const Args&... args) {
    if (format)
        Write(tlx::LogLevel::Warning, AfxFormat(format, tlx_format::Pass(args)...).c_str());
}
template <typename... Args> void Error(const char* format, const Args&... args) {
    if (format)
        Write(tlx::LogLevel::Error, AfxFormat(format, tlx_format::Pass(args)...).c_str());
}
// A string-table message with one text argument; while the table lacks the message, the
// argument alone, so that the entry still says what went wrong.
void ErrorRes(unsigned id, const char* argument);
void WarningRes(unsigned id, const char* argument);
} // namespace convertlog

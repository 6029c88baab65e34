// The conversion engine's log lines: written through the one log sink with the component "convert";
// the program's receiver turns them into its log's entries.
#pragma once

#include "foundation/ComponentLog.h"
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
// With a string-table format in the program's language (English text as its fallback).
template <typename... Args> void ErrorText(unsigned id, const char* english, const Args&... args) {
    Error(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
}
template <typename... Args> void WarningText(unsigned id, const char* english, const Args&... args) {
    Warning(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
}
// "The output file cannot be written: <system's cause> (<path>)": the cause first, as a long name
// would push it out of the log's line.
void OutputUnwritable(const char* userPath, DWORD error);
// A string-table message with one text argument; while the table lacks the message, the
// argument alone, so that the entry still says what went wrong.
void ErrorRes(unsigned id, const char* argument);
void WarningRes(unsigned id, const char* argument);
} // namespace convertlog

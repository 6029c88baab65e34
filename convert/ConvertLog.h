// The conversion engine's log lines: written through the one log sink with the component "convert";
// the program's receiver turns them into its log's entries.
#pragma once

#include "foundation/ComponentLog.h"
#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

#include <string>

namespace convertlog {
constexpr const char* kComponent = "convert";

// How many error lines the engine has written: a caller says a failure in general words only when
// nothing more particular was said meanwhile, so that a failure is one message.
unsigned ErrorCount();
void CountError();

// One line as it stands.
inline void Write(tlx::LogLevel level, const char* text) {
    if (level == tlx::LogLevel::Error)
        CountError();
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
// "The film cannot be written into the folder <folder>: <system's cause>", the folder of `path` (a
// file of the output beside its destination) in Linux form.
void FolderUnwritable(LPCSTR path, DWORD error);
// Whether the error (a system error, or one carried in an HRESULT) is a destination that takes no
// more: a full or read-only disk, a file larger than the file system takes.
bool IsWriteFailure(DWORD error);
// A string-table message with one text argument; while the table lacks the message, the
// argument alone, so that the entry still says what went wrong.
void ErrorRes(unsigned id, const char* argument);
void WarningRes(unsigned id, const char* argument);
} // namespace convertlog

// A component's lines written through the one log sink, the one way every layer writes a log line,
// the platform's own components among them. The printf forms cut the formatted text as the log's Info, Warning and
// Error cut theirs (511, 499 and 299 characters); a string-table text takes one text argument. A component whose lines
// the receiver lays out itself (graph building's "media" lines) is written as it stands and only while a receiver is
// installed. The receiver decides where the lines are shown; each form returns whether one took the line.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

#include <atomic>
#include <cstdarg>
#include <string>

// The string-table format with that number in the program's language; its English text while the
// table lacks it.
CString ResourceFormat(UINT id, const char* english);
// That format filled in with printf arguments.
template <typename... Args> CString ResourceText(UINT id, const char* english, const Args&... args) {
    return CString(AfxFormat(static_cast<LPCSTR>(ResourceFormat(id, english)), tlx_format::Pass(args)...).c_str());
}

class ComponentLog {
public:
    // LogForms: cut as the log's own forms cut. AsWritten: uncut (the receiver cuts), and nothing
    // formatted or written while no receiver is installed.
    enum class Cuts { LogForms, AsWritten };

    explicit constexpr ComponentLog(const char* component, Cuts cuts = Cuts::LogForms)
        : m_component(component), m_cuts(cuts) {}

    template <typename... Args> bool Info(const char* format, const Args&... args) const {
        return Format(tlx::LogLevel::Info, 511, format, args...);
    }
    template <typename... Args> bool Warning(const char* format, const Args&... args) const {
        return Format(tlx::LogLevel::Warning, 499, format, args...);
    }
    template <typename... Args> bool Error(const char* format, const Args&... args) const {
        return Format(tlx::LogLevel::Error, 299, format, args...);
    }
    // The same, with a string-table format (English text as its fallback) and its printf arguments.
    template <typename... Args> bool ErrorText(UINT id, const char* english, const Args&... args) const {
        return Error(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
    }
    template <typename... Args> bool WarningText(UINT id, const char* english, const Args&... args) const {
        return Warning(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
    }
    // A text as it stands.
    bool InfoText(const char* text) const { return Write(tlx::LogLevel::Info, text); }
    // A text as it stands at a level (an outside library's line, its level mapped at its edge).
    bool Write(tlx::LogLevel level, const char* text) const;
    // printf-style at a level from C code's variable arguments; cut at 1023 characters.
    bool WriteV(tlx::LogLevel level, const char* format, va_list args) const;
    // The string-table text with that number, formatted with the one text argument; while the table
    // lacks the text, the argument alone, so that the line still says what it is about.
    bool InfoRes(UINT id, const char* argument = nullptr) const { return WriteRes(tlx::LogLevel::Info, id, argument); }
    bool WarningRes(UINT id, const char* argument = nullptr) const {
        return WriteRes(tlx::LogLevel::Warning, id, argument);
    }
    bool ErrorRes(UINT id, const char* argument = nullptr) const {
        return WriteRes(tlx::LogLevel::Error, id, argument);
    }

    // How many error lines this component has written: a caller says a failure in general words only
    // when nothing more particular was said meanwhile, so that a failure is one message.
    unsigned ErrorCount() const { return m_errors.load(); }
    const char* Component() const { return m_component; }

private:
    template <typename... Args>
    bool Format(tlx::LogLevel level, size_t limit, const char* format, const Args&... args) const {
        return format && Takes() && Cut(level, limit, AfxFormat(format, tlx_format::Pass(args)...));
    }
    bool Takes() const { return m_cuts == Cuts::LogForms || tlx::LogReceiverInstalled(); }
    bool Cut(tlx::LogLevel level, size_t limit, std::string text) const;
    bool WriteRes(tlx::LogLevel level, UINT id, const char* argument) const;

    const char* m_component;
    Cuts m_cuts;
    mutable std::atomic<unsigned> m_errors{0};
};

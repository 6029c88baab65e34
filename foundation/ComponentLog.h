// A component's lines written through the one log sink in the log's own printf forms: the formatted
// text is cut as the log's Info, Warning and Error cut theirs (511, 499 and 299 characters), and a
// string-table text takes one text argument. The receiver decides where the lines are shown.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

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
    explicit constexpr ComponentLog(const char* component) : m_component(component) {}

    template <typename... Args> void Info(const char* format, const Args&... args) const {
        if (format)
            Write(tlx::LogLevel::Info, 511, AfxFormat(format, tlx_format::Pass(args)...));
    }
    template <typename... Args> void Warning(const char* format, const Args&... args) const {
        if (format)
            Write(tlx::LogLevel::Warning, 499, AfxFormat(format, tlx_format::Pass(args)...));
    }
    template <typename... Args> void Error(const char* format, const Args&... args) const {
        if (format)
            Write(tlx::LogLevel::Error, 299, AfxFormat(format, tlx_format::Pass(args)...));
    }
    // The same, with a string-table format (English text as its fallback) and its printf arguments.
    template <typename... Args> void ErrorText(UINT id, const char* english, const Args&... args) const {
        Error(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
    }
    template <typename... Args> void WarningText(UINT id, const char* english, const Args&... args) const {
        Warning(static_cast<LPCSTR>(ResourceFormat(id, english)), args...);
    }
    // A text as it stands.
    void InfoText(const char* text) const { tlx::WriteLog(m_component, tlx::LogLevel::Info, text); }
    // The string-table text with that number, formatted with the one text argument.
    void InfoRes(UINT id, const char* argument = nullptr) const { WriteRes(tlx::LogLevel::Info, id, argument); }
    void ErrorRes(UINT id, const char* argument = nullptr) const { WriteRes(tlx::LogLevel::Error, id, argument); }

    const char* Component() const { return m_component; }

private:
    void Write(tlx::LogLevel level, size_t limit, std::string text) const;
    void WriteRes(tlx::LogLevel level, UINT id, const char* argument) const;

    const char* m_component;
};

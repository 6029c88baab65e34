#include "convert/ConvertLog.h"

#include "foundation/OutputFile.h"

namespace convertlog {
namespace {
constexpr UINT kOutputUnwritableText = 5131;

void LogRes(tlx::LogLevel level, unsigned id, const char* argument) {
    CString format;
    if (!format.LoadString(id)) {
        Write(level, argument ? argument : "");
        return;
    }
    CString text;
    text.Format(format, argument ? argument : "");
    Write(level, text);
}
} // namespace

void OutputUnwritable(const char* userPath, DWORD error) {
    const CString text =
        WithSystemError(ResourceFormat(kOutputUnwritableText, "The output file cannot be written"), error);
    Error("%s (%s)", static_cast<LPCSTR>(text), userPath);
}

void ErrorRes(unsigned id, const char* argument) {
    LogRes(tlx::LogLevel::Error, id, argument);
}
void WarningRes(unsigned id, const char* argument) {
    LogRes(tlx::LogLevel::Warning, id, argument);
}
} // namespace convertlog

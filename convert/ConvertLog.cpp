#include "convert/ConvertLog.h"

namespace convertlog {
namespace {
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

void ErrorRes(unsigned id, const char* argument) {
    LogRes(tlx::LogLevel::Error, id, argument);
}
void WarningRes(unsigned id, const char* argument) {
    LogRes(tlx::LogLevel::Warning, id, argument);
}
} // namespace convertlog

#include "convert/ConvertLog.h"

#include "convert/ConvertServices.h"

xLogger* ConvertLog() {
    return TheConvertServices().log;
}

namespace convertlog {
namespace {
void LogRes(int level, unsigned id, const char* argument) {
    xLogger* log = ConvertLog();
    if (!log)
        return;
    CString format;
    if (!format.LoadString(id)) {
        log->Log(level, argument ? argument : "", "");
        return;
    }
    CString text;
    text.Format(format, argument ? argument : "");
    log->Log(level, text, "");
}
} // namespace

void ErrorRes(unsigned id, const char* argument) {
    LogRes(xLogger::LevelError, id, argument);
}
void WarningRes(unsigned id, const char* argument) {
    LogRes(xLogger::LevelWarning, id, argument);
}
} // namespace convertlog

// The program's log as the conversion engine writes to it (the log of its services record); nothing
// is written until the program hands its log over.
#pragma once

#include "foundation/xLogger.h"

xLogger* ConvertLog();

namespace convertlog {
template <typename... Args> void Info(const char* format, const Args&... args) {
    if (xLogger* log = ConvertLog())
        log->Info(format, args...);
}
template <typename... Args> void Warning(const char* format, const Args&... args) {
    if (xLogger* log = ConvertLog())
        log->Warning(format, args...);
}
template <typename... Args> void Error(const char* format, const Args&... args) {
    if (xLogger* log = ConvertLog())
        log->Error(format, args...);
}
// A string-table message with one text argument; while the table lacks the message, the
// argument alone, so that the entry still says what went wrong.
void ErrorRes(unsigned id, const char* argument);
void WarningRes(unsigned id, const char* argument);
} // namespace convertlog

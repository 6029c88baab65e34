#include "mpeg/MplexLogRouting.h"

#include "foundation/DebugTrace.h"
#include "foundation/xLogger.h"

#include <string>

namespace mpdx {

namespace {
xLogger* g_applicationLog = nullptr;
}

void setMplexApplicationLog(xLogger* log) {
    g_applicationLog = log;
}

void muxLogHandler(int level, const char* text) {
    std::string line(text ? text : "");
    if (line.size() > 299)
        line.resize(299);
    switch (level) {
    case 1:
        DbgWrite(DBG_CUSTOM1, 4, "MuxDbg:  %s", line.c_str());
        return;
    case 2:
        DbgWrite(DBG_TRACE, 0, "MuxInfo: %s", line.c_str());
        return;
    case 3:
        DbgWrite(DBG_TRACE, 0, "MuxWarn: %s", line.c_str());
        if (g_applicationLog)
            g_applicationLog->Log(xLogger::LevelWarning, line.c_str(), "Mux");
        return;
    case 4:
    case 16:
        DbgWrite(DBG_ERROR, 0, "**MuxError: %s", line.c_str());
        if (g_applicationLog)
            g_applicationLog->Log(xLogger::LevelError, line.c_str(), "Mux Error");
        return;
    default:
        return;
    }
}

} // namespace mpdx

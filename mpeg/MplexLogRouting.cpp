#include "mpeg/MplexLogRouting.h"

#include "foundation/DebugTrace.h"

#include "platform/win32/LogSink.h"

#include <string>

namespace mpdx {

void muxLogHandler(int level, const char* text) {
    std::string line(text ? text : "");
    if (line.size() > 299)
        line.resize(299);
    tlx::LogLevel sinkLevel;
    switch (level) {
    case 1:
        DbgWrite(DBG_CUSTOM1, 4, "MuxDbg:  %s", line.c_str());
        sinkLevel = tlx::LogLevel::Debug;
        break;
    case 2:
        DbgWrite(DBG_TRACE, 0, "MuxInfo: %s", line.c_str());
        sinkLevel = tlx::LogLevel::Info;
        break;
    case 3:
        DbgWrite(DBG_TRACE, 0, "MuxWarn: %s", line.c_str());
        sinkLevel = tlx::LogLevel::Warning;
        break;
    case 4:
    case 16:
        DbgWrite(DBG_ERROR, 0, "**MuxError: %s", line.c_str());
        sinkLevel = tlx::LogLevel::Error;
        break;
    default:
        return;
    }
    tlx::WriteLog("mux", sinkLevel, line.c_str());
}

} // namespace mpdx

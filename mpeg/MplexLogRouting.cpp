/*
 * Turns one multiplexer message into a debug trace line and a MuxLog line. muxLogHandler() takes
 * the sink level from muxSinkLevel(), whose result also decides whether the message is kept, then
 * cuts the text and writes it to both places. muxLevelOf() maps the other way.
 */
#include "mpeg/MplexLogRouting.h"

#include "foundation/DebugTrace.h"

#include <string>

namespace mpdx {

bool muxSinkLevel(int level, tlx::LogLevel& sinkLevel) {
    switch (level) {
    case MuxLevelDebug:
        sinkLevel = tlx::LogLevel::Debug;
        return true;
    case MuxLevelInfo:
        sinkLevel = tlx::LogLevel::Info;
        return true;
    case MuxLevelWarn:
        sinkLevel = tlx::LogLevel::Warning;
        return true;
    // Both error levels become Error, so the mapping does not round-trip: 4 comes back from
    // muxLevelOf() as 16.
    case 4:
    case MuxLevelError:
        sinkLevel = tlx::LogLevel::Error;
        return true;
    default:
        return false;
    }
}

int muxLevelOf(tlx::LogLevel level) {
    switch (level) {
    case tlx::LogLevel::Debug:
        return MuxLevelDebug;
    case tlx::LogLevel::Info:
        return MuxLevelInfo;
    case tlx::LogLevel::Warning:
        return MuxLevelWarn;
    default:
        return MuxLevelError;
    }
}

void muxLogHandler(int level, const char* text) {
    tlx::LogLevel sinkLevel;
    if (!muxSinkLevel(level, sinkLevel))
        return;
    // A null text becomes an empty line, which is still written with its prefix.
    std::string line(text ? text : "");
    if (line.size() > 299)
        line.resize(299);
    switch (sinkLevel) {
    case tlx::LogLevel::Debug:
        DbgWrite(DBG_CUSTOM1, 4, "MuxDbg:  %s", line.c_str());
        break;
    case tlx::LogLevel::Info:
        DbgWrite(DBG_TRACE, 0, "MuxInfo: %s", line.c_str());
        break;
    case tlx::LogLevel::Warning:
        DbgWrite(DBG_TRACE, 0, "MuxWarn: %s", line.c_str());
        break;
    case tlx::LogLevel::Error:
        DbgWrite(DBG_ERROR, 0, "**MuxError: %s", line.c_str());
        break;
    }
    MuxLog.Write(sinkLevel, line.c_str());
}

} // namespace mpdx

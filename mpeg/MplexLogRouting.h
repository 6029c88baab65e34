// Where the multiplexer's messages go in the program: the debug trace, and the log sink as "mux"
// lines (the program's log shows the warnings and errors). The multiplexer's levels are mapped to the
// sink's here, once.
#pragma once

#include "platform/mfc/ComponentLog.h"

inline constinit ComponentLog MuxLog{"mux"};

namespace mpdx {

// Levels of the multiplexer's messages: the mplex library's debug, info and warn, and our error (the
// library's own error is 4).
enum MuxLogLevel { MuxLevelDebug = 1, MuxLevelInfo = 2, MuxLevelWarn = 3, MuxLevelError = 16 };

// The sink's level of a multiplexer level (4, the library's error, is an error too); false for a
// level that is none of these (such messages are dropped).
bool muxSinkLevel(int level, tlx::LogLevel& sinkLevel);
// The multiplexer level of a sink level (an error is MuxLevelError).
int muxLevelOf(tlx::LogLevel level);

// One message of the multiplexer (a level of muxSinkLevel; any other is dropped). At most 299
// characters of it are kept.
void muxLogHandler(int level, const char* text);

} // namespace mpdx

// The multiplexer's log functions: every message of the mplex library and of this adaptation
// is formatted here and written to the log sink as a "mux" line (MplexLogRouting.h).
#pragma once

#include "mpeg/MplexLogRouting.h"

#include <cstdarg>

namespace mpdx {

// Routes the library's own messages to the sink as well; its debug messages (one per sector and
// stream) only with withDebug.
void routeMuxLibraryLog(bool withDebug);

// A message of the library at its level, formatted only when it is kept: the library formats every
// message before its handler sees it, and the debug ones (several per sector) cost an eighth of a
// run that drops them.
void muxLibraryLogV(int level, const char* format, va_list args);

// printf-style; a message longer than 1023 characters is cut. Serialised under one lock.
void muxLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void muxLogV(int level, const char* format, va_list args);
void muxDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace mpdx

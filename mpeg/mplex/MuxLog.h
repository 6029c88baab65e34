// The multiplexer's log functions: every message of the mplex library and of this adaptation
// is formatted here and handed to one sink (level, text).
#pragma once

#include <cstdarg>

namespace mpdx {

// Levels of the multiplexer's messages.
enum MuxLogLevel { MuxLevelDebug = 1, MuxLevelInfo = 2, MuxLevelWarn = 3, MuxLevelError = 16 };

using MuxLogSink = void (*)(int level, const char* text);

// Where formatted messages go (none: dropped). Also routes the library's own messages here;
// its debug messages (one per sector and stream) only with withDebug.
void setMuxLogSink(MuxLogSink sink, bool withDebug);

// printf-style; a message longer than 1023 characters is cut. Serialised under one lock.
void muxLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void muxLogV(int level, const char* format, va_list args);
void muxDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void muxError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace mpdx

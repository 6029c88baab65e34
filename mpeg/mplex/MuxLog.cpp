/*
 * Brings the program's own messages and those of the mplex library to one log sink. Own messages
 * are formatted and written under a lock in muxLogV. Library messages come either as finished text
 * through the installed handler or as a format with arguments through muxLibraryLogV, and both
 * ways pass the same debug filter first.
 */
#include "mpeg/mplex/MuxLog.h"

#include <mjpeg_logging.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace mpdx {

namespace {

// Atomic because the filter reads it without holding the log lock.
std::atomic<bool> g_withDebug{false};

// Built on first use, so logging during another file's static initialisation finds a ready mutex.
std::mutex& logLock() {
    static std::mutex lock;
    return lock;
}

void write(int level, const char* text) {
    tlx::LogLevel sinkLevel;
    // A level that muxSinkLevel refuses writes nothing, and sinkLevel is not read then.
    if (muxSinkLevel(level, sinkLevel))
        MuxLog.Write(sinkLevel, text ? text : "");
}

// The library's levels (debug 1, info 2, warn 3, error 4) are ours already.
bool keptFromLibrary(int level) {
    return level > MuxLevelDebug || g_withDebug;
}

void fromLibrary(log_level_t level, const char message[]) {
    if (keptFromLibrary(level))
        write(level, message);
}

} // namespace

void routeMuxLibraryLog(bool withDebug) {
    // Set before the handler is installed, so its first message already meets the new setting.
    g_withDebug = withDebug;
    mjpeg_log_set_handler(fromLibrary);
}

void muxLogV(int level, const char* format, va_list args) {
    std::lock_guard<std::mutex> guard(logLock());
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    write(level, text);
}

void muxLibraryLogV(int level, const char* format, va_list args) {
    if (keptFromLibrary(level))
        muxLogV(level, format, args);
}

void muxLog(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    muxLogV(level, format, args);
    va_end(args);
}

// A variadic function cannot forward its arguments to muxLog, so each expansion starts its own
// va_list.
#define TLX_MUX_LOG_AT(name, level)                                                                                    \
    void name(const char* format, ...) {                                                                               \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        muxLogV(level, format, args);                                                                                  \
        va_end(args);                                                                                                  \
    }
TLX_MUX_LOG_AT(muxDebug, MuxLevelDebug)
TLX_MUX_LOG_AT(muxInfo, MuxLevelInfo)
TLX_MUX_LOG_AT(muxWarn, MuxLevelWarn)
TLX_MUX_LOG_AT(muxError, MuxLevelError)
#undef TLX_MUX_LOG_AT

} // namespace mpdx

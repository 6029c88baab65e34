#include "media/MediaTrace.h"

#include "foundation/DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace DirectShow {

namespace {
std::mutex g_lock;
TraceSink g_sink;
} // namespace

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::swap(g_sink, sink);
    return sink;
}

void Trace(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    DbgTrace(1, "%s", line);
    TraceSink sink;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        sink = g_sink;
    }
    if (sink)
        sink(line);
}

} // namespace DirectShow

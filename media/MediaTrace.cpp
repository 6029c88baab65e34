#include "media/MediaTrace.h"

#include "foundation/DebugTrace.h"
#include "platform/win32/LogSink.h"

#include <cstdarg>
#include <cstdio>

namespace DirectShow {

void Trace(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    DbgTrace(1, "%s", line);
    if (tlx::LogReceiverInstalled()) // without a receiver the sink would write the line to the trace again
        tlx::WriteLog("media", tlx::LogLevel::Debug, line);
}

} // namespace DirectShow

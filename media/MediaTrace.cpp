#include "media/MediaTrace.h"

#include "media/GraphBuilderLog.h"

#include "foundation/DebugTrace.h"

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
    MediaLog.Write(tlx::LogLevel::Debug, line); // not without a receiver: the sink would trace it again
}

} // namespace DirectShow

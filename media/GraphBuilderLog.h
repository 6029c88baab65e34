// The graph building's own line writer: formats a line and hands it to the log sink, only when
// one is set.
#pragma once

namespace DirectShow {
void LogLine(int level, long hr, const char* format, ...) __attribute__((format(printf, 3, 4)));
} // namespace DirectShow

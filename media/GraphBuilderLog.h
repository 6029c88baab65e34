// The graph building's own line writer: formats a line and hands it to the log sink as a "media"
// line (level 0 information, 1 warning, 2 error), only when a receiver is installed. `hr` names the
// failure beside the text and is not carried on.
#pragma once

namespace DirectShow {
void LogLine(int level, long hr, const char* format, ...) __attribute__((format(printf, 3, 4)));
} // namespace DirectShow

// The media layer's trace lines ("Trying ...", "Rejected ..."): to the debug trace, and as debug
// lines of the component "media" to the log sink (which the program's log leaves out).
#pragma once

namespace DirectShow {
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace DirectShow

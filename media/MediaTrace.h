// The media layer's trace lines ("Trying ...", "Rejected ..."): to the debug trace, and to a sink
// the graph building installs (tests install one to read the lines).
#pragma once

#include <functional>
#include <string>

namespace DirectShow {
typedef std::function<void(const std::string& line)> TraceSink;
// Installs the sink (an empty one removes it); returns the one it replaces.
TraceSink SetTraceSink(TraceSink sink);
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace DirectShow

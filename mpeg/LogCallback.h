// The log stream of the DVD engine: text written with the usual insertion operators is
// handed to the caller's log callback when one of the level manipulators ends the line.
#pragma once

#include <ostream>
#include <sstream>

namespace mpdx {

// Log levels of the engine's log callback.
enum LogLevel { LogLevelError = 0, LogLevelWarning = 1, LogLevelInfo = 2, LogLevelDebug = 3 };

// (level, text) -> result (unused by the engine).  The text is the line without a line end.
typedef int (*LogFunction)(int level, const char* text);

class LogCallback : public std::stringstream {
public:
    explicit LogCallback(LogFunction callback = nullptr) : callback(callback) {}

    // Hands the text written since the last hand-over to the callback and empties the stream.
    // Without a callback the text stays and goes out with the next line once one is set.
    int flush(int level);
    using std::ostream::flush;

    LogFunction callback;
};

// Manipulators: `log << "numpack = " << n << mpdx::logDebug;`  On any other stream they do nothing.
std::ostream& logError(std::ostream& os);
std::ostream& logWarning(std::ostream& os);
std::ostream& logInfo(std::ostream& os);
std::ostream& logDebug(std::ostream& os);

} // namespace mpdx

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

// A log callback and the highest level it takes: lines above that level are neither formatted nor
// handed on, so a caller that does not read debug lines does not pay for them.
struct LogSink {
    LogSink(LogFunction callback = nullptr, int maxLevel = LogLevelDebug) : callback(callback), maxLevel(maxLevel) {}

    bool takes(int level) const { return callback && level <= maxLevel; }
    // Formats the parts into one line and hands it on, when the sink takes the level.
    template <class... T> void line(int level, const T&... parts) const;

    LogFunction callback;
    int maxLevel;
};

class LogCallback : public std::stringstream {
public:
    explicit LogCallback(LogFunction callback = nullptr) : callback(callback) {}
    explicit LogCallback(const LogSink& sink) : callback(sink.callback), maxLevel(sink.maxLevel) {}

    // Hands the text written since the last hand-over to the callback and empties the stream; a line
    // above maxLevel is emptied without being handed on. Without a callback the text stays and goes
    // out with the next line once one is set.
    int flush(int level);
    using std::ostream::flush;

    LogSink sink() const { return {callback, maxLevel}; }
    bool takes(int level) const { return sink().takes(level); }

    LogFunction callback;
    int maxLevel = LogLevelDebug;
};

// Manipulators: `log << "numpack = " << n << mpdx::logDebug;`  On any other stream they do nothing.
std::ostream& logError(std::ostream& os);
std::ostream& logWarning(std::ostream& os);
std::ostream& logInfo(std::ostream& os);
std::ostream& logDebug(std::ostream& os);

template <class... T> void LogSink::line(int level, const T&... parts) const {
    if (!takes(level))
        return;
    LogCallback text(*this);
    (text << ... << parts);
    text.flush(level);
}

} // namespace mpdx

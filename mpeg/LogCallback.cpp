/*
 * Collects inserted text in a string stream until a level manipulator has flush() hand it to the
 * callback.
 */
#include "mpeg/LogCallback.h"

#include <string>

namespace mpdx {

int LogCallback::flush(int level) {
    if (!callback)
        return 0;
    // Copied and emptied before the call, so a callback that writes to this stream starts a new
    // line.
    const std::string text = str();
    str("");
    clear();
    return level <= maxLevel ? callback(level, text.c_str()) : 0;
}

static std::ostream& flushAt(std::ostream& os, int level) {
    if (auto* log = dynamic_cast<LogCallback*>(&os))
        log->flush(level);
    return os;
}

std::ostream& logError(std::ostream& os) {
    return flushAt(os, LogLevelError);
}
std::ostream& logWarning(std::ostream& os) {
    return flushAt(os, LogLevelWarning);
}
std::ostream& logInfo(std::ostream& os) {
    return flushAt(os, LogLevelInfo);
}
std::ostream& logDebug(std::ostream& os) {
    return flushAt(os, LogLevelDebug);
}

} // namespace mpdx

/*
 * Formats printf-style text and either prints it at once or, after hold(), gathers it in a string
 * that is cut at the limit.
 */
#include "mpeg/DemuxReport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace mpdx::demux {

void DemuxReport::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!holding) {
        std::vprintf(format, args);
        va_end(args);
        return;
    }
    char line[512];
    va_list again;
    // The first vsnprintf uses up args, so a second formatting needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The terminator takes a byte too: 511 characters fit here, 512 do not.
    if (n >= 0 && size_t(n) < sizeof line) {
        held.append(line, size_t(n));
    } else if (n >= 0) { // a long path: format again into a buffer that fits
        std::vector<char> longLine(size_t(n) + 1);
        std::vsnprintf(longLine.data(), longLine.size(), format, again);
        held.append(longLine.data(), size_t(n));
    }
    va_end(again);
    if (held.size() > limit) {
        held.resize(limit);
        over = true;
    }
}

void DemuxReport::hold(size_t bytes) {
    holding = true;
    limit = bytes;
}

} // namespace mpdx::demux

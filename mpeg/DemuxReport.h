// The demultiplexer's console-style report: printed to standard output as it is made, or held back
// (up to a limit) so that a caller can decide what to print.
#pragma once

#include <cstddef>
#include <string>

namespace mpdx::demux {

class DemuxReport {
public:
    // printf-style text.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // From now on the text is held instead of printed; what passes `limit` bytes is dropped and
    // overflowed() tells.
    void hold(size_t limit);
    bool overflowed() const { return over; }
    const std::string& text() const { return held; }

private:
    bool holding = false;
    bool over = false;
    size_t limit = 0;
    std::string held;
};

} // namespace mpdx::demux

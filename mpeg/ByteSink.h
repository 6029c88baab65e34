// Where the engine's bytes go: a file, a list of files filled one after the other, a buffer in front
// of either.
#pragma once

#include <cstdint>

namespace mpdx {

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Writes n bytes at the position; returns the count written, fewer than n when the sink failed
    // or is full (0 once closed).
    virtual int64_t write(const void* bytes, int64_t n) = 0;
    // Hands every byte still held on and closes; false when a byte could not be written or the
    // close failed. Later writes return 0; a second close returns true.
    virtual bool close() = 0;
};

} // namespace mpdx

// Where the engine's bytes come from: a file, a list of files joined into one, or anything else
// with a position. Positions and counts are 64-bit throughout.
#pragma once

#include <cstdint>

namespace mpdx {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Copies up to n bytes from the position into bytes and moves the position past them. Fewer than
    // n only at the end or on an error; 0 at the end; -1 on an error before any byte was read.
    virtual int64_t read(void* bytes, int64_t n) = 0;
    // Moves the position to offset from the start; false when it cannot be set.
    virtual bool seek(int64_t offset) = 0;
    virtual int64_t position() const = 0;
    // The source's size in bytes; -1 when it cannot be read.
    virtual int64_t size() = 0;

    bool atEnd() { return position() >= size(); }
};

} // namespace mpdx

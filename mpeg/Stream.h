// The byte-source base of the MPEG and DVD engine: files, memory blocks and the
// serialisers (packs, PES packets) all hand out their bytes through read().
#pragma once

#include <cstdint>

namespace mpdx {

class Stream {
public:
    virtual ~Stream() = default;
    // No more bytes can be read.
    virtual bool atEnd() { return false; }
    // Copies up to n bytes into buffer; returns the count copied (0 at the end or on error).
    virtual int read(void* buffer, int n) = 0;

    int64_t bytesProduced = 0; // bytes a serialising subclass has written out
    int64_t bytesCounted = 0;  // free for subclasses that count something else
};

} // namespace mpdx

// A byte source over a block of memory that the caller keeps alive.
#pragma once

#include "mpeg/Stream.h"

namespace mpdx {

class BufferStream : public Stream {
public:
    BufferStream(const void* data, int size);

    bool atEnd() override { return position >= size; }
    int read(void* buffer, int n) override;

    const uint8_t* data;
    int size;
    int position = 0;
};

} // namespace mpdx

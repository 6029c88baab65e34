/*
 * Copies successive pieces out of a memory block, moving a position that stops at the size.
 */
#include "mpeg/BufferStream.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

// A null block or negative size gives an empty stream.
BufferStream::BufferStream(const void* data, int size)
    : data(static_cast<const uint8_t*>(data)), size(data && size > 0 ? size : 0) {}

int BufferStream::read(void* buffer, int n) {
    if (atEnd() || n <= 0)
        return 0;
    const int count = std::min(n, size - position);
    std::memcpy(buffer, data + position, count);
    position += count;
    return count;
}

} // namespace mpdx

#include "mpeg/InputBuffer.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

InputBuffer::InputBuffer(Stream* source, int capacity)
    : source(source), capacity(capacity > 0 ? capacity : 0), reserve(capacity > 0 ? capacity / 10 : 0) {
    if (this->capacity > 0)
        buffer = new uint8_t[this->capacity];
    window = buffer;
}

InputBuffer::~InputBuffer() {
    delete[] buffer;
}

// Reads behind the valid bytes until `wanted` bytes are valid or the source gives no more,
// never past `upTo` bytes from the buffer start.
void InputBuffer::fill(int upTo, int wanted) {
    upTo = std::min(upTo, capacity);
    bool first = true;
    while (source && valid < upTo && (first || valid < wanted)) {
        const int got = source->read(buffer + valid, upTo - valid);
        if (got <= 0)
            break;
        valid += std::min(got, upTo - valid);
        first = false;
    }
}

int InputBuffer::peek(uint8_t*& out, int n) {
    out = window;
    if (!buffer)
        return 0;
    n = std::max(n, 0);
    window += windowLength;
    windowLength = 0;
    const int rest = valid - static_cast<int>(window - buffer);
    if (rest < n) {
        // Move the unread rest to the start and refill behind it in one large read.
        if (rest > 0)
            std::memmove(buffer, window, rest);
        window = buffer;
        valid = rest;
        fill(capacity - reserve, n);
    }
    windowLength = std::min(n, valid - static_cast<int>(window - buffer));
    out = window;
    return windowLength;
}

int InputBuffer::ensure(int n) {
    if (!buffer || n <= 0)
        return windowLength;
    const int start = static_cast<int>(window - buffer);
    const int after = valid - start - windowLength;
    if (after < n) {
        // In 64 bits: a large n must not overflow on its way to being cut to the capacity.
        const int upTo = static_cast<int>(std::min<int64_t>(int64_t(valid) + n - after, capacity));
        fill(upTo, upTo);
    }
    windowLength = static_cast<int>(std::min<int64_t>(int64_t(windowLength) + n, valid - start));
    return windowLength;
}

void InputBuffer::giveBack(int n) {
    if (n > 0)
        windowLength = std::max(0, windowLength - n);
}

} // namespace mpdx

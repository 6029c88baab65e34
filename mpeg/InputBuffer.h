// A look-ahead window over a byte source.  peek() hands out the next bytes as one
// contiguous block inside the buffer, so packet streams can point at them without copying;
// the block stays valid until the next peek().
#pragma once

#include <cstdint>

#include "mpeg/Stream.h"

namespace mpdx {

class InputBuffer {
public:
    InputBuffer(Stream* source, int capacity);
    ~InputBuffer();
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // Consumes the previous window and makes the next n bytes contiguous.  Returns the count
    // available (less than n only at the end of the source, or when n exceeds the capacity less
    // the reserve) and points out at the first one.
    int peek(uint8_t*& out, int n);
    // Grows the current window by n bytes in place; returns the new window length.
    int ensure(int n);
    // Shortens the window by n bytes so that the next peek() hands them out again.
    void giveBack(int n);

    // The window reaches the end of the bytes read so far.
    bool windowAtEnd() const { return window + windowLength >= buffer + valid; }

    Stream* source; // not owned
    uint8_t* buffer = nullptr;
    uint8_t* window = nullptr;
    int valid = 0;        // bytes valid from the buffer start
    int windowLength = 0; // bytes handed out by the last peek()
    int capacity;
    int reserve; // kept free at a refill so that ensure() can append behind the valid bytes

private:
    void fill(int upTo, int wanted);
};

} // namespace mpdx

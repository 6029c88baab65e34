/*
 * Stores values big-endian at given positions in a bounded buffer, or without a buffer only
 * records how far they would reach; the writes go through reserve, and the first failure is the
 * one kept.
 */
#include "dvd/IfoCursor.h"

#include <cstring>

namespace mpdx {

void IfoCursor::seek(size_t pos) {
    pos_ = pos;
    if (pos_ > end_)
        end_ = pos_;
    if (!measuring() && pos_ > capacity_)
        fail("the information file does not fit into its buffer");
}

// end_ is raised before the checks, so a measuring pass still learns the size.
bool IfoCursor::reserve(size_t at, size_t n) {
    if (at + n > end_)
        end_ = at + n;
    if (measuring())
        return false;
    // n is compared with the room left only once at is known to lie inside, which keeps the
    // subtraction from wrapping.
    if (at > capacity_ || n > capacity_ - at) {
        fail("the information file does not fit into its buffer");
        return false;
    }
    return true;
}

void IfoCursor::put8(size_t at, uint32_t v) {
    if (reserve(at, 1))
        buffer_[at] = uint8_t(v);
}

void IfoCursor::put16(size_t at, uint32_t v) {
    if (reserve(at, 2)) {
        buffer_[at] = uint8_t(v >> 8);
        buffer_[at + 1] = uint8_t(v);
    }
}

void IfoCursor::put32(size_t at, uint32_t v) {
    if (reserve(at, 4)) {
        buffer_[at] = uint8_t(v >> 24);
        buffer_[at + 1] = uint8_t(v >> 16);
        buffer_[at + 2] = uint8_t(v >> 8);
        buffer_[at + 3] = uint8_t(v);
    }
}

void IfoCursor::putBytes(size_t at, const void* bytes, size_t n) {
    if (n && reserve(at, n))
        std::memcpy(buffer_ + at, bytes, n);
}

void IfoCursor::fail(const std::string& why) {
    if (!failed_)
        error_ = why;
    failed_ = true;
}

} // namespace mpdx

// Byte access for information-file images: big-endian and BCD reads and a bounded write cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mpdx {

constexpr size_t kSectorSize = 2048;

inline uint32_t readBE16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t readBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// A two-digit binary-coded decimal byte (playing times).
inline int fromBcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// Writes into a zero-filled buffer of fixed capacity. Without a buffer it only measures: positions advance
// and nothing is stored, so a first pass can size the buffer for the second. A write that would leave the
// buffer, or a value the file cannot hold, marks the cursor failed; nothing is written outside the buffer.
class IfoCursor {
public:
    IfoCursor() = default;
    IfoCursor(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    size_t pos() const { return pos_; }
    void seek(size_t pos);
    void skip(size_t n) { seek(pos_ + n); }
    void alignToSector() { seek((pos_ + kSectorSize - 1) / kSectorSize * kSectorSize); }
    // Highest position reached by the cursor or any write.
    size_t end() const { return end_; }

    void put8(size_t at, uint32_t v);
    void put16(size_t at, uint32_t v);
    void put32(size_t at, uint32_t v);
    void putBytes(size_t at, const void* bytes, size_t n);
    void write8(uint32_t v) { put8(pos_, v), skip(1); }
    void write16(uint32_t v) { put16(pos_, v), skip(2); }
    void write32(uint32_t v) { put32(pos_, v), skip(4); }

    // Marks the cursor failed with the first reason given.
    void fail(const std::string& why);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    bool measuring() const { return buffer_ == nullptr; }
    uint8_t* data() const { return buffer_; }

private:
    bool reserve(size_t at, size_t n);

    uint8_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool failed_ = false;
    std::string error_;
};

} // namespace mpdx

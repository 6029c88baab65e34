// Byte helpers of the disc-image writer: fields with explicit widths and byte order. UDF numbers are
// little-endian; ISO 9660 uses both orders and "both-endian" pairs (the little-endian copy first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mpdx {

inline void putLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void putLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void putBE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}
inline void putBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}
// 4 bytes: little-endian then big-endian 16-bit copy.
inline void putBothEndian16(uint8_t* p, uint32_t v) {
    putLE16(p, v), putBE16(p + 2, v);
}
// 8 bytes: little-endian then big-endian 32-bit copy.
inline void putBothEndian32(uint8_t* p, uint32_t v) {
    putLE32(p, v), putBE32(p + 4, v);
}

inline uint32_t getLE16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t getLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t getLE64(const uint8_t* p) {
    return uint64_t(getLE32(p)) | uint64_t(getLE32(p + 4)) << 32;
}
inline uint32_t getBE16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t getBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The text's bytes, then pad bytes up to width; a longer text is cut.
inline void copyPadded(uint8_t* field, std::string_view text, size_t width, uint8_t pad) {
    size_t n = text.size() < width ? text.size() : width;
    if (n)
        std::memcpy(field, text.data(), n);
    std::memset(field + n, pad, width - n);
}

} // namespace mpdx

// Byte helpers of the disc-image writer: fields with explicit widths and byte order. UDF numbers are
// little-endian; ISO 9660 uses both orders and "both-endian" pairs (the little-endian copy first).
#pragma once

#include "platform/win32/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mpdx {

using tlx::bytes::PutBe16;
using tlx::bytes::PutBe32;
using tlx::bytes::PutLe16;
using tlx::bytes::PutLe32;
using tlx::bytes::PutLe64;
// 4 bytes: little-endian then big-endian 16-bit copy.
inline void putBothEndian16(uint8_t* p, uint32_t v) {
    PutLe16(p, v), PutBe16(p + 2, v);
}
// 8 bytes: little-endian then big-endian 32-bit copy.
inline void putBothEndian32(uint8_t* p, uint32_t v) {
    PutLe32(p, v), PutBe32(p + 4, v);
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

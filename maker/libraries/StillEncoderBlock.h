// The parameter block exchanged with the still-picture encoder library (z2o_vur): 452 bytes,
// 32-bit little-endian values at fixed byte offsets; the callback and state fields hold pointers
// (pointer-sized). The library fills the block first; the caller sets the fields it needs.
#pragma once

#include <cstdint>
#include <cstring>

namespace maker {

constexpr int StillBlockSize = 452;

enum StillBlockOffset {
    StillStreamKind = 32, // 1 MPEG-1, 2 MPEG-2
    StillBitRate = 40,    // bits per second
    StillMode = 88,       // 3 size-limited, 0 plain
    StillWidth = 124,
    StillHeight = 128,
    StillChromaWidth = 132,
    StillChromaHeight = 136,
    StillFrameRate = 168, // thousandths of a frame per second
    StillSupplier = 200,  // frame supplier callback
    StillWriter = 212,    // output writer callback
    StillState = 236,     // the library's encoding state
    StillStep = 276,      // 0..31 in size-limited mode: a larger step gives a smaller stream
};

// In the state the library points to: non-zero while more groups of pictures remain.
constexpr int StillStateMoreGroups = 60;

// Fills the luma and chroma buffers (16-bit samples) with the picture; 0 on success.
typedef int (*StillFrameSupplier)(uint8_t* block, int unused, int16_t* y, int16_t* cb, int16_t* cr);
// Writes count elements of size bytes; returns the number written.
typedef size_t (*StillOutputWriter)(void* unused, const void* data, size_t size, size_t count);

inline int32_t StillGet(const uint8_t* block, int offset) {
    return static_cast<int32_t>(uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 |
                                uint32_t(block[offset + 2]) << 16 | uint32_t(block[offset + 3]) << 24);
}
inline void StillSet(uint8_t* block, int offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <typename T> T StillGetPointer(const uint8_t* block, int offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
template <typename T> void StillSetPointer(uint8_t* block, int offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}

} // namespace maker

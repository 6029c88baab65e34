// The parameter record of the MPEG video encoder (208 bytes of little-endian int32 values) as a
// profile fills it for its target; the encoder's configuration interface takes the bytes.
#pragma once

#include "convert/ConvertJob.h"

#include <array>
#include <cstddef>
#include <cstdint>

class tlxCompressProfile;

struct EncoderParams {
    static constexpr int kBytes = 208;
    static constexpr int32_t kFlagWide = 0x1000; // the picture is 16:9

    // The record's values by byte offset (a multiple of 4).
    int32_t& at(int offset) { return values[static_cast<size_t>(offset / 4)]; }
    int32_t at(int offset) const { return values[static_cast<size_t>(offset / 4)]; }
    std::array<uint8_t, kBytes> bytes() const;

    std::array<int32_t, kBytes / 4> values{};
};

// The defaults, then the profile's target. `wideScreenSource` 3 asks for a 16:9 picture, which sets
// the wide-picture flag for SVCD and DVD; the source's shape, when known, is fitted into the
// picture with black bars.
EncoderParams MakeEncoderParams(const tlxCompressProfile& profile, int wideScreenSource,
                                const SourcePicture& source = {});

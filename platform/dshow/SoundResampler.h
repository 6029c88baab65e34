// Converts sound between sample formats, rates and channel counts with libswresample, into
// interleaved samples of a channel count's usual layout. The context is made once for an input
// and an output and made anew when either changes; a layout that names no order is taken as
// the usual one of its channel count.
#pragma once

#include "platform/dshow/AvTypes.h"

#include <array>

namespace tlx::dshow {

class SoundResampler {
public:
    // Readies the context for the input and output; false when none can be made.
    bool Prepare(const AVChannelLayout& in, int inFormat, int inRate, int outChannels, int outRate,
                 int outFormat = AV_SAMPLE_FMT_S16);
    // For the frames like this one.
    bool Prepare(const AVFrame* frame, int outChannels, int outRate, int outFormat = AV_SAMPLE_FMT_S16);
    bool IsReady() const { return m_swr != nullptr; }
    // Converts `count` samples a channel (`in` null: what the context still holds) into at most
    // `capacity` a channel; the number made, or a negative FFmpeg error.
    int Convert(uint8_t* const* out, int capacity, const uint8_t* const* in, int count);
    // How many samples a channel `count` more input can make, with what the context holds.
    int Room(int count) const;
    void Reset();

private:
    ResamplerPtr m_swr;
    std::array<int, 6> m_key{};
};

} // namespace tlx::dshow

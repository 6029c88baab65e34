// Compressors on FFmpeg's encoders, listed in the video and audio compressor categories: a
// transform from uncompressed samples to the codec's packets, one output sample per packet, the
// encoder drained at the end of the stream. Audio compressors' outputs answer IAMStreamConfig
// (the bit rate is chosen through the average bytes per second of the format set).
#pragma once

#include "platform/dshow/Transform.h"
#include "platform/dshow/filters/Encoder.h"

#include <vector>

namespace tlx::dshow {

// The capabilities record GetStreamCaps fills for an audio pin (the platform's layout).
struct AUDIO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG MinimumChannels, MaximumChannels, ChannelsGranularity;
    ULONG MinimumBitsPerSample, MaximumBitsPerSample, BitsPerSampleGranularity;
    ULONG MinimumSampleFrequency, MaximumSampleFrequency, SampleFrequencyGranularity;
};
static_assert(sizeof(AUDIO_STREAM_CONFIG_CAPS) == 52);

struct CompressorInfo {
    const CLSID* clsid;
    const char* name;
    AVCodecID codec;
    std::vector<int> bitRates; // audio: the formats offered through IAMStreamConfig, bits per second
};
const std::vector<CompressorInfo>& VideoCompressors();
const std::vector<CompressorInfo>& AudioCompressors();
IUnknown* CreateCompressor(const CLSID& clsid);
// Class-table factories: the nth video or audio compressor.
template <int N> IUnknown* CreateVideoCompressor() {
    return CreateCompressor(*VideoCompressors()[N].clsid);
}
template <int N> IUnknown* CreateAudioCompressor() {
    return CreateCompressor(*AudioCompressors()[N].clsid);
}

} // namespace tlx::dshow

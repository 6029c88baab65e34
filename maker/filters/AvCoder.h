// The FFmpeg objects every coder run holds (the codec context, a frame, a packet), and the loop
// that hands what an encoder has finished downstream.
#pragma once

#include "platform/dshow/AvTypes.h"
#include "platform/dshow/BaseFilter.h"

#include <functional>

namespace maker::filters {

struct AvCoder {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    AvCoder() = default;
    AvCoder(const AvCoder&) = delete;
    AvCoder& operator=(const AvCoder&) = delete;
    ~AvCoder();

    // E_FAIL without the codec, E_OUTOFMEMORY when an object cannot be made.
    HRESULT Alloc(const AVCodec* codec);
    // Hands every finished packet to `take`, which answers S_OK to go on.
    HRESULT DrainPackets(const std::function<HRESULT(const uint8_t*, size_t)>& take);
    // Delivers every finished packet (seen first by `observe`, when given).
    HRESULT DrainPackets(tlx::dshow::CBaseOutputPin& out,
                         const std::function<void(const uint8_t*, size_t)>& observe = nullptr);
};

} // namespace maker::filters

#include "maker/filters/AvCoder.h"

#include "maker/filters/OutputBytes.h"

namespace maker::filters {

AvCoder::~AvCoder() {
    tlx::dshow::AvFree free;
    free(ctx);
    free(frame);
    free(packet);
}

HRESULT AvCoder::Alloc(const AVCodec* codec) {
    if (!codec)
        return E_FAIL;
    ctx = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    return ctx && frame && packet ? S_OK : E_OUTOFMEMORY;
}

HRESULT AvCoder::DrainPackets(const std::function<HRESULT(const uint8_t*, size_t)>& take) {
    for (;;) {
        int rc = avcodec_receive_packet(ctx, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return S_OK;
        if (rc < 0)
            return E_FAIL;
        HRESULT hr = take(packet->data, size_t(packet->size));
        av_packet_unref(packet);
        if (hr != S_OK)
            return hr;
    }
}

HRESULT AvCoder::DrainPackets(tlx::dshow::CBaseOutputPin& out,
                              const std::function<void(const uint8_t*, size_t)>& observe) {
    return DrainPackets([&](const uint8_t* data, size_t size) {
        if (observe)
            observe(data, size);
        return DeliverBytes(out, data, size);
    });
}

} // namespace maker::filters

/*
 * Owns an encoder's context, frame and packet and passes finished packets to a callback or an
 * output pin. Alloc comes first; the caller then opens the codec and sends frames, draining
 * packets as it goes. The destructor frees the three objects, including those made before an Alloc
 * that failed halfway.
 */
#include "maker/filters/AvCoder.h"

#include "maker/filters/OutputBytes.h"
#include "platform/dshow/AvDrain.h"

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
    HRESULT hr = S_OK;
    // The loop learns only whether to go on, so hr keeps the callback's own code for the caller;
    // an encoder failure overrides it with E_FAIL.
    const tlx::dshow::Drained end = tlx::dshow::DrainPackets(ctx, packet, [&](const AVPacket* p) {
        hr = take(p->data, size_t(p->size));
        return hr == S_OK;
    });
    return end == tlx::dshow::Drained::EncoderFailed ? E_FAIL : hr;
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

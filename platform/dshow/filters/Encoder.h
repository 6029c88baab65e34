// An FFmpeg encoder fed with uncompressed samples of a media type (the decoders' video types or
// 16-bit PCM): pictures are converted to the encoder's pixel format, audio is cut into the
// encoder's frame size after resampling to its sample format. Each finished packet goes to a
// callback with its times in 100-ns units. Used by the compressor filters and the ASF writer.
#pragma once

#include "platform/dshow/MediaType.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/SoundResampler.h"

#include <functional>

struct AVAudioFifo;

namespace tlx::dshow {

class CodecEncoder {
public:
    using PacketSink = std::function<HRESULT(const AVPacket* packet, AVRational timeBase)>;
    ~CodecEncoder();

    // True when `input` is a type the encoder can be fed (uncompressed video or 16-bit PCM).
    static bool TakesInput(AVCodecID codec, const AM_MEDIA_TYPE& input);
    // Opens the encoder for the input type; bitRate 0 keeps the codec's default.
    HRESULT Open(AVCodecID codec, const AM_MEDIA_TYPE& input, int64_t bitRate = 0);
    void Close();
    bool IsOpen() const { return m_ctx != nullptr; }
    const AVCodecContext* Context() const { return m_ctx; }

    // Encodes one sample's data starting at `start` (100-ns units).
    HRESULT Encode(const BYTE* data, long size, REFERENCE_TIME start, const PacketSink& sink);
    // Drains what the encoder holds back.
    HRESULT Flush(const PacketSink& sink);

private:
    HRESULT Send(AVFrame* frame, const PacketSink& sink);
    // The work frame with room for `samples` of the encoder's sound; false when out of memory.
    bool ReadySoundFrame(int samples);
    // Converts samples of the input (null: what the resampler still holds) into the fifo.
    HRESULT Resample(const uint8_t* const* in, int samples);
    HRESULT EncodeAudio(const BYTE* data, long size, REFERENCE_TIME start, const PacketSink& sink, bool last);

    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    PictureScaler m_scaler;
    SoundResampler m_resampler;
    AVAudioFifo* m_fifo = nullptr;
    AM_MEDIA_TYPE m_input{};
    int64_t m_nextAudio = AV_NOPTS_VALUE; // in samples: where the fifo's first sample stands
    int64_t m_lastPts = AV_NOPTS_VALUE;
};

} // namespace tlx::dshow

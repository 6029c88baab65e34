/*
 * Turns PCM samples into an MPEG layer II stream. Receive builds a Codec on the first sample, from
 * the connected type and the settings then in force, and hands it each sample's bytes; later
 * changes through the setters wait for the next run. The Codec resamples to 16-bit stereo, gathers
 * the result in `pending` and encodes a frame whenever enough has come in. At the end of the
 * stream Finish sends out what the resampler, `pending` and the encoder still hold.
 */
#include "maker/filters/MpegAudioEncoder.h"

#include "maker/filters/AvCoder.h"
#include "platform/dshow/SoundResampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace maker::filters {

namespace {

// The PCM format of an input type, or false.
bool ParsePcm(const AM_MEDIA_TYPE& mt, WAVEFORMATEX* out) {
    // 16 bytes reach to the end of wBitsPerSample, so a format block without the closing cbSize is
    // accepted too.
    if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || mt.formattype != FORMAT_WaveFormatEx ||
        !mt.pbFormat || mt.cbFormat < 16)
        return false;
    WAVEFORMATEX w{};
    // Copies no more than the block holds and no more than the structure takes; after a 16-byte
    // block cbSize stays 0 from the initialisation.
    std::memcpy(&w, mt.pbFormat, std::min<size_t>(mt.cbFormat, sizeof w));
    if (w.nChannels < 1 || w.nChannels > 8 || (w.wBitsPerSample != 8 && w.wBitsPerSample != 16) ||
        w.nSamplesPerSec < 4000 || w.nSamplesPerSec > 192000)
        return false;
    *out = w;
    return true;
}

// The three MPEG-1 rates and their halves from MPEG-2's low-rate extension. SetOutputSampleRate
// takes only the first three; a half rate can come only from the source.
bool LayerTwoRate(int hz) {
    return hz == 32000 || hz == 44100 || hz == 48000 || hz == 16000 || hz == 22050 || hz == 24000;
}

} // namespace

struct MpegAudioEncoder::Codec final : CoderRun, AvCoder {
    tlx::dshow::SoundResampler resampler;
    // Open sets these before the run is stored; Receive divides by the input pair to turn bytes
    // into sample counts.
    int inChannels = 0, inBytes = 0, outChannels = 0;
    std::vector<int16_t> pending; // converted samples waiting for a whole frame

    HRESULT Open(const WAVEFORMATEX& in, int rate, int bitrate) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (HRESULT hr = Alloc(codec); FAILED(hr))
            return hr;
        inChannels = in.nChannels;
        inBytes = in.wBitsPerSample / 8;
        // The discs' Layer II sound is stereo: mono is spread to both channels, more is mixed down.
        outChannels = 2;
        // The speaker positions follow from the channel count alone, as the input format's 16 or
        // 18 bytes name none.
        AVChannelLayout inLayout{}, outLayout{};
        av_channel_layout_default(&inLayout, inChannels);
        av_channel_layout_default(&outLayout, outChannels);
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        ctx->sample_rate = rate;
        ctx->bit_rate = bitrate;
        av_channel_layout_copy(&ctx->ch_layout, &outLayout);
        // Opening the encoder also fixes ctx->frame_size, by which Push cuts its frames.
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            return E_FAIL;
        // 8-bit PCM is unsigned and 16-bit signed, hence the two formats.
        if (!resampler.Prepare(inLayout, inBytes == 1 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, int(in.nSamplesPerSec),
                               outChannels, rate))
            return E_FAIL;
        return S_OK;
    }

    // Converts `count` input samples per channel (none: the resampler's tail) and encodes every
    // whole frame; `last` pads the remainder with silence and drains the encoder.
    HRESULT Push(const uint8_t* data, int count, bool last, tlx::dshow::CBaseOutputPin& out) {
        const int room = resampler.Room(count);
        // Sized in single values: room per channel, with 16 to spare, times the channels. Convert
        // is given the same limit per channel.
        std::vector<int16_t> converted(size_t(std::max(room, 0) + 16) * size_t(outChannels));
        uint8_t* dst = reinterpret_cast<uint8_t*>(converted.data());
        const uint8_t* src = data;
        int made = resampler.Convert(&dst, room + 16, data ? &src : nullptr, count);
        if (made < 0)
            return E_FAIL;
        // `made` counts samples per channel, while `pending` holds interleaved values.
        pending.insert(pending.end(), converted.begin(), converted.begin() + made * outChannels);
        // Layer II frames have 1152 samples per channel, so 2304 values in stereo. With 5000
        // values pending, two frames take 4608 and 392 wait for the next call; at the end of the
        // stream the 5000 are padded to 6912, three frames. An exact multiple gets no padding.
        const size_t frameSamples = size_t(ctx->frame_size) * size_t(outChannels);
        if (last && pending.size() % frameSamples)
            pending.resize((pending.size() / frameSamples + 1) * frameSamples, 0);
        size_t used = 0;
        for (; pending.size() - used >= frameSamples; used += frameSamples) {
            // The unref after each send clears these fields along with the buffer, so they are set
            // anew for every frame, and before av_frame_get_buffer, which sizes the buffer from
            // them.
            frame->nb_samples = ctx->frame_size;
            frame->format = AV_SAMPLE_FMT_S16;
            av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
            frame->sample_rate = ctx->sample_rate;
            if (av_frame_get_buffer(frame, 0) < 0)
                return E_OUTOFMEMORY;
            std::memcpy(frame->data[0], pending.data() + used, frameSamples * sizeof(int16_t));
            int rc = avcodec_send_frame(ctx, frame);
            av_frame_unref(frame);
            if (rc < 0)
                return E_FAIL;
            // Packets are taken after every frame, and any result other than S_OK, not just a
            // failure, stops the encoding and goes back to the caller.
            HRESULT hr = DrainPackets(out);
            if (hr != S_OK)
                return hr;
        }
        pending.erase(pending.begin(), pending.begin() + long(used));
        if (last) {
            // A null frame tells the encoder that no more input follows; after it the context
            // takes no further frames.
            if (avcodec_send_frame(ctx, nullptr) < 0)
                return E_FAIL;
            return DrainPackets(out);
        }
        return S_OK;
    }

    HRESULT Finish(tlx::dshow::CBaseOutputPin& out) override { return Push(nullptr, 0, true, out); }
};

IUnknown* CreateMpegAudioEncoder() {
    // The class inherits IUnknown by more than one path, so the cast names the one to hand out.
    return static_cast<IBaseFilter*>(new MpegAudioEncoder());
}

MpegAudioEncoder::MpegAudioEncoder() : CoderFilter(CLSID_MakerMpegAudioEncoder) {}
MpegAudioEncoder::~MpegAudioEncoder() = default;

HRESULT MpegAudioEncoder::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMpegAudioEncoderConfig)
        return tlx::com::GiveInterface(static_cast<IMpegAudioEncoderConfig*>(this), ppv);
    return CoderFilter::QueryExtraInterface(riid, ppv);
}

HRESULT MpegAudioEncoder::GetOutputSampleRate(int* hz) {
    if (!hz)
        return E_POINTER;
    *hz = m_rate;
    return S_OK;
}

HRESULT MpegAudioEncoder::SetOutputSampleRate(int hz) {
    if (hz != 32000 && hz != 44100 && hz != 48000)
        return E_INVALIDARG;
    m_rate = hz;
    return S_OK;
}

HRESULT MpegAudioEncoder::SetBitrate(int bps) {
    // Only an exact match is taken: 200000 is refused, not rounded, and the rate set before stays.
    static const int kRates[] = {64000, 96000, 128000, 160000, 192000, 224000, 256000, 320000, 384000};
    for (int r : kRates)
        if (r == bps) {
            m_bitrate = bps;
            return S_OK;
        }
    return E_INVALIDARG;
}

HRESULT MpegAudioEncoder::GetVersion(int* version) {
    if (!version)
        return E_POINTER;
    *version = kAudioEncoderVersion;
    return S_OK;
}

HRESULT MpegAudioEncoder::SetInternalResampling(int on) {
    m_resample = on != 0;
    return S_OK;
}

HRESULT MpegAudioEncoder::CheckInputType(const AM_MEDIA_TYPE* mt) {
    WAVEFORMATEX w;
    return ParsePcm(*mt, &w) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MpegAudioEncoder::CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* mt) {
    return mt->majortype == MEDIATYPE_Audio && mt->subtype == MEDIASUBTYPE_MPEG1AudioPayload ? S_OK
                                                                                             : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers a single type without a format block, so the sample rate and bit rate are not announced
// downstream.
HRESULT MpegAudioEncoder::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    if (position != 0)
        return S_FALSE;
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Audio;
    pmt->subtype = MEDIASUBTYPE_MPEG1AudioPayload;
    pmt->formattype = FORMAT_None;
    return S_OK;
}

HRESULT MpegAudioEncoder::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    // Four buffers of 16 KB. A frame at 384000 bit/s and 32000 Hz takes 1152 / 32000 * 384000 / 8
    // = 1728 bytes.
    ALLOCATOR_PROPERTIES want{4, 16384, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

HRESULT MpegAudioEncoder::Receive(IMediaSample* sample) {
    std::lock_guard<std::mutex> lock(m_coderLock);
    if (!m_run) {
        WAVEFORMATEX w{};
        if (!ParsePcm(m_input.CurrentMediaType(), &w))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // With resampling on, the output has the set rate whatever the source's. With it off, a
        // 48000 Hz source stays at 48000, while a 96000 Hz one is converted to m_rate.
        const int rate = m_resample || !LayerTwoRate(int(w.nSamplesPerSec)) ? m_rate : int(w.nSamplesPerSec);
        auto codec = std::make_unique<Codec>();
        HRESULT hr = codec->Open(w, rate, m_bitrate);
        if (FAILED(hr))
            return hr;
        // Stored only once it is open: after a failure m_run stays empty and the next sample tries
        // again.
        m_run = std::move(codec);
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    Codec& c = static_cast<Codec&>(*m_run);
    // Whole samples across all channels: 4410 bytes of 16-bit stereo give 1102, and the odd 2
    // bytes are left out. A count of 0 must not reach Push, where it stands for the resampler's
    // tail.
    const int count = sample->GetActualDataLength() / (c.inChannels * c.inBytes);
    return count > 0 ? c.Push(data, count, false, m_output) : S_OK;
}

} // namespace maker::filters

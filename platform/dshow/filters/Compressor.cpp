/*
 * Wraps FFmpeg encoders as DirectShow transform filters, driven by static tables that pair a class
 * id with a codec and its bit rates. Receive opens the encoder on the first sample, and the
 * packets it yields go through DeliverPacket to the output pin; EndOfStream flushes the rest and
 * closes it. OutputTypeFor opens a separate, short-lived encoder to learn the output format, and
 * serves both pin negotiation and the IAMStreamConfig calls. SetFormat only stores a bit rate,
 * which counts from the next time an encoder is opened. m_streamLock keeps Receive, EndOfStream
 * and Stop from using the encoder at once.
 */
#include "platform/dshow/filters/Compressor.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/CodecTable.h"

#include <cstring>
#include <mutex>

namespace tlx::dshow {
namespace {

// The ids differ only in the last byte of the first field: 20 to 22 for video, 30 to 34 for audio.
// Each must stay unique, because CreateCompressor takes the first table entry that matches.
DEFINE_GUID(CLSID_MjpegCompressor, 0x6C1A3E20, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_Mpeg4Compressor, 0x6C1A3E21, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_WmvCompressor, 0x6C1A3E22, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_Mp2Compressor, 0x6C1A3E30, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_Ac3Compressor, 0x6C1A3E31, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_WmaCompressor, 0x6C1A3E32, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_Mp3Compressor, 0x6C1A3E33, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);
DEFINE_GUID(CLSID_PcmCompressor, 0x6C1A3E34, 0x2B7D, 0x4E55, 0x9A, 0x31, 0x5D, 0x0C, 0x47, 0xB2, 0x19, 0x01);

// The audio compressors' output pins answer IAMStreamConfig.
class CCompressor final : public CTransformFilter, public IAMStreamConfig {
public:
    explicit CCompressor(const CompressorInfo& info) : CTransformFilter(*info.clsid), m_info(info) {
        // The first listed rate is the default, so the order of bitRates matters. Codecs without a
        // list pass 0 to the encoder.
        m_bitRate = info.bitRates.empty() ? 0 : info.bitRates.front();
    }
    // Both bases bring their own IUnknown, so these three send every call to the filter's single
    // reference count and interface lookup.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CTransformFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CTransformFilter::AddRef(); }
    ULONG Release() override { return CTransformFilter::Release(); }

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override {
        return mtIn && CodecEncoder::TakesInput(m_info.codec, *mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const AM_MEDIA_TYPE*, const AM_MEDIA_TYPE* mtOut) override {
        if (!mtOut)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // PCM has one subtype for every bit depth: it is no entry of the codec table.
        const AVMediaType kind = mtOut->majortype == MEDIATYPE_Audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
        // The first test accepts any subtype the codec table maps to this codec; the second
        // catches the codec whose own subtype does not map back to it.
        return CodecOfSubtype(mtOut->subtype) == m_info.codec || SubtypeOfCodec(m_info.codec, kind) == mtOut->subtype
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The type the encoder describes once opened for the connected input.
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (position != 0 || !m_input.IsConnected())
            return VFW_S_NO_MORE_ITEMS;
        return OutputTypeFor(m_bitRate, pmt);
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // 256 KiB is the floor, and the whole answer for audio, which has no bitmap header. Video
        // gets three bytes a pixel plus 64 KiB: 640x480 gives 921600 + 65536 = 987136, while
        // 160x120 gives 123136 and stays at the floor. The height may be negative, hence the abs.
        // DeliverPacket fails on a packet larger than this.
        long size = 256 * 1024;
        if (const BITMAPINFOHEADER* bih = BitmapHeaderOf(m_input.CurrentMediaType()))
            size = std::max<long>(size, long(bih->biWidth) * std::abs(bih->biHeight) * 3 + 65536);
        ALLOCATOR_PROPERTIES want{std::max(4L, props->cBuffers), size, std::max(1L, props->cbAlign), 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }
    // Not part of the data path: Receive is overridden because one input sample need not give
    // exactly one output sample.
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }

    // The streaming thread encodes under the stream lock; Stop closes the encoder under it, once the
    // sample in hand is done, and a sample arriving after Stop finds the filter stopped.
    HRESULT Receive(IMediaSample* sample) override {
        std::lock_guard<std::mutex> lock(m_streamLock);
        if (State() == State_Stopped)
            return VFW_E_WRONG_STATE;
        // Opening waits for the first sample, when the input type and the chosen bit rate are
        // settled. After EndOfStream or Stop has closed the encoder, the next accepted sample
        // opens a fresh one.
        if (!m_encoder.IsOpen())
            if (HRESULT hr = m_encoder.Open(m_info.codec, m_input.CurrentMediaType(), m_bitRate); FAILED(hr))
                return hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        REFERENCE_TIME start = 0, end = 0;
        sample->GetTime(&start, &end);
        // A start time before zero is raised to 0 before it reaches the encoder. The callback runs
        // inside Encode, so packets are delivered downstream with the stream lock held.
        return m_encoder.Encode(data, sample->GetActualDataLength(), std::max<REFERENCE_TIME>(0, start),
                                [this](const AVPacket* p, AVRational base) { return DeliverPacket(p, base); });
    }
    HRESULT EndOfStream() override {
        {
            // The inner scope ends the lock before the end of stream is passed on, and the flushed
            // packets have been delivered by then, so they precede it.
            std::lock_guard<std::mutex> lock(m_streamLock);
            m_encoder.Flush([this](const AVPacket* p, AVRational base) { return DeliverPacket(p, base); });
            m_encoder.Close();
        }
        return m_output.DeliverEndOfStream();
    }
    HRESULT Stop() override {
        // The base class stops first, so a Receive that gets the lock after the encoder is closed
        // sees the stopped state and does not reopen it.
        HRESULT hr = CTransformFilter::Stop();
        std::lock_guard<std::mutex> lock(m_streamLock);
        m_encoder.Close();
        return hr;
    }

    // IAMStreamConfig (audio compressors).
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override {
        const WAVEFORMATEX* wfx = pmt ? WaveFormatOf(*pmt) : nullptr;
        if (!wfx)
            return E_POINTER;
        // Only an exact match with a listed rate counts: 16000 bytes per second selects 128000
        // bits. The channels and sample rate in the caller's format are not looked at, as the
        // encoder takes them from the input.
        for (int rate : m_info.bitRates)
            if (DWORD(rate / 8) == wfx->nAvgBytesPerSec) {
                m_bitRate = rate;
                return S_OK;
            }
        return VFW_E_INVALIDMEDIATYPE;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        AM_MEDIA_TYPE mt{};
        HRESULT hr = OutputTypeFor(m_bitRate, &mt);
        if (FAILED(hr))
            return hr;
        *ppmt = CreateMediaType(&mt);
        // Only the local type's format block is released here; the caller owns the type returned
        // in *ppmt.
        FreeMediaType(mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    // There is one capability per bit rate, so GetStreamCaps takes indexes from 0 to the count
    // minus 1. The size is what the caller must provide in pSCC.
    HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override {
        if (!piCount || !piSize)
            return E_POINTER;
        *piCount = int(m_info.bitRates.size());
        *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override {
        if (!ppmt || !pSCC)
            return E_POINTER;
        // An index past the end answers S_FALSE, a success code, so callers must compare with S_OK
        // before using the outputs.
        if (iIndex < 0 || size_t(iIndex) >= m_info.bitRates.size())
            return S_FALSE;
        AM_MEDIA_TYPE mt{};
        HRESULT hr = OutputTypeFor(m_info.bitRates[size_t(iIndex)], &mt);
        if (FAILED(hr))
            return hr;
        const WAVEFORMATEX* wfx = WaveFormatOf(mt);
        AUDIO_STREAM_CONFIG_CAPS caps{};
        caps.guid = MEDIATYPE_Audio;
        // Minimum equals maximum because each entry describes one fixed format, the one the
        // encoder reports for this rate. The bits-per-sample fields stay zero.
        caps.MinimumChannels = caps.MaximumChannels = wfx->nChannels;
        caps.ChannelsGranularity = 1;
        caps.MinimumSampleFrequency = caps.MaximumSampleFrequency = wfx->nSamplesPerSec;
        caps.SampleFrequencyGranularity = 1;
        std::memcpy(pSCC, &caps, sizeof caps);
        *ppmt = CreateMediaType(&mt);
        FreeMediaType(mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT QueryOutputInterface(REFIID riid, void** ppv) override {
        // The interface is implemented by the filter but handed out by its output pin. Compressors
        // without a rate list, video and PCM, do not offer it.
        if (riid == IID_IAMStreamConfig && !m_info.bitRates.empty())
            return GiveInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CTransformFilter::QueryOutputInterface(riid, ppv);
    }

private:
    HRESULT OutputTypeFor(int bitRate, AM_MEDIA_TYPE* pmt) {
        // Before its input is connected an audio compressor lists its formats for 16-bit stereo sound
        // at 48 kHz, so that they can be chosen before a graph is built.
        WAVEFORMATEX pcm{};
        // Its pbFormat points at the local pcm, so both must live until the probe is open, and it
        // must not go to FreeMediaType.
        AM_MEDIA_TYPE unconnected{};
        const AM_MEDIA_TYPE* input = &m_input.CurrentMediaType();
        if (!m_input.IsConnected()) {
            if (m_info.bitRates.empty())
                return VFW_E_NOT_CONNECTED;
            pcm.wFormatTag = WAVE_FORMAT_PCM;
            pcm.nChannels = 2;
            pcm.nSamplesPerSec = 48000;
            pcm.wBitsPerSample = 16;
            // Two channels of 16 bits make 4 bytes a frame, hence 192000 bytes per second.
            pcm.nBlockAlign = 4;
            pcm.nAvgBytesPerSec = 48000 * 4;
            unconnected.majortype = MEDIATYPE_Audio;
            unconnected.subtype = MEDIASUBTYPE_PCM;
            unconnected.bFixedSizeSamples = TRUE;
            unconnected.lSampleSize = pcm.nBlockAlign;
            unconnected.formattype = FORMAT_WaveFormatEx;
            unconnected.cbFormat = sizeof pcm;
            unconnected.pbFormat = reinterpret_cast<BYTE*>(&pcm);
            input = &unconnected;
        }
        // A real encoder is opened because some of the format, such as the extra data, exists only
        // afterwards. It is separate from m_encoder, so asking for a type does not disturb a
        // running stream.
        CodecEncoder probe;
        if (HRESULT hr = probe.Open(m_info.codec, *input, bitRate); FAILED(hr))
            return hr;
        AVCodecParameters* par = avcodec_parameters_alloc();
        bool ok = par && avcodec_parameters_from_context(par, probe.Context()) >= 0 &&
                  MediaTypeFromParameters(par, probe.Context()->framerate, pmt);
        // Runs on failure too; FFmpeg accepts a pointer to null here.
        avcodec_parameters_free(&par);
        return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DeliverPacket(const AVPacket* p, AVRational base) {
        IMediaSample* out = nullptr;
        HRESULT hr = m_output.GetDeliveryBuffer(&out);
        if (FAILED(hr))
            return hr;
        BYTE* dest = nullptr;
        out->GetPointer(&dest);
        // Every exit after GetDeliveryBuffer has to release the sample, or its buffer would not
        // return to the allocator.
        if (p->size > out->GetSize()) {
            out->Release();
            return VFW_E_BUFFER_OVERFLOW;
        }
        std::memcpy(dest, p->data, size_t(p->size));
        out->SetActualDataLength(p->size);
        REFERENCE_TIME start = ToReferenceTime(p->pts, base);
        // A packet lasts at least one 100-ns unit, so the end is always after the start even when
        // FFmpeg gives no duration. With a base of 1/48000, a duration of 1152 becomes 240000
        // units, or 24 ms.
        REFERENCE_TIME end = start + std::max<REFERENCE_TIME>(1, ToReferenceTime(p->duration, base));
        out->SetTime(&start, &end);
        out->SetSyncPoint((p->flags & AV_PKT_FLAG_KEY) != 0);
        hr = m_output.Deliver(out);
        out->Release();
        // S_FALSE from downstream is turned into S_OK, so the encoder's callback sees only success
        // or a real failure.
        return hr == S_FALSE ? S_OK : hr;
    }

    // A reference into the static tables, which outlive the filters; never bind it to a temporary.
    const CompressorInfo& m_info;
    std::mutex m_streamLock;
    CodecEncoder m_encoder;
    int m_bitRate = 0;
};

} // namespace

// CreateVideoCompressor<N> picks entries by position, here and likewise in the audio list, so
// inserting or reordering entries changes which class a factory makes.
const std::vector<CompressorInfo>& VideoCompressors() {
    static const std::vector<CompressorInfo> list = {
        {&CLSID_MjpegCompressor, "MJPEG Compressor", AV_CODEC_ID_MJPEG, {}},
        {&CLSID_Mpeg4Compressor, "MPEG-4 Video Compressor", AV_CODEC_ID_MPEG4, {}},
        {&CLSID_WmvCompressor, "Windows Media Video 8 Compressor", AV_CODEC_ID_WMV2, {}},
    };
    return list;
}

const std::vector<CompressorInfo>& AudioCompressors() {
    static const std::vector<CompressorInfo> list = {
        {&CLSID_Mp2Compressor, "MPEG Layer-2 Audio Compressor", AV_CODEC_ID_MP2, {128000, 192000, 224000, 256000}},
        {&CLSID_Ac3Compressor, "AC-3 Audio Compressor", AV_CODEC_ID_AC3, {192000, 256000, 384000, 448000}},
        {&CLSID_WmaCompressor, "Windows Media Audio Compressor", AV_CODEC_ID_WMAV2, {64000, 128000, 160000}},
        {&CLSID_Mp3Compressor,
         "MPEG Layer-3 Audio Compressor",
         AV_CODEC_ID_MP3,
         {128000, 160000, 192000, 256000, 320000}},
        {&CLSID_PcmCompressor, "PCM (uncompressed)", AV_CODEC_ID_PCM_S16LE, {}},
    };
    return list;
}

// Searches video, then audio, and returns null for an unknown id. The cast through IBaseFilter is
// needed because the class has more than one IUnknown base.
IUnknown* CreateCompressor(const CLSID& clsid) {
    for (const auto* list : {&VideoCompressors(), &AudioCompressors()})
        for (const CompressorInfo& info : *list)
            if (*info.clsid == clsid)
                return static_cast<IBaseFilter*>(new CCompressor(info));
    return nullptr;
}

} // namespace tlx::dshow

/*
 * Describes a media file's audio and video streams and takes pictures from it as 24-bit bitmaps.
 * put_Filename opens the file, turns each usable stream into a Stream record with a DirectShow
 * media type, and lets the file go again. Most getters then answer from those records through
 * FromCurrent, for the stream chosen with put_CurrentStream. Pictures, and lengths the container
 * does not state, are fetched later through the stored path, so the file has to stay in place
 * while the object is in use.
 */
#include "platform/dshow/MediaDet.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/FrameGrab.h"
#include "platform/dshow/MediaReader.h"
#include "platform/dshow/MediaType.h"
#include "platform/gdi/DibHeader.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tlx::dshow {
namespace {

// Puts a FOURCC or wave format tag into the first field of the GUID tail that DirectShow shares
// among such subtypes. Tag 1 (PCM) gives 00000001-0000-0010-8000-00AA00389B71.
GUID FourccSubtype(DWORD tag) {
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Plain data without a destructor: copies share the pbFormat pointer inside `type`, so the block
// is freed through one copy only, the one in MediaDet's list.
struct Stream {
    AM_MEDIA_TYPE type{};
    int index = 0;        // in the file
    double length = 0;    // seconds; below 0 until read from the packets (the file does not say)
    double frameRate = 0; // video only
};

// 100-ns units per picture, rounded to the nearest: 30000/1001 gives 333666.67 and so 333667, 25/1
// gives 400000. An unknown rate gives 0 instead of a division by zero.
REFERENCE_TIME FrameTime(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return static_cast<REFERENCE_TIME>(10000000.0 * rate.den / rate.num + 0.5);
}

// The block comes from CoTaskMemAlloc, the allocator COM callers expect for a media type. If it
// fails, cbFormat stays 0 beside the null pointer, so the two still agree.
void SetBlock(AM_MEDIA_TYPE& mt, const void* block, size_t size) {
    mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!mt.pbFormat)
        return;
    std::memcpy(mt.pbFormat, block, size);
    mt.cbFormat = static_cast<ULONG>(size);
}

AM_MEDIA_TYPE VideoType(const AVStream* s, AVRational rate) {
    const AVCodecParameters* p = s->codecpar;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.bTemporalCompression = TRUE;
    VIDEOINFOHEADER vih{};
    vih.rcSource = RECT{0, 0, p->width, p->height};
    vih.rcTarget = vih.rcSource;
    vih.dwBitRate = static_cast<DWORD>(p->bit_rate > 0 ? p->bit_rate : 0);
    vih.AvgTimePerFrame = FrameTime(rate);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = p->width;
    vih.bmiHeader.biHeight = p->height;
    vih.bmiHeader.biPlanes = 1;
    DWORD tag = p->codec_tag;
    // The container's own tag goes first; without one, FFmpeg's RIFF table supplies a tag for the
    // codec.
    if (!tag)
        tag = av_codec_get_tag(std::vector<const AVCodecTag*>{avformat_get_riff_video_tags(), nullptr}.data(),
                               p->codec_id);
    vih.bmiHeader.biCompression = tag;
    // MPEG-2 and MPEG-1 carry larger format blocks built around the common fields, so both return
    // before the plain VIDEOINFOHEADER is attached.
    if (p->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
        mt.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
        mt.formattype = FORMAT_MPEG2_VIDEO;
        MPEG2VIDEOINFO m2{};
        m2.hdr.rcSource = vih.rcSource;
        m2.hdr.rcTarget = vih.rcTarget;
        m2.hdr.dwBitRate = vih.dwBitRate;
        m2.hdr.AvgTimePerFrame = vih.AvgTimePerFrame;
        // The picture's aspect is its size times the shape of a pixel, reduced: 720x576 with 16:15
        // pixels is 11520:8640, so 4:3. The products are taken in 64 bits; without a pixel shape
        // the pixels count as square.
        AVRational dar{p->width, p->height};
        if (p->sample_aspect_ratio.num > 0)
            av_reduce(&dar.num, &dar.den, static_cast<int64_t>(p->width) * p->sample_aspect_ratio.num,
                      static_cast<int64_t>(p->height) * p->sample_aspect_ratio.den, 1 << 20);
        else
            av_reduce(&dar.num, &dar.den, p->width, p->height, 1 << 20);
        m2.hdr.dwPictAspectRatioX = static_cast<DWORD>(dar.num);
        m2.hdr.dwPictAspectRatioY = static_cast<DWORD>(dar.den);
        m2.hdr.bmiHeader = vih.bmiHeader;
        SetBlock(mt, &m2, sizeof(m2));
        return mt;
    }
    if (p->codec_id == AV_CODEC_ID_MPEG1VIDEO) {
        mt.subtype = MEDIASUBTYPE_MPEG1Payload;
        mt.formattype = FORMAT_MPEGVideo;
        MPEG1VIDEOINFO m1{};
        m1.hdr = vih;
        SetBlock(mt, &m1, sizeof(m1));
        return mt;
    }
    mt.subtype = p->codec_id == AV_CODEC_ID_DVVIDEO ? MEDIASUBTYPE_dvsd : FourccSubtype(tag);
    mt.formattype = FORMAT_VideoInfo;
    SetBlock(mt, &vih, sizeof(vih));
    return mt;
}

AM_MEDIA_TYPE AudioType(const AVStream* s) {
    const AVCodecParameters* p = s->codecpar;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Audio;
    // av_codec_get_tag walks a list of tables up to a null entry. The temporary vector lives until
    // the end of the full expression, so the pointer from data() holds during the call.
    DWORD tag =
        av_codec_get_tag(std::vector<const AVCodecTag*>{avformat_get_riff_audio_tags(), nullptr}.data(), p->codec_id);
    int channels = p->ch_layout.nb_channels;
    int bits = av_get_bits_per_sample(p->codec_id);
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = static_cast<WORD>(tag);
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(p->sample_rate);
    wfx.wBitsPerSample = static_cast<WORD>(bits);
    // Without a block size from the file, one sample of all channels is the block: 16-bit stereo
    // gives 2 * 16 / 8 = 4. Codecs with no fixed sample size have `bits` 0 and get 1.
    wfx.nBlockAlign = static_cast<WORD>(p->block_align > 0 ? p->block_align : (bits ? channels * bits / 8 : 1));
    wfx.nAvgBytesPerSec = static_cast<DWORD>(p->bit_rate > 0 ? p->bit_rate / 8 : 0);
    // Only PCM is marked as having samples of one fixed size; the compressed formats leave both
    // fields at 0.
    if (tag == WAVE_FORMAT_PCM) {
        mt.subtype = MEDIASUBTYPE_PCM;
        mt.bFixedSizeSamples = TRUE;
        mt.lSampleSize = wfx.nBlockAlign;
    } else if (p->codec_id == AV_CODEC_ID_MP1 || p->codec_id == AV_CODEC_ID_MP2) {
        mt.subtype = MEDIASUBTYPE_MPEG1Audio;
    } else if (p->codec_id == AV_CODEC_ID_AC3) {
        mt.subtype = MEDIASUBTYPE_DOLBY_AC3;
    } else {
        mt.subtype = FourccSubtype(tag);
    }
    mt.formattype = FORMAT_WaveFormatEx;
    SetBlock(mt, &wfx, sizeof(wfx));
    return mt;
}

// The length the file states for the stream; -1 when it states none (an elementary video stream).
double StreamLength(const AVFormatContext* f, const AVStream* s) {
    // The stream's own duration counts in its time base: 900000 ticks of 1/90000 s are 10 s. The
    // file's duration, the second choice, counts in AV_TIME_BASE units (microseconds).
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        return static_cast<double>(s->duration) * av_q2d(s->time_base);
    if (f->duration != AV_NOPTS_VALUE && f->duration > 0)
        return static_cast<double>(f->duration) / AV_TIME_BASE;
    return -1;
}

// The lengths of the streams whose file states none, from the end of their last packets (seconds
// from the stream's first time stamp); 0 where no packet carries a time.
void ReadUnknownLengths(const std::string& path, std::vector<Stream>& streams) {
    MediaReader reader;
    if (FAILED(reader.Open(path))) {
        // Unknown lengths become 0 here too, so get_StreamLength does not try the file again at
        // its next call.
        for (Stream& s : streams)
            s.length = std::max(s.length, 0.0);
        return;
    }
    // Earliest start and latest end seen in one stream, in its time base.
    struct Span {
        int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
    };
    std::vector<Span> spans(size_t(reader.StreamCount()));
    PacketPtr packet = NewPacket();
    while (packet && reader.NextPacket(packet.get()) >= 0) {
        // The presentation time is preferred; the decoding time stands in where a packet has no
        // other.
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // The cast turns a negative index into a huge one, so this single test covers both ends of
        // the range.
        if (ts != AV_NOPTS_VALUE && size_t(packet->stream_index) < spans.size()) {
            Span& span = spans[size_t(packet->stream_index)];
            const int64_t end = ts + std::max<int64_t>(packet->duration, 0);
            // Packets come in decoding order, so the first and last ones need not hold the
            // extremes. Times 3600, 10800, 7200 of 3600 ticks each give 3600 to 14400: 10800
            // ticks, or 0.12 s at 1/90000.
            span.first = span.first == AV_NOPTS_VALUE ? ts : std::min(span.first, ts);
            span.end = span.end == AV_NOPTS_VALUE ? end : std::max(span.end, end);
        }
        // The packet is reused, so its data is let go before the next read.
        av_packet_unref(packet.get());
    }
    for (Stream& s : streams) {
        // Lengths the file states are kept, even though the packets were read as well.
        if (s.length >= 0)
            continue;
        if (size_t(s.index) >= spans.size()) { // the file changed since it was opened
            s.length = 0;
            continue;
        }
        const Span& span = spans[size_t(s.index)];
        s.length = span.first == AV_NOPTS_VALUE
                       ? 0
                       : static_cast<double>(span.end - span.first) * av_q2d(reader.Stream(s.index)->time_base);
    }
}

// The object starts with no streams; until put_Filename succeeds, the getters that go through
// FromCurrent return E_INVALIDARG.
class MediaDet final : public IMediaDet {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMediaDet)
            return GiveInterface(static_cast<IMediaDet*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    ~MediaDet() { Clear(); }

    HRESULT get_Filter(IUnknown** pVal) override {
        if (!pVal)
            return E_POINTER;
        *pVal = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_Filter(IUnknown*) override { return E_NOTIMPL; }
    // Counts the audio and video streams kept by put_Filename, which can be fewer than the file
    // holds.
    HRESULT get_OutputStreams(long* pVal) override {
        if (!pVal)
            return E_POINTER;
        *pVal = static_cast<long>(m_streams.size());
        return S_OK;
    }
    HRESULT get_CurrentStream(long* pVal) override {
        if (!pVal)
            return E_POINTER;
        *pVal = m_current;
        return S_OK;
    }
    // Numbers run over the kept streams, not over the file's: with video, subtitles and audio in
    // the file, the audio is stream 1 here while its Stream::index is 2. A refused number leaves
    // the choice as it was.
    HRESULT put_CurrentStream(long newVal) override {
        if (newVal < 0 || newVal >= static_cast<long>(m_streams.size()))
            return E_INVALIDARG;
        m_current = newVal;
        return S_OK;
    }
    HRESULT get_StreamType(GUID* pVal) override {
        return FromCurrent(pVal, [](const Stream& s, GUID& out) {
            out = s.type.majortype;
            return S_OK;
        });
    }
    HRESULT get_StreamTypeB(BSTR* pVal) override {
        return FromCurrent(pVal, [](const Stream& s, BSTR& out) {
            std::u16string text = com::ToOle(com::GuidToString(s.type.majortype));
            out = SysAllocString(text.c_str());
            return out ? S_OK : E_OUTOFMEMORY;
        });
    }
    // Once ReadUnknownLengths has run, no length is below 0, so later calls answer at once until
    // another file is set.
    HRESULT get_StreamLength(double* pVal) override {
        // Only a caller that asks for a length waits for a whole file to be read.
        if (std::any_of(m_streams.begin(), m_streams.end(), [](const Stream& s) { return s.length < 0; }))
            ReadUnknownLengths(m_path, m_streams);
        return FromCurrent(pVal, [](const Stream& s, double& out) {
            out = std::max(s.length, 0.0);
            return S_OK;
        });
    }
    // With no file set the answer is a null string and still S_OK.
    HRESULT get_Filename(BSTR* pVal) override {
        if (!pVal)
            return E_POINTER;
        *pVal = m_name.empty() ? nullptr : SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT put_Filename(BSTR newVal) override;
    // A 40-byte BITMAPINFOHEADER and the 24-bit picture at the time, bottom-up; with no buffer
    // only the size it needs.
    HRESULT GetBitmapBits(double time, long* pBufferSize, char* pBuffer, long width, long height) override {
        const Stream* s = Current();
        if (!s || s->type.majortype != MEDIATYPE_Video)
            return VFW_E_INVALIDMEDIATYPE;
        if (width <= 0 || height <= 0)
            return E_INVALIDARG;
        // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16,
        // so 5x4 comes to 40 + 64 = 104 bytes with the header.
        const long stride = (width * 3 + 3) & ~3L;
        const long size = static_cast<long>(sizeof(BITMAPINFOHEADER)) + stride * height;
        if (!pBuffer) {
            if (!pBufferSize)
                return E_POINTER;
            *pBufferSize = size;
            return S_OK;
        }
        // Tested before the grab, so a buffer that is too small costs no decoding.
        if (pBufferSize && *pBufferSize < size)
            return E_OUTOFMEMORY;
        // GrabFrame takes the stream's number in the file, hence s->index and not m_current.
        std::vector<uint8_t> dib;
        if (!GrabFrame(m_path, s->index, time, static_cast<int>(width), static_cast<int>(height), dib))
            return E_FAIL;
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof(BITMAPINFOHEADER);
        bih.biWidth = width;
        bih.biHeight = height;
        bih.biPlanes = 1;
        bih.biBitCount = 24;
        bih.biSizeImage = static_cast<DWORD>(stride * height);
        std::memcpy(pBuffer, &bih, sizeof(bih));
        std::memcpy(pBuffer + sizeof(bih), dib.data(), dib.size());
        return S_OK;
    }
    // The picture at the time as a BMP file (the 14-byte file header, then the bitmap).
    HRESULT WriteBitmapBits(double time, long width, long height, BSTR filename) override {
        if (!filename || !*filename)
            return E_INVALIDARG;
        // The first call has no buffer: it yields the size and also checks the stream and the
        // dimensions. The second one decodes the picture.
        long size = 0;
        HRESULT hr = GetBitmapBits(time, &size, nullptr, width, height);
        if (FAILED(hr))
            return hr;
        std::vector<char> bits(static_cast<size_t>(size));
        if (FAILED(hr = GetBitmapBits(time, &size, bits.data(), width, height)))
            return hr;
        std::string path;
        if (!LinuxPathFromWindows(com::FromOle(filename).c_str(), path))
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        // For a 5x4 picture of 104 bytes the file is 118 bytes long, and its pixels start at 54.
        const uint32_t total = 14 + static_cast<uint32_t>(size);
        const uint32_t offset = 14 + sizeof(BITMAPINFOHEADER);
        uint8_t header[gdi::kBmpFileHeaderSize];
        gdi::WriteBmpFileHeader(header, total, offset);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        bool ok = std::fwrite(header, 1, sizeof(header), out) == sizeof(header) &&
                  std::fwrite(bits.data(), 1, bits.size(), out) == bits.size();
        // fclose comes first in the expression so that the file is closed even after a failed
        // write. Its result counts because buffered bytes may reach the disk only then.
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            // A partly written picture is not left behind.
            std::remove(path.c_str());
            return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        }
        return S_OK;
    }
    HRESULT get_StreamMediaType(AM_MEDIA_TYPE* pVal) override {
        return FromCurrent(pVal, [](const Stream& s, AM_MEDIA_TYPE& out) { return CopyMediaType(&out, &s.type); });
    }
    HRESULT GetSampleGrabber(ISampleGrabber** ppVal) override {
        if (!ppVal)
            return E_POINTER;
        *ppVal = nullptr;
        return E_NOTIMPL;
    }
    // The rate was stored by put_Filename; an audio stream has none and is refused.
    HRESULT get_FrameRate(double* pVal) override {
        return FromCurrent(pVal, [](const Stream& s, double& out) {
            if (s.type.majortype != MEDIATYPE_Video)
                return VFW_E_INVALIDMEDIATYPE;
            out = s.frameRate;
            return S_OK;
        });
    }
    // Pictures are decoded on demand: grabbing needs only a video stream.
    HRESULT EnterBitmapGrabMode(double) override {
        // The time is not used and no mode is stored, so GetBitmapBits works without this call.
        const Stream* s = Current();
        return s && s->type.majortype == MEDIATYPE_Video ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }

private:
    // The current stream's answer into *out: E_POINTER without a place, E_INVALIDARG without a stream.
    template <class T, class F> HRESULT FromCurrent(T* out, F answer) const {
        if (!out)
            return E_POINTER;
        const Stream* s = Current();
        // The answer runs only with a valid place and stream, so the lambdas need no checks of
        // their own; its result becomes the method's.
        return s ? answer(*s, *out) : E_INVALIDARG;
    }
    // The pointer leads into m_streams and holds only until Clear or put_Filename changes the
    // list.
    const Stream* Current() const {
        if (m_current < 0 || m_current >= static_cast<long>(m_streams.size()))
            return nullptr;
        return &m_streams[static_cast<size_t>(m_current)];
    }
    // The format blocks are freed before the list goes, since Stream does not free them itself.
    void Clear() {
        for (Stream& s : m_streams)
            FreeMediaType(s.type);
        m_streams.clear();
        m_current = 0;
        m_name.clear();
        m_path.clear();
    }

    RefCount m_refs;
    std::vector<Stream> m_streams;
    long m_current = 0;
    // The name as the caller gave it, for get_Filename; m_path is its translation.
    std::u16string m_name;
    std::string m_path; // the file as the system opens it
};

// The old file is dropped first, so after any failure the detector is empty rather than still
// describing the previous file.
HRESULT MediaDet::put_Filename(BSTR newVal) {
    Clear();
    if (!newVal || !*newVal)
        return E_INVALIDARG;
    std::string windows = com::FromOle(newVal);
    std::string path;
    if (!LinuxPathFromWindows(windows.c_str(), path))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    MediaReader reader;
    if (HRESULT hr = reader.Open(path); FAILED(hr))
        return hr;
    for (int i = 0; i < reader.StreamCount(); ++i) {
        const AVStream* s = reader.Stream(i);
        Stream out;
        // Streams of other kinds, and those whose width or sample rate is unknown, are left out
        // because no usable media type could be built for them.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && s->codecpar->width > 0) {
            out.type = VideoType(s, reader.FrameRateOf(i));
            AVRational rate = reader.FrameRateOf(i);
            out.frameRate = rate.den > 0 ? av_q2d(rate) : 0;
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->sample_rate > 0) {
            out.type = AudioType(s);
        } else {
            continue;
        }
        out.index = i;
        out.length = StreamLength(reader.Format(), s);
        // Copies the pointer to the format block along with the rest; from here on the list owns
        // it and Clear frees it.
        m_streams.push_back(out);
    }
    if (m_streams.empty())
        return VFW_E_UNKNOWN_FILE_TYPE;
    // Name and path are set only once streams were found, so they never name a file that was
    // refused.
    m_name = newVal;
    m_path = path;
    return S_OK;
}

} // namespace

IUnknown* CreateMediaDet() {
    return static_cast<IMediaDet*>(new MediaDet);
}

} // namespace tlx::dshow

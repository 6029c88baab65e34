/*
 * Translates between FFmpeg's codec ids and parameters and DirectShow's subtypes and media types,
 * in both directions. The codec table and FFmpeg's own AVI tags fill two lookup maps once, and the
 * public functions read them. PCM stays outside the maps, because one subtype stands for several
 * codec ids and only the bit depth tells them apart. MediaTypeFromParameters writes a format block
 * with the codec's extradata behind the header, and ParametersFromMediaType finds it there again,
 * so a change to the layout in one needs the same change in the other.
 */
#include "platform/dshow/filters/CodecTable.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/CodecSubtype.h"
#include "platform/dshow/filters/FilterUuids.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

namespace tlx::dshow {
namespace {

// One pairing of a codec with a subtype. A codec may appear in several entries, but a subtype
// should appear in one: the lookup map keeps the first codec it is given for a subtype.
struct CodecEntry {
    AVCodecID codec;
    AVMediaType kind;
    const GUID* subtype;
    DWORD tag; // the FOURCC (video) or wave format tag (audio) written into the format block
};

// The first entry for a codec is the subtype it is described by; later ones are read only.
const CodecEntry kCodecs[] = {
    {AV_CODEC_ID_MPEG1VIDEO, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MPEG1Payload, 0},
    {AV_CODEC_ID_MPEG1VIDEO, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MPEG1Video, 0},
    {AV_CODEC_ID_MPEG1VIDEO, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MPEG1Packet, 0},
    {AV_CODEC_ID_MPEG2VIDEO, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MPEG2_VIDEO, 0},
    {AV_CODEC_ID_MJPEG, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MJPG, MKTAG('M', 'J', 'P', 'G')},
    {AV_CODEC_ID_DVVIDEO, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_dvsd, MKTAG('d', 'v', 's', 'd')},
    {AV_CODEC_ID_MPEG4, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MP4V, MKTAG('M', 'P', '4', 'V')},
    {AV_CODEC_ID_MPEG4, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_XVID, MKTAG('X', 'V', 'I', 'D')},
    {AV_CODEC_ID_MPEG4, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_FMP4, MKTAG('F', 'M', 'P', '4')},
    {AV_CODEC_ID_MPEG4, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_DIVX, MKTAG('D', 'I', 'V', 'X')},
    {AV_CODEC_ID_H264, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_H264, MKTAG('H', '2', '6', '4')},
    {AV_CODEC_ID_WMV1, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_WMV1, MKTAG('W', 'M', 'V', '1')},
    {AV_CODEC_ID_WMV2, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_WMV2, MKTAG('W', 'M', 'V', '2')},
    {AV_CODEC_ID_WMV3, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_WMV3, MKTAG('W', 'M', 'V', '3')},
    {AV_CODEC_ID_MSMPEG4V3, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_MP43, MKTAG('M', 'P', '4', '3')},
    {AV_CODEC_ID_RV10, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_RV10, MKTAG('R', 'V', '1', '0')},
    {AV_CODEC_ID_RV20, AVMEDIA_TYPE_VIDEO, &MEDIASUBTYPE_RV20, MKTAG('R', 'V', '2', '0')},
    {AV_CODEC_ID_MP2, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_MPEG1AudioPayload, 0x50},
    {AV_CODEC_ID_MP2, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_MPEG1Audio, 0x50},
    {AV_CODEC_ID_MP2, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_MPEG2_AUDIO, 0x50},
    {AV_CODEC_ID_MP3, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_MP3, 0x55},
    {AV_CODEC_ID_AC3, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_DOLBY_AC3, 0x2000},
    {AV_CODEC_ID_AC3, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_WAVE_AC3, 0x2000},
    {AV_CODEC_ID_DTS, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_DTS, 0x2001},
    {AV_CODEC_ID_PCM_DVD, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_DVD_LPCM_AUDIO, 0},
    {AV_CODEC_ID_AAC, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_AAC, 0xFF},
    {AV_CODEC_ID_WMAV1, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_WMAudioV1, 0x160},
    {AV_CODEC_ID_WMAV2, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_WMAudioV2, 0x161},
    {AV_CODEC_ID_FLAC, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_FLAC, 0xF1AC},
    // The sound FFmpeg puts into Matroska and WebM files by default.
    {AV_CODEC_ID_VORBIS, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_Vorbis, 0x674F},
    {AV_CODEC_ID_OPUS, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_Opus, 0x704F},
    {AV_CODEC_ID_COOK, AVMEDIA_TYPE_AUDIO, &MEDIASUBTYPE_COOK, 0x2004},
    {AV_CODEC_ID_DVD_SUBTITLE, AVMEDIA_TYPE_SUBTITLE, &MEDIASUBTYPE_DVD_SUBPICTURE, 0},
};

// Little-endian PCM of 8 to 32 bits is MEDIASUBTYPE_PCM with its bit depth in the wave format.
int PcmBits(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_PCM_U8:
        return 8;
    case AV_CODEC_ID_PCM_S16LE:
        return 16;
    case AV_CODEC_ID_PCM_S24LE:
        return 24;
    case AV_CODEC_ID_PCM_S32LE:
        return 32;
    default:
        // Zero doubles as "not one of these PCM codecs", and callers test the result as a
        // condition.
        return 0;
    }
}

// The inverse of PcmBits. Any other depth, such as 20, gives no codec, and ParametersFromMediaType
// then refuses the type.
AVCodecID PcmCodec(int bits) {
    switch (bits) {
    case 8:
        return AV_CODEC_ID_PCM_U8;
    case 16:
        return AV_CODEC_ID_PCM_S16LE;
    case 24:
        return AV_CODEC_ID_PCM_S24LE;
    case 32:
        return AV_CODEC_ID_PCM_S32LE;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Returns the first match, so the order of the table matters: MPEG-4 gives the MP4V entry, never
// XVID or DIVX. Null means the codec is beyond the table, which both conversion functions use to
// decide whether the bit depth is carried along.
const CodecEntry* EntryOfCodec(AVCodecID codec) {
    for (const CodecEntry& e : kCodecs)
        if (e.codec == codec)
            return &e;
    return nullptr;
}

GUID FourccSubtype(DWORD code) {
    // The standard pattern for subtypes made from a code: only the first field varies. Wave format
    // tag 0x55 gives 00000055-0000-0010-8000-00AA00389B71.
    return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// GUID has no ordering of its own, and std::map needs one. Comparing the raw bytes gives an order
// without meaning but a consistent one, in which two GUIDs are equivalent exactly when all their
// bytes match.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Every codec FFmpeg knows with its subtype, made once: the table's first, then the FOURCC or wave
// format tag FFmpeg writes into AVI for it where that names no other codec, else a private one.
// Raw video takes a private one too: the FOURCCs of raw pictures are the decoders' own outputs.
class Subtypes {
public:
    static const Subtypes& Get() {
        // Built by the first caller; the language makes other threads wait until it is complete.
        // Nothing changes the maps afterwards, so they are read without a lock.
        static const Subtypes subtypes;
        return subtypes;
    }
    GUID Of(AVCodecID codec) const {
        auto it = m_ofCodec.find(codec);
        return it == m_ofCodec.end() ? GUID_NULL : it->second;
    }
    AVCodecID CodecOf(const GUID& subtype) const {
        auto it = m_ofSubtype.find(subtype);
        return it == m_ofSubtype.end() ? AV_CODEC_ID_NONE : it->second;
    }

private:
    Subtypes() {
        // emplace leaves an existing key alone. Each spelling therefore leads to its codec, while
        // the codec leads back to its first spelling only: XVID is read as MPEG-4, but MPEG-4 is
        // written as MP4V.
        for (const CodecEntry& e : kCodecs) {
            m_ofSubtype.emplace(*e.subtype, e.codec);
            m_ofCodec.emplace(e.codec, *e.subtype);
        }
        // av_codec_get_tag takes a list of tag tables that ends with a null pointer.
        const AVCodecTag* const video[] = {avformat_get_riff_video_tags(), nullptr};
        const AVCodecTag* const audio[] = {avformat_get_riff_audio_tags(), nullptr};
        for (const AVCodecDescriptor* d = nullptr; (d = avcodec_descriptor_next(d));) {
            // Codecs of the table have their subtype already, and the PCM codecs of PcmBits share
            // MEDIASUBTYPE_PCM.
            if (m_ofCodec.count(d->id) || (d->type == AVMEDIA_TYPE_AUDIO && PcmBits(d->id)))
                continue;
            unsigned tag = 0;
            if (d->type == AVMEDIA_TYPE_VIDEO && d->id != AV_CODEC_ID_RAWVIDEO)
                tag = av_codec_get_tag(video, d->id);
            else if (d->type == AVMEDIA_TYPE_AUDIO)
                tag = av_codec_get_tag(audio, d->id);
            GUID subtype = tag ? FourccSubtype(tag) : GUID_NULL;
            // A subtype that is already taken would be refused by the second map, and the codec
            // could not be found again from it. MEDIASUBTYPE_PCM is ruled out as well, since
            // readers of that subtype go by the bit depth. With a private subtype the way back
            // stays unique.
            if (!tag || subtype == MEDIASUBTYPE_PCM || m_ofSubtype.count(subtype))
                subtype = PrivateCodecSubtype(d->id);
            m_ofSubtype.emplace(subtype, d->id);
            m_ofCodec.emplace(d->id, subtype);
        }
    }
    std::map<AVCodecID, GUID> m_ofCodec;
    std::map<GUID, AVCodecID, GuidLess> m_ofSubtype;
};

// Gives an empty media type a zeroed format block. An earlier block is not freed, so the type must
// not own one. The memory comes from CoTaskMemAlloc because that is how a media type's format
// block is released by convention. On failure cbFormat is left as it was.
bool AllocFormat(AM_MEDIA_TYPE* mt, size_t size) {
    mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!mt->pbFormat)
        return false;
    std::memset(mt->pbFormat, 0, size);
    mt->cbFormat = ULONG(size);
    return true;
}

// Replaces the extradata with a copy. The old block is freed first, so data must not point into
// it. With size 0 the parameters end up without extradata, which counts as success.
bool SetExtradata(AVCodecParameters* par, const BYTE* data, size_t size) {
    av_freep(&par->extradata);
    par->extradata_size = 0;
    if (!size)
        return true;
    // FFmpeg's bit readers may read past the end of the data, so it requires this zeroed padding.
    // It is not counted in extradata_size.
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return false;
    std::memcpy(par->extradata, data, size);
    par->extradata_size = int(size);
    return true;
}

} // namespace

// PCM is settled before the maps are asked, as they do not hold these codecs. GUID_NULL means that
// there is no subtype.
GUID SubtypeOfCodec(AVCodecID codec, AVMediaType kind) {
    if (kind == AVMEDIA_TYPE_AUDIO && PcmBits(codec))
        return MEDIASUBTYPE_PCM;
    return codec == AV_CODEC_ID_NONE ? GUID_NULL : Subtypes::Get().Of(codec);
}

// MEDIASUBTYPE_PCM gives AV_CODEC_ID_NONE here, because the subtype alone does not tell the depth;
// ParametersFromMediaType handles it before calling this.
AVCodecID CodecOfSubtype(const GUID& subtype) {
    return subtype == GUID_NULL ? AV_CODEC_ID_NONE : Subtypes::Get().CodecOf(subtype);
}

std::vector<GUID> DecodableSubtypes(AVMediaType kind) {
    // The codecs a decoder takes, from one pass over the decoders: asking for each codec's decoder
    // walks them all again, and there are hundreds of each (a few milliseconds at every start).
    std::unordered_set<int> decodable;
    void* at = nullptr;
    for (const AVCodec* c; (c = av_codec_iterate(&at));)
        if (av_codec_is_decoder(c))
            decodable.insert(c->id);
    std::vector<GUID> subtypes;
    // Keeps the first place of a subtype. The second loop comes past the table's codecs again and
    // offers their first spelling once more, which is dropped here.
    auto add = [&](const GUID& g) {
        if (std::find(subtypes.begin(), subtypes.end(), g) == subtypes.end())
            subtypes.push_back(g);
    };
    // The table's spellings first, in its order, then every other codec of the kind.
    for (const CodecEntry& e : kCodecs)
        if (e.kind == kind && decodable.contains(e.codec))
            add(*e.subtype);
    // Added once for all depths, without asking the decoders; the loop below skips the PCM codecs
    // for that reason.
    if (kind == AVMEDIA_TYPE_AUDIO)
        add(MEDIASUBTYPE_PCM);
    for (const AVCodecDescriptor* d = nullptr; (d = avcodec_descriptor_next(d));)
        if (d->type == kind && decodable.contains(d->id) && !(kind == AVMEDIA_TYPE_AUDIO && PcmBits(d->id)))
            add(SubtypeOfCodec(d->id, kind));
    return subtypes;
}

// Returns a pointer into the type's own format block, valid only as long as that block. The MPEG-1
// format starts with a VIDEOINFOHEADER and the MPEG-2 format with a VIDEOINFOHEADER2, so each pair
// shares a cast. A block too short for its header gives null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt) {
    if (!mt.pbFormat)
        return nullptr;
    if ((mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo) &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if ((mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2_VIDEO) &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

REFERENCE_TIME FrameDurationOf(const AM_MEDIA_TYPE& mt) {
    // Also checks the format type and the block's size, so whatever passes and is not of the first
    // pair below must hold a VIDEOINFOHEADER2.
    if (!BitmapHeaderOf(mt))
        return 0;
    if (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo)
        return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
    return reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->AvgTimePerFrame;
}

// Turns a rounded duration back into the exact rate it came from. 333333 gives 30.00003, near
// enough to 30, so 30/1. 333667 gives 29.97, too far from 30, but 29.97 * 1.001 rounds to 30, so
// 30000/1001. 800000 matches neither and becomes 25/2 in the last line. Without a duration 25 is
// assumed.
AVRational FrameRateOfDuration(REFERENCE_TIME frame) {
    if (frame <= 0)
        return AVRational{25, 1};
    const double rate = 1e7 / double(frame);
    // A duration is a whole number of 100-ns units: 1/30 s is stored as 333333.
    const double close = 2.0 / double(frame);
    if (const double whole = std::round(rate); whole >= 1 && std::abs(rate - whole) <= close * rate)
        return AVRational{int(whole), 1};
    if (const double ntsc = std::round(rate * 1.001); ntsc >= 1 && std::abs(rate - ntsc / 1.001) <= close * rate)
        return AVRational{int(ntsc) * 1000, 1001};
    return av_d2q(rate, 65535);
}

const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt) {
    // The size may fall 2 bytes short, because the older PCM format block ends before cbSize. A
    // caller must check cbFormat before it reads cbSize.
    if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX) - 2)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// Overwrites the media type without freeing it, so it must own nothing on entry. On success the
// caller owns the format block, if there is one. On failure no block is left allocated, though
// other fields may already be set.
bool MediaTypeFromParameters(const AVCodecParameters* par, AVRational frameRate, AM_MEDIA_TYPE* mt) {
    *mt = AM_MEDIA_TYPE{};
    GUID subtype = SubtypeOfCodec(par->codec_id, par->codec_type);
    // A video stream that FFmpeg has no codec for can still be described by the FOURCC of its
    // container.
    if (subtype == GUID_NULL && par->codec_id == AV_CODEC_ID_NONE && par->codec_type == AVMEDIA_TYPE_VIDEO &&
        par->codec_tag)
        subtype = FourccSubtype(par->codec_tag);
    if (subtype == GUID_NULL)
        return false;
    mt->subtype = subtype;
    const CodecEntry* e = EntryOfCodec(par->codec_id);
    // A subtype of a FOURCC or wave format tag has it in its first field.
    const bool tagged = subtype.Data2 == 0 && subtype.Data3 == 0x0010;
    size_t extra = par->extradata_size > 0 ? size_t(par->extradata_size) : 0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        mt->majortype = MEDIATYPE_Video;
        mt->bTemporalCompression = TRUE;
        VIDEOINFOHEADER vih{};
        vih.rcSource = RECT{0, 0, par->width, par->height};
        vih.rcTarget = vih.rcSource;
        vih.dwBitRate = DWORD(par->bit_rate);
        if (frameRate.num > 0 && frameRate.den > 0)
            vih.AvgTimePerFrame = av_rescale(10000000, frameRate.den, frameRate.num);
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = par->width;
        vih.bmiHeader.biHeight = par->height;
        vih.bmiHeader.biPlanes = 1;
        // Beyond the table the container's FOURCC and depth go along: raw pictures are read by them.
        vih.bmiHeader.biBitCount = WORD(!e && par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 24);
        // The table's tag wins even when it is 0. Otherwise the code comes from the subtype, and
        // for a private subtype, which holds none, from the container.
        vih.bmiHeader.biCompression = e ? e->tag : tagged ? subtype.Data1 : par->codec_tag;
        vih.bmiHeader.biSizeImage = DWORD(par->width) * DWORD(par->height) * 3;
        size_t header = sizeof(VIDEOINFOHEADER);
        if (subtype == MEDIASUBTYPE_MPEG1Payload) {
            mt->formattype = FORMAT_MPEGVideo;
            // The MPEG structures end in a placeholder array for the sequence header. The
            // extradata starts at that array, so its offset is the header size, not sizeof, which
            // would leave a gap.
            header = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
        } else if (subtype == MEDIASUBTYPE_MPEG2_VIDEO) {
            mt->formattype = FORMAT_MPEG2_VIDEO;
            header = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
        } else {
            mt->formattype = FORMAT_VideoInfo;
        }
        if (!AllocFormat(mt, header + extra))
            return false;
        if (mt->formattype == FORMAT_MPEG2_VIDEO) {
            // The two headers differ after the frame duration, so the fields are carried over one
            // by one.
            VIDEOINFOHEADER2 v2{};
            v2.rcSource = vih.rcSource;
            v2.rcTarget = vih.rcTarget;
            v2.dwBitRate = vih.dwBitRate;
            v2.AvgTimePerFrame = vih.AvgTimePerFrame;
            AVRational sar = par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
            // The shape of the whole picture, not of a pixel: 720x576 with 16:15 pixels gives
            // 11520:8640, which is 4:3. The fraction is not reduced.
            v2.dwPictAspectRatioX = DWORD(par->width * sar.num);
            v2.dwPictAspectRatioY = DWORD(par->height * sar.den);
            v2.bmiHeader = vih.bmiHeader;
            std::memcpy(mt->pbFormat, &v2, sizeof v2);
            DWORD cb = DWORD(extra);
            // Only the MPEG formats store the length of their extradata; in the plain video format
            // it is whatever follows the header.
            std::memcpy(mt->pbFormat + offsetof(MPEG2VIDEOINFO, cbSequenceHeader), &cb, 4);
        } else {
            std::memcpy(mt->pbFormat, &vih, sizeof vih);
            if (mt->formattype == FORMAT_MPEGVideo) {
                DWORD cb = DWORD(extra);
                std::memcpy(mt->pbFormat + offsetof(MPEG1VIDEOINFO, cbSequenceHeader), &cb, 4);
            }
        }
        if (extra)
            std::memcpy(mt->pbFormat + header, par->extradata, extra);
        return true;
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        mt->majortype = MEDIATYPE_Audio;
        mt->formattype = FORMAT_WaveFormatEx;
        int pcmBits = PcmBits(par->codec_id);
        WAVEFORMATEX wfx{};
        // PCM comes first because it has no entry in the table. A private subtype holds no wave
        // format tag, so the field becomes 0 and only the subtype identifies the codec.
        wfx.wFormatTag = WORD(pcmBits                             ? WAVE_FORMAT_PCM
                              : e                                 ? e->tag
                              : tagged && subtype.Data1 <= 0xFFFF ? subtype.Data1
                                                                  : 0);
        wfx.nChannels = WORD(par->ch_layout.nb_channels);
        wfx.nSamplesPerSec = DWORD(par->sample_rate);
        wfx.wBitsPerSample = WORD(pcmBits ? pcmBits : par->bits_per_coded_sample);
        // For PCM the sizes are computed rather than taken from the stream: 16-bit stereo has
        // blocks of 2 * 16 / 8 = 4 bytes, at 48000 Hz 192000 bytes per second.
        wfx.nBlockAlign = WORD(pcmBits ? wfx.nChannels * pcmBits / 8 : par->block_align);
        wfx.nAvgBytesPerSec = pcmBits ? wfx.nSamplesPerSec * wfx.nBlockAlign : DWORD(par->bit_rate / 8);
        wfx.cbSize = WORD(extra);
        if (pcmBits) {
            mt->bFixedSizeSamples = TRUE;
            mt->lSampleSize = wfx.nBlockAlign;
        }
        if (!AllocFormat(mt, sizeof wfx + extra))
            return false;
        std::memcpy(mt->pbFormat, &wfx, sizeof wfx);
        if (extra)
            std::memcpy(mt->pbFormat + sizeof wfx, par->extradata, extra);
        return true;
    }
    // Subtitles travel as video without a format block, so ParametersFromMediaType does not accept
    // the type made here.
    if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        mt->majortype = MEDIATYPE_Video;
        mt->formattype = FORMAT_None;
        return true;
    }
    return false;
}

// Fills parameters that the caller has allocated. After false they must not be used, as some
// fields may already be set.
bool ParametersFromMediaType(const AM_MEDIA_TYPE& mt, AVCodecParameters* par) {
    if (mt.majortype == MEDIATYPE_Video) {
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
        AVCodecID codec = CodecOfSubtype(mt.subtype);
        if (!bih || codec == AV_CODEC_ID_NONE || bih->biWidth <= 0 || bih->biHeight == 0)
            return false;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = codec;
        par->width = bih->biWidth;
        // A negative height marks a top-down bitmap; FFmpeg wants the plain number of lines.
        par->height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
        par->codec_tag = bih->biCompression;
        // For the table's codecs MediaTypeFromParameters writes a fixed 24, which says nothing
        // about the stream, so the depth is read only where it was carried along.
        if (!EntryOfCodec(codec))
            par->bits_per_coded_sample = bih->biBitCount;
        size_t header = sizeof(VIDEOINFOHEADER);
        size_t extra = mt.cbFormat > header ? mt.cbFormat - header : 0;
        if (mt.formattype == FORMAT_MPEGVideo || mt.formattype == FORMAT_MPEG2_VIDEO) {
            bool one = mt.formattype == FORMAT_MPEGVideo;
            size_t countAt =
                one ? offsetof(MPEG1VIDEOINFO, cbSequenceHeader) : offsetof(MPEG2VIDEOINFO, cbSequenceHeader);
            header = one ? offsetof(MPEG1VIDEOINFO, bSequenceHeader) : offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
            // Without this check the subtraction below would wrap around to a huge size for a
            // short block.
            if (mt.cbFormat < header)
                return false;
            DWORD cb = 0;
            std::memcpy(&cb, mt.pbFormat + countAt, 4);
            // The stored length is capped by what the block holds: a count of 100 with 40 bytes
            // behind the header gives 40.
            extra = std::min<size_t>(cb, mt.cbFormat - header);
        } else if (mt.formattype == FORMAT_VideoInfo2) {
            header = sizeof(VIDEOINFOHEADER2);
            extra = mt.cbFormat > header ? mt.cbFormat - header : 0;
        }
        return SetExtradata(par, mt.pbFormat + header, extra);
    }
    if (mt.majortype == MEDIATYPE_Audio) {
        const WAVEFORMATEX* wfx = WaveFormatOf(mt);
        if (!wfx || wfx->nChannels == 0 || wfx->nSamplesPerSec == 0)
            return false;
        // Wave format tag 1 counts as PCM under other subtypes too, except DVD LPCM, which has a
        // codec of its own in the table.
        AVCodecID codec = mt.subtype == MEDIASUBTYPE_PCM ||
                                  (wfx->wFormatTag == WAVE_FORMAT_PCM && mt.subtype != MEDIASUBTYPE_DVD_LPCM_AUDIO)
                              ? PcmCodec(wfx->wBitsPerSample)
                              : CodecOfSubtype(mt.subtype);
        if (codec == AV_CODEC_ID_NONE)
            return false;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = codec;
        par->sample_rate = int(wfx->nSamplesPerSec);
        // A channel layout can own memory, so the old one is released before the default for the
        // channel count replaces it.
        av_channel_layout_uninit(&par->ch_layout);
        av_channel_layout_default(&par->ch_layout, wfx->nChannels);
        par->bits_per_coded_sample = wfx->wBitsPerSample;
        par->block_align = wfx->nBlockAlign;
        par->bit_rate = int64_t(wfx->nAvgBytesPerSec) * 8;
        // A block without cbSize has no extradata. The size is then 0 and SetExtradata returns
        // before it reads from the pointer past the block.
        size_t extra =
            mt.cbFormat >= sizeof(WAVEFORMATEX) ? std::min<size_t>(wfx->cbSize, mt.cbFormat - sizeof(WAVEFORMATEX)) : 0;
        return SetExtradata(par, mt.pbFormat + sizeof(WAVEFORMATEX), extra);
    }
    return false;
}

} // namespace tlx::dshow

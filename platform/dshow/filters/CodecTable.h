// One table between FFmpeg's codecs and the media layer's subtypes, used both ways: a splitter
// describes a stream by it, a decoder finds its codec by it. Every codec FFmpeg knows has a
// subtype: the table's public one, else the FOURCC or wave format tag FFmpeg writes into AVI for
// it, else a private one made from its codec id (CodecSubtype.h). Format blocks carry the codec's
// extra data after the header (VIDEOINFOHEADER, MPEG1VIDEOINFO, MPEG2VIDEOINFO, WAVEFORMATEX).
#pragma once

#include "platform/dshow/MediaType.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <vector>

namespace tlx::dshow {

// The subtype of a codec; GUID_NULL for no codec.
GUID SubtypeOfCodec(AVCodecID codec, AVMediaType kind);
// The codec of a subtype; AV_CODEC_ID_NONE when none.
AVCodecID CodecOfSubtype(const GUID& subtype);
// The subtypes of every codec of a kind that FFmpeg on this machine decodes, each spelling once:
// the table's first, in its order.
std::vector<GUID> DecodableSubtypes(AVMediaType kind);

// The media type describing a stream's parameters; false when it names no codec. Video of a codec
// FFmpeg does not know is described by its FOURCC (no decoder takes it).
bool MediaTypeFromParameters(const AVCodecParameters* par, AVRational frameRate, AM_MEDIA_TYPE* mt);
// The decoding parameters a media type describes (codec, size or rate and channels, extra
// data); false when the type names no known codec or its format block is cut short.
bool ParametersFromMediaType(const AM_MEDIA_TYPE& mt, AVCodecParameters* par);

// Reading a format block: the video header wherever the format type keeps it, else null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& mt);
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt);
REFERENCE_TIME FrameDurationOf(const AM_MEDIA_TYPE& mt);
// The frame rate a frame duration in 100-ns units was rounded from: a whole rate or an NTSC one
// (30000/1001...) when it lies that close, else the nearest fraction encoders take (both terms at
// most 65535; MPEG-4 refuses a larger time base). 25 when the duration is not positive.
AVRational FrameRateOfDuration(REFERENCE_TIME frame);

// A timestamp in `base` units as 100-ns units.
inline REFERENCE_TIME ToReferenceTime(int64_t ts, AVRational base) {
    return av_rescale_q(ts, base, AVRational{1, 10000000});
}

} // namespace tlx::dshow

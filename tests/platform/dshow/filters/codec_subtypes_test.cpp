// Every codec FFmpeg knows has a media type: the public FOURCC or wave format tag where one
// exists, else a private subtype made from its codec id, the same both ways; the decoders are
// registered for, and take, every video and sound codec FFmpeg on this machine decodes, and keep
// their merit below the program's own decoders.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/CodecSubtype.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace tlx::dshow;
using fake::PinOf;
using media::MediaGraphTest;

namespace {

GUID Fourcc(const char (&text)[5]) {
    return GUID{DWORD(BYTE(text[0])) | DWORD(BYTE(text[1])) << 8 | DWORD(BYTE(text[2])) << 16 |
                    DWORD(BYTE(text[3])) << 24,
                0x0000,
                0x0010,
                {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

GUID WaveTag(DWORD tag) {
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

bool Decodes(AVCodecID codec) {
    return avcodec_find_decoder(codec) != nullptr;
}

// The media type a splitter gives a stream of the codec (a small picture, or stereo at 48 kHz).
bool TypeOfStream(AVCodecID codec, AVMediaType kind, AM_MEDIA_TYPE* mt) {
    AVCodecParameters* par = avcodec_parameters_alloc();
    par->codec_type = kind;
    par->codec_id = codec;
    par->width = 64;
    par->height = 48;
    par->sample_rate = 48000;
    av_channel_layout_default(&par->ch_layout, 2);
    par->bits_per_coded_sample = kind == AVMEDIA_TYPE_AUDIO ? 16 : 0;
    par->block_align = 4;
    const bool made = MediaTypeFromParameters(par, AVRational{25, 1}, mt);
    avcodec_parameters_free(&par);
    return made;
}

} // namespace

TEST(CodecSubtypes, EveryCodecHasOneSubtypeBothWays) {
    std::map<GUID, AVCodecID, bool (*)(const GUID&, const GUID&)> seen(
        [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; });
    int codecs = 0;
    for (const AVCodecDescriptor* d = nullptr; (d = avcodec_descriptor_next(d));) {
        if (d->type != AVMEDIA_TYPE_VIDEO && d->type != AVMEDIA_TYPE_AUDIO)
            continue;
        SCOPED_TRACE(d->name);
        const GUID subtype = SubtypeOfCodec(d->id, d->type);
        ASSERT_NE(subtype, GUID_NULL);
        if (subtype == MEDIASUBTYPE_PCM)
            continue; // little-endian PCM: the depth in the wave format names the codec
        ++codecs;
        EXPECT_EQ(CodecOfSubtype(subtype), d->id);
        const auto [at, added] = seen.emplace(subtype, d->id);
        EXPECT_TRUE(added || at->second == d->id) << "shared with " << avcodec_get_name(at->second);
    }
    EXPECT_GT(codecs, 300);

    const struct {
        AVCodecID codec;
        AVMediaType kind;
        GUID subtype;
        const char* name; // as a user reads it
    } forms[] = {
        {AV_CODEC_ID_H264, AVMEDIA_TYPE_VIDEO, MEDIASUBTYPE_H264, "H264"},
        {AV_CODEC_ID_VP9, AVMEDIA_TYPE_VIDEO, Fourcc("VP90"), "VP90"},
        {AV_CODEC_ID_AV1, AVMEDIA_TYPE_VIDEO, Fourcc("AV01"), "AV01"},
        {AV_CODEC_ID_HEVC, AVMEDIA_TYPE_VIDEO, PrivateCodecSubtype(AV_CODEC_ID_HEVC), "hevc"},
        {AV_CODEC_ID_PRORES, AVMEDIA_TYPE_VIDEO, PrivateCodecSubtype(AV_CODEC_ID_PRORES), "prores"},
        // Raw pictures' FOURCCs are the decoders' outputs: raw video is private.
        {AV_CODEC_ID_RAWVIDEO, AVMEDIA_TYPE_VIDEO, PrivateCodecSubtype(AV_CODEC_ID_RAWVIDEO), "rawvideo"},
        {AV_CODEC_ID_OPUS, AVMEDIA_TYPE_AUDIO, MEDIASUBTYPE_Opus, ""},
        {AV_CODEC_ID_PCM_F32LE, AVMEDIA_TYPE_AUDIO, WaveTag(3), ""},
        {AV_CODEC_ID_PCM_F64LE, AVMEDIA_TYPE_AUDIO, PrivateCodecSubtype(AV_CODEC_ID_PCM_F64LE), "pcm_f64le"},
        {AV_CODEC_ID_PCM_S24BE, AVMEDIA_TYPE_AUDIO, PrivateCodecSubtype(AV_CODEC_ID_PCM_S24BE), "pcm_s24be"},
        {AV_CODEC_ID_PCM_S24LE, AVMEDIA_TYPE_AUDIO, MEDIASUBTYPE_PCM, ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(avcodec_get_name(f.codec));
        EXPECT_EQ(SubtypeOfCodec(f.codec, f.kind), f.subtype);
        EXPECT_EQ(CodecNameOfSubtype(f.subtype), f.name);
    }
    EXPECT_EQ(CodecOfSubtype(PrivateCodecSubtype(0x7FFFFFF0)), AV_CODEC_ID_NONE); // no such codec
    EXPECT_EQ(CodecNameOfSubtype(Fourcc("xyz1")), "xyz1");
    EXPECT_EQ(CodecNameOfSubtype(MEDIATYPE_Stream), "");
}

// A video of a FOURCC FFmpeg does not know still has a type (its FOURCC), which no decoder takes.
TEST(CodecSubtypes, UnknownVideoIsDescribedByItsFourcc) {
    AVCodecParameters* par = avcodec_parameters_alloc();
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_NONE;
    par->codec_tag = Fourcc("xyz1").Data1;
    par->width = 96;
    par->height = 64;
    AM_MEDIA_TYPE mt{};
    ASSERT_TRUE(MediaTypeFromParameters(par, AVRational{10, 1}, &mt));
    EXPECT_EQ(mt.subtype, Fourcc("xyz1"));
    EXPECT_EQ(BitmapHeaderOf(mt)->biCompression, Fourcc("xyz1").Data1);
    AVCodecParameters* back = avcodec_parameters_alloc();
    EXPECT_FALSE(ParametersFromMediaType(mt, back));
    avcodec_parameters_free(&back);
    FreeMediaType(mt);
    par->codec_tag = 0; // nothing to name it by
    EXPECT_FALSE(MediaTypeFromParameters(par, AVRational{10, 1}, &mt));
    avcodec_parameters_free(&par);
}

// The mapper offers the decoders for every codec FFmpeg decodes here, each decoder takes the
// stream types a splitter gives them, and the program's MPEG-2 decoder stays ahead by merit.
TEST_F(MediaGraphTest, TheDecodersTakeEveryCodecFFmpegDecodes) {
    std::vector<GUID> videoTypes, audioTypes; // what the decoders' input pins are registered for
    DWORD decoderMerit = 0;
    for (const RegisteredFilter& f : ReadCategory(CLSID_LegacyAmFilterCategory)) {
        if (f.clsid != CLSID_VideoDecoder && f.clsid != CLSID_AudioDecoder)
            continue;
        decoderMerit = f.merit;
        for (const RegisteredPin& p : f.pins)
            if (!(p.flags & REG_PINFLAG_B_OUTPUT))
                for (const auto& [major, minor] : p.types)
                    (f.clsid == CLSID_VideoDecoder ? videoTypes : audioTypes).push_back(minor);
    }
    EXPECT_LT(decoderMerit, DWORD(MERIT_NORMAL));

    IGraphBuilder* graph = NewGraph();
    ComPtr<IBaseFilter> decoders[2] = {media::AddFilter(graph, CLSID_VideoDecoder, u"video"),
                                       media::AddFilter(graph, CLSID_AudioDecoder, u"audio")};
    IPin* inputs[2] = {PinOf(decoders[0].Get(), PINDIR_INPUT), PinOf(decoders[1].Get(), PINDIR_INPUT)};
    int video = 0, audio = 0;
    for (const AVCodecDescriptor* d = nullptr; (d = avcodec_descriptor_next(d));) {
        if ((d->type != AVMEDIA_TYPE_VIDEO && d->type != AVMEDIA_TYPE_AUDIO) || !Decodes(d->id))
            continue;
        SCOPED_TRACE(d->name);
        const bool isVideo = d->type == AVMEDIA_TYPE_VIDEO;
        (isVideo ? video : audio) += 1;
        AM_MEDIA_TYPE mt{};
        ASSERT_TRUE(TypeOfStream(d->id, d->type, &mt));
        const std::vector<GUID>& types = isVideo ? videoTypes : audioTypes;
        EXPECT_EQ(std::count(types.begin(), types.end(), mt.subtype), 1);
        EXPECT_EQ(inputs[isVideo ? 0 : 1]->QueryAccept(&mt), S_OK);
        FreeMediaType(mt);
    }
    for (IPin* in : inputs)
        in->Release();
    for (ComPtr<IBaseFilter>& d : decoders)
        d.Reset();
    graph->Release();
    // FFmpeg 5.1 decodes some 250 video and 190 sound codecs.
    EXPECT_GT(video, 200);
    EXPECT_GT(audio, 150);
}

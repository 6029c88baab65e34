// The MPEG encoders driven in a graph from raw video and PCM that FFmpeg made: the streams they
// write must be what the multiplexer takes for VCD, SVCD and DVD without buffer under-runs, and
// what ffprobe reads back at the size, rate, aspect and bit rate the parameter record asked for.
#include "tests/mpeg/BuildMultiplexer.h"
#include "MakerTestSupport.h"

#include "foundation/xLogger.h"
#include "mpeg/MplexDriver.h"
#include "foundation/LogReceiver.h"
#include "platform/com/ComApi.h"
#include "maker/filters/MakerInterfaces.h"
#include "maker/filters/VideoEncoderSettings.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>

namespace makertest {
namespace {

using maker::filters::SetRecordField;

constexpr REFERENCE_TIME kPal = 400000;
constexpr int kSeconds = 3;

struct VideoSource {
    const char* pixfmt; // FFmpeg's name of the raw layout
    const char* filter; // extra FFmpeg filter (plane order, row order)
    GUID subtype;
    int bits;
    bool bottomUp;
};

// One conversion target: the record's values and what ffprobe must read back.
struct Target {
    const char* name;
    VideoSource source;
    int version, profile, bitrate, vbr, fps1000, width, height, flags, interlaced, tff;
    int muxFormat, audioRate;
    const char* codec;
    const char* rate;
    const char* aspect;
    const char* fieldOrder;
    int frames; // for 3 s of 25 frames/s input
};

class Encoders : public MakerGraphTest {
protected:
    // 3 s of a moving test picture as raw frames, 320x240 at 25 frames/s, and 3 s of stereo PCM.
    std::string MakeVideo(const VideoSource& s) {
        std::string path = Scratch(std::string("video.") + s.pixfmt + ".raw");
        std::string vf = std::string("testsrc2=size=320x240:rate=25") + (s.filter[0] ? "," : "") + s.filter;
        Make({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", vf, "-t", std::to_string(kSeconds), "-f", "rawvideo",
              "-pix_fmt", s.pixfmt, path});
        return path;
    }
    std::string MakeAudio(int rate, int channels) {
        std::string path = Scratch("audio" + std::to_string(rate) + "_" + std::to_string(channels) + ".raw");
        Make({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=" + std::to_string(rate), "-t", std::to_string(kSeconds), "-ac",
              std::to_string(channels), "-f", "s16le", path});
        return path;
    }

    // Encodes video (and audio, when given) through the encoders into elementary-stream files.
    // `decoded`: the video reaches the encoder as the media layer's decoder's frames (raw pictures
    // decoded), not in samples' buffers.
    void Encode(const VideoSource& vs, const uint8_t* record, const std::string& videoOut,
                const std::string& audioOut = "", int audioRate = 44100, int sourceRate = 44100, int channels = 2,
                bool decoded = false) {
        IGraphBuilder* graph = NewGraph();
        auto* source = new RawSource();
        AM_MEDIA_TYPE vt = RawVideoType(vs.subtype, 320, 240, vs.bits, kPal, vs.bottomUp);
        if (decoded) {
            vt.subtype = tlx::dshow::SubtypeOfCodec(AV_CODEC_ID_RAWVIDEO, AVMEDIA_TYPE_VIDEO);
            reinterpret_cast<VIDEOINFOHEADER*>(vt.pbFormat)->bmiHeader.biCompression = MKTAG('I', '4', '2', '0');
        }
        source->AddStream(vt, MakeVideo(vs), long(vt.lSampleSize), kPal);
        FreeType(vt);
        if (!audioOut.empty()) {
            AM_MEDIA_TYPE at = PcmType(sourceRate, channels);
            source->AddStream(at, MakeAudio(sourceRate, channels), sourceRate / 10 * 2 * channels, 1000000);
            FreeType(at);
        }
        ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);

        IBaseFilter* encoder = Create(CLSID_MakerMpegVideoEncoder);
        IBaseFilter* writer = Create(CLSID_MakerEsFileWriter);
        ASSERT_EQ(graph->AddFilter(encoder, u"Quorvane MPEG Encoder"), S_OK);
        ASSERT_EQ(graph->AddFilter(writer, u"Quorvane MPEG-Video File"), S_OK);
        tlx::com::ComPtr<IBaseFilter> enc(encoder);
        enc.As<maker::filters::IMpegVideoEncoderConfig>(IID_IMpegVideoEncoderConfig)->SetParameters(record);
        tlx::com::ComPtr<IBaseFilter>(writer)
            .As<IFileSinkFilter>(IID_IFileSinkFilter)
            ->SetFileName(tlx::com::ToOle(videoOut).c_str(), nullptr);
        IBaseFilter* decoder = nullptr;
        if (decoded) {
            decoder = static_cast<IBaseFilter*>(tlx::dshow::CreateVideoDecoder());
            ASSERT_EQ(graph->AddFilter(decoder, u"Video Decoder"), S_OK);
            EXPECT_EQ(Link(graph, source, decoder), S_OK);
            EXPECT_EQ(Link(graph, decoder, encoder), S_OK);
        } else {
            EXPECT_EQ(Link(graph, source, encoder), S_OK);
        }
        EXPECT_EQ(Link(graph, encoder, writer), S_OK);

        IBaseFilter *audioEncoder = nullptr, *audioWriter = nullptr;
        if (!audioOut.empty()) {
            audioEncoder = Create(CLSID_MakerMpegAudioEncoder);
            audioWriter = Create(CLSID_MakerEsFileWriter);
            ASSERT_EQ(graph->AddFilter(audioEncoder, u"Quorvane MPEG Audio Encoder"), S_OK);
            ASSERT_EQ(graph->AddFilter(audioWriter, u"Quorvane MPEG-Audio File"), S_OK);
            auto config = tlx::com::ComPtr<IBaseFilter>(audioEncoder)
                              .As<maker::filters::IMpegAudioEncoderConfig>(IID_IMpegAudioEncoderConfig);
            EXPECT_EQ(config->SetOutputSampleRate(audioRate), S_OK);
            tlx::com::ComPtr<IBaseFilter>(audioWriter)
                .As<IFileSinkFilter>(IID_IFileSinkFilter)
                ->SetFileName(tlx::com::ToOle(audioOut).c_str(), nullptr);
            EXPECT_EQ(Link(graph, source, audioEncoder, 1), S_OK);
            EXPECT_EQ(Link(graph, audioEncoder, audioWriter), S_OK);
        }
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), encoder, writer, audioEncoder, audioWriter, decoder})
            if (f)
                f->Release();
        graph->Release();
    }
};

const VideoSource kI420{"yuv420p", "", MEDIASUBTYPE_IYUV, 12, false};
const VideoSource kYv12{"yuv420p", "shuffleplanes=0:2:1", MEDIASUBTYPE_YV12, 12, false};
const VideoSource kYuy2{"yuyv422", "", MEDIASUBTYPE_YUY2, 16, false};
const VideoSource kUyvy{"uyvy422", "", MEDIASUBTYPE_UYVY, 16, false};
const VideoSource kRgb24Up{"bgr24", "vflip", MEDIASUBTYPE_RGB24, 24, true};
const VideoSource kRgb32{"bgra", "", MEDIASUBTYPE_RGB32, 32, false};

const Target kTargets[] = {
    {"vcd", kI420, 1, 1, 1150000, 0, 25000, 352, 288, 1, 0, 0, mpdx::MuxFormatVcd, 44100, "mpeg1video", "25/1", "4:3",
     "", 75},
    {"svcd_wide", kYuy2, 2, 2, 2500000, 1, 25000, 480, 576, 0x1001, 1, 1, mpdx::MuxFormatSvcd, 44100, "mpeg2video",
     "25/1", "16:9", "tt", 75},
    {"dvd", kRgb24Up, 2, 0, 6000000, 1, 25000, 720, 576, 1, 1, 0, mpdx::MuxFormatDvd, 48000, "mpeg2video", "25/1",
     "4:3", "bb", 75},
    {"dvd_ntsc", kUyvy, 2, 0, 8000000, 1, 29970, 704, 480, 0x1001, 0, 0, mpdx::MuxFormatDvd, 48000, "mpeg2video",
     "30000/1001", "16:9", "progressive", 90},
    {"dvd_yv12", kYv12, 2, 0, 5000000, 1, 25000, 720, 576, 1, 0, 0, mpdx::MuxFormatDvd, 48000, "mpeg2video", "25/1",
     "4:3", "progressive", 75},
    {"vcd_rgb32", kRgb32, 1, 1, 1150000, 0, 25000, 352, 288, 1, 0, 0, mpdx::MuxFormatVcd, 44100, "mpeg1video", "25/1",
     "4:3", "", 75},
};

// The average size in bytes of the pictures of each type ("I", "P", "B") of a video stream.
std::map<std::string, double> AveragePictureBytes(const std::string& video) {
    std::istringstream lines(Probe(video, "frame=pkt_size,pict_type"));
    std::map<std::string, std::pair<double, int>> sums;
    double size = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "I" || line == "P" || line == "B") {
            sums[line].first += size;
            sums[line].second += 1;
        } else if (!line.empty()) {
            size = std::stod(line);
        }
    }
    std::map<std::string, double> average = {{"I", 0}, {"P", 0}, {"B", 0}};
    for (const auto& [type, sum] : sums)
        average[type] = sum.first / sum.second;
    return average;
}

void FillRecord(uint8_t* record, const Target& t) {
    maker::filters::DefaultVideoRecord(record);
    SetRecordField(record, 4, t.version);
    SetRecordField(record, 8, t.profile);
    SetRecordField(record, 12, t.bitrate);
    SetRecordField(record, 52, t.vbr);
    SetRecordField(record, 68, t.fps1000);
    SetRecordField(record, 72, t.width);
    SetRecordField(record, 76, t.height);
    SetRecordField(record, 80, t.flags);
    SetRecordField(record, 84, t.fps1000 == 29970);
    SetRecordField(record, 92, t.interlaced);
    SetRecordField(record, 96, t.tff);
    SetRecordField(record, 204, 1);
}

TEST_F(Encoders, TargetsAreMultiplexedWithoutUnderrunAndReadBackAsAsked) {
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        uint8_t record[maker::filters::kVideoRecordSize];
        FillRecord(record, t);
        const std::string video = Scratch(std::string(t.name) + ".mpv"), audio = Scratch(std::string(t.name) + ".mpa");
        Encode(t.source, record, video, audio, t.audioRate);

        // The elementary stream: size, rate, aspect, field order, frames and the closing end code.
        EXPECT_EQ(Probe(video, "stream=codec_name"), t.codec);
        EXPECT_EQ(Probe(video, "stream=width"), std::to_string(t.width));
        EXPECT_EQ(Probe(video, "stream=height"), std::to_string(t.height));
        EXPECT_EQ(Probe(video, "stream=r_frame_rate"), t.rate);
        // MPEG-1 codes a pixel shape from a table: its display aspect is near, not at, the ratio.
        const std::string aspect = Probe(video, "stream=display_aspect_ratio");
        const size_t colon = aspect.find(':');
        ASSERT_NE(colon, std::string::npos);
        EXPECT_NEAR(std::stod(aspect) / std::stod(aspect.substr(colon + 1)),
                    std::stod(t.aspect) / std::stod(std::string(t.aspect).substr(std::string(t.aspect).find(':') + 1)),
                    0.01);
        if (*t.fieldOrder) {
            EXPECT_EQ(Probe(video, "stream=field_order"), t.fieldOrder);
        }
        EXPECT_EQ(Probe(video, "stream=nb_read_frames", true), std::to_string(t.frames));
        const std::vector<uint8_t> bytes = ReadFile(video);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));
        // The average rate keeps to the record's; a constant rate reaches it.
        const double seconds = double(kSeconds), bitsPerSecond = double(bytes.size()) * 8 / seconds;
        EXPECT_LT(bitsPerSecond, t.bitrate * 1.1);
        if (!t.vbr) {
            EXPECT_GT(bitsPerSecond, t.bitrate * 0.85);
        }
        // A constant rate still gives intra pictures more than predicted ones, and those more than
        // bidirectional ones.
        if (!t.vbr) {
            const std::map<std::string, double> average = AveragePictureBytes(video);
            EXPECT_GT(average.at("I"), average.at("P"));
            EXPECT_GT(average.at("P"), average.at("B") * 1.2);
        }

        // The audio: layer II at the set rate, as long as the source.
        EXPECT_EQ(Probe(audio, "stream=codec_name"), "mp2");
        EXPECT_EQ(Probe(audio, "stream=sample_rate"), std::to_string(t.audioRate));
        EXPECT_EQ(Probe(audio, "stream=channels"), "2");

        // The multiplexer takes both for the format, with no under-run reported.
        xLogger log;
        std::optional<ScopedLogReceiver> receiver(std::in_place, log);
        const std::string program = Scratch(std::string(t.name) + ".mpg");
        EXPECT_EQ(
            BuildMultiplexer().muxFiles(program.c_str(), video.c_str(), audio.c_str(), t.muxFormat, 0, 0, 0, nullptr),
            mpdx::MuxCompleted);
        receiver.reset();
        for (POSITION pos = log.GetStartPosition(); pos;) {
            int key = 0;
            tlxLogEntry entry;
            log.GetNextAssoc(pos, key, entry);
            EXPECT_EQ(std::string(entry.text.GetString()).find("under-run"), std::string::npos)
                << entry.text.GetString();
        }
        EXPECT_EQ(Probe(program, "format=format_name"), "mpeg");
    }
}

// The quality flag lowers the quantiser floor: on an easy picture at a generous average, where the
// coder sits on that floor, the file grows; a higher average rate grows it as well.
TEST_F(Encoders, QualityAndBitRateOfTheRecordGrowTheFile) {
    uint8_t record[maker::filters::kVideoRecordSize];
    FillRecord(record, kTargets[2]);
    auto sizeWith = [&](int quality, int bitrate, const char* name) {
        SetRecordField(record, 40, quality);
        SetRecordField(record, 12, bitrate);
        Encode(kI420, record, Scratch(name));
        return std::filesystem::file_size(Scratch(name));
    };
    const auto plain = sizeWith(0, 8000000, "plain.mpv");
    EXPECT_GT(sizeWith(16, 8000000, "quality.mpv"), plain);
    EXPECT_GT(sizeWith(0, 3000000, "more.mpv"), sizeWith(0, 1500000, "less.mpv"));
}

// At the VCD rate a B-frame of grain (noise new in every picture) costs as much as a predicted
// picture and gets a coarser quantiser: grainy pictures are coded as predicted ones. A clean moving
// picture keeps its B-frames, and so do the other formats.
TEST_F(Encoders, VcdCodesGrainWithoutBFrames) {
    const VideoSource grainy{"yuv420p", "noise=alls=20:allf=t", MEDIASUBTYPE_IYUV, 12, false};
    for (const Target* t : {&kTargets[0], &kTargets[1]}) {
        uint8_t record[maker::filters::kVideoRecordSize];
        FillRecord(record, *t);
        for (const auto& [name, source, withB] :
             {std::tuple{"clean", kI420, true}, std::tuple{"grainy", grainy, false}}) {
            SCOPED_TRACE(std::string(t->name) + " " + name);
            const std::string video = Scratch(std::string(name) + ".mpv");
            Encode(source, record, video);
            std::istringstream types(Probe(video, "frame=pict_type"));
            int pictures = 0, b = 0;
            for (std::string line; std::getline(types, line);) {
                pictures += !line.empty();
                b += line == "B";
            }
            EXPECT_EQ(pictures, t->frames);
            if (withB || t->profile != 1)
                EXPECT_GT(b, pictures / 2);
            else
                EXPECT_EQ(b, 0);
        }
    }
}

// A decoder's frame handed to the encoder by reference is coded as the same picture in a sample's
// buffer is, whether it is scaled or taken as it is: nothing of the decoded frame (its picture
// type, its padded rows) reaches the stream.
TEST_F(Encoders, DecodedFramesAreCodedAsTheSamePicturesInBuffers) {
    uint8_t record[maker::filters::kVideoRecordSize];
    FillRecord(record, kTargets[4]);
    for (const auto& [width, height] : {std::pair{720, 576}, std::pair{320, 240}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SetRecordField(record, 72, width);
        SetRecordField(record, 76, height);
        const std::string buffered = Scratch("buffered.mpv"), decoded = Scratch("decoded.mpv");
        Encode(kI420, record, buffered);
        Encode(kI420, record, decoded, "", 44100, 44100, 2, true);
        const std::vector<uint8_t> expected = ReadFile(buffered);
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadFile(decoded) == expected);
    }
}

// Audio of another rate and of more or fewer than two channels: resampled to the set rate and
// mixed down or spread to the discs' two channels.
TEST_F(Encoders, AudioIsResampledAndMixedToStereo) {
    uint8_t record[maker::filters::kVideoRecordSize];
    FillRecord(record, kTargets[0]);
    for (const auto& [rate, channels] : {std::pair{22050, 6}, std::pair{8000, 1}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const std::string audio = Scratch("mixed" + std::to_string(channels) + ".mpa");
        Encode(kI420, record, Scratch("mixed" + std::to_string(channels) + ".mpv"), audio, 48000, rate, channels);
        EXPECT_EQ(Probe(audio, "stream=sample_rate"), "48000");
        EXPECT_EQ(Probe(audio, "stream=channels"), "2");
        const double duration = std::stod(Probe(audio, "format=duration"));
        EXPECT_NEAR(duration, kSeconds, 0.1);
    }
}

TEST_F(Encoders, VideoEncoderAnswersItsVendorVersionAndRecord) {
    IBaseFilter* encoder = Create(CLSID_MakerMpegVideoEncoder);
    LPWSTR vendor = nullptr;
    ASSERT_EQ(encoder->QueryVendorInfo(&vendor), S_OK);
    EXPECT_EQ(tlx::com::FromOle(vendor), "Quorvane MPEG Video Encoder 3.0");
    CoTaskMemFree(vendor);
    tlx::com::ComPtr<IBaseFilter> enc(encoder);
    int version = 0;
    enc.As<maker::filters::IMpegVideoEncoderVersion>(IID_IMpegVideoEncoderVersion)->GetVersion(&version);
    EXPECT_GE(version, 4503);
    uint8_t in[maker::filters::kVideoRecordSize], out[maker::filters::kVideoRecordSize];
    FillRecord(in, kTargets[1]);
    auto config = enc.As<maker::filters::IMpegVideoEncoderConfig>(IID_IMpegVideoEncoderConfig);
    EXPECT_EQ(config->SetParameters(in), S_OK);
    EXPECT_EQ(config->GetParameters(out), S_OK);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    int audioVersion = 0;
    IBaseFilter* audio = Create(CLSID_MakerMpegAudioEncoder);
    tlx::com::ComPtr<IBaseFilter>(audio)
        .As<maker::filters::IMpegAudioEncoderConfig>(IID_IMpegAudioEncoderConfig)
        ->GetVersion(&audioVersion);
    EXPECT_GT(audioVersion, 4001);
    audio->Release();
    encoder->Release();
}

// The encoder's input tells the decoder before it the size it scales the pictures to: the frame's
// picture area, between bars where the source's shape differs, across for a source turned a quarter.
TEST_F(Encoders, VideoEncoderInputSaysWhatSizeItScalesPicturesTo) {
    using R = maker::filters::VideoEncoderRecord;
    const struct {
        const char* name;
        int width, height, wide, aspectX, aspectY, rotation;
        LONG cx, cy;
    } cases[] = {
        {"frame filled", 720, 576, 0, 0, 0, 0, 720, 576},
        {"16:9 on 4:3 DVD", 720, 576, 0, 16, 9, 0, 720, 432},
        {"16:9 on VCD", 352, 288, 0, 16, 9, 0, 352, 216},
        {"16:9 on 16:9 DVD", 720, 576, R::kFlagWide, 16, 9, 0, 720, 576},
        {"upright 9:16 turned on 4:3 DVD", 720, 576, 0, 9, 16, 90, 576, 304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IBaseFilter* encoder = Create(CLSID_MakerMpegVideoEncoder);
        uint8_t record[maker::filters::kVideoRecordSize];
        FillRecord(record, kTargets[2]);
        SetRecordField(record, R::Width, c.width);
        SetRecordField(record, R::Height, c.height);
        SetRecordField(record, R::Flags, c.wide);
        SetRecordField(record, R::SourceAspectX, c.aspectX);
        SetRecordField(record, R::SourceAspectY, c.aspectY);
        SetRecordField(record, R::Rotation, c.rotation);
        ASSERT_EQ(tlx::com::ComPtr<IBaseFilter>(encoder)
                      .As<maker::filters::IMpegVideoEncoderConfig>(IID_IMpegVideoEncoderConfig)
                      ->SetParameters(record),
                  S_OK);
        IPin* in = PinOf(encoder, PINDIR_INPUT);
        auto* pin = dynamic_cast<tlx::dshow::CBaseInputPin*>(in);
        ASSERT_NE(pin, nullptr);
        const SIZE shown = pin->ScaledPictureSize();
        EXPECT_EQ(shown.cx, c.cx);
        EXPECT_EQ(shown.cy, c.cy);
        in->Release();
        encoder->Release();
    }
}

// A record no stream can be made from is refused, and the record in force stays.
TEST_F(Encoders, VideoEncoderRefusesARecordItCannotCodeBy) {
    IBaseFilter* encoder = Create(CLSID_MakerMpegVideoEncoder);
    auto config =
        tlx::com::ComPtr<IBaseFilter>(encoder).As<maker::filters::IMpegVideoEncoderConfig>(IID_IMpegVideoEncoderConfig);
    uint8_t good[maker::filters::kVideoRecordSize], out[maker::filters::kVideoRecordSize];
    FillRecord(good, kTargets[1]);
    ASSERT_EQ(config->SetParameters(good), S_OK);
    const struct {
        int offset;
        int32_t value;
    } bad[] = {{4, 3}, {4, 0}, {12, 0}, {12, -1}, {68, -25000}, {72, -720}, {76, 5000}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.offset);
        uint8_t record[maker::filters::kVideoRecordSize];
        std::memcpy(record, good, sizeof record);
        maker::filters::SetRecordField(record, b.offset, b.value);
        EXPECT_EQ(config->SetParameters(record), E_INVALIDARG);
        ASSERT_EQ(config->GetParameters(out), S_OK);
        EXPECT_EQ(std::memcmp(good, out, sizeof out), 0);
    }
    encoder->Release();
}

} // namespace
} // namespace makertest

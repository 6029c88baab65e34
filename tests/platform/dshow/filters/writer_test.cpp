// Files written through the graph: AVI by the compressors, the AVI Mux and the File Writer, WMV
// by the Windows Media writer; ffprobe reads them back.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Compressor.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace tlx::dshow;
using fake::PinOf;
using media::Link;
using media::MediaGraphTest;
using media::RunToEnd;

namespace {

// The source file's splitter, connected to its file source.
ComPtr<IBaseFilter> OpenSource(IGraphBuilder* graph, const std::string& file) {
    // AddSourceFilter hands back a reference of its own, which the Release at the end gives up
    // once the pin is linked; the graph holds its own reference to the filter.
    IBaseFilter* source = nullptr;
    std::u16string name = media::Ole(file);
    EXPECT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
    // The MPEG-2 splitter serves the MPEG-1 files too: the tests below open both kinds through
    // this function.
    ComPtr<IBaseFilter> splitter = media::AddFilter(graph, CLSID_MPEG2Splitter, u"splitter");
    // ASSERT_* returns from a void function and cannot be used in one that returns a filter, so a
    // failure here is recorded and the test goes on.
    EXPECT_EQ(Link(graph, source, 0, splitter.Get(), 0), S_OK);
    source->Release();
    return splitter;
}

// Gives ffprobe's output as bare CSV: p=0 drops the section names, so each stream is one line in
// the order of the file, such as "mjpeg\nmp2\n". Several entries on a line come separated by
// commas.
std::string Probe(const std::string& file, const char* entries) {
    return media::Run({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", file}).out;
}

// A file writer in the graph, writing to `file`.
ComPtr<IBaseFilter> FileWriterTo(IGraphBuilder* graph, const std::string& file) {
    ComPtr<IBaseFilter> writer = media::AddFilter(graph, CLSID_FileWriter, u"writer");
    std::u16string name = media::Ole(file);
    // The name is given before the caller links or runs anything; the local string must outlive
    // the call, as only its pointer is passed.
    EXPECT_EQ(writer.As<IFileSinkFilter>(IID_IFileSinkFilter)
                  ->SetFileName(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
              S_OK);
    return writer;
}

} // namespace

// Splits an MPEG-2 file, compresses both streams, and muxes them to disk. The audio bit rate is
// picked on the compressor's output pin before that pin is linked, so that the connection to the
// mux is made with the chosen format.
TEST_F(MediaGraphTest, AviMuxWritesCompressedStreamsThroughTheFileWriter) {
    std::string out = media::ScratchFolder() + "/written by mux.avi";
    IGraphBuilder* graph = NewGraph();
    {
        // The block ends the filters' ComPtrs before the graph itself is released, and the file is
        // probed only after both.
        ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg2")));
        // Entry 0 of each table is the codec the probe below expects: mjpeg for video, mp2 for
        // audio.
        ComPtr<IBaseFilter> video = media::AddFilter(graph, *VideoCompressors()[0].clsid, u"video compressor");
        ComPtr<IBaseFilter> audio = media::AddFilter(graph, *AudioCompressors()[0].clsid, u"audio compressor");
        ComPtr<IBaseFilter> mux = media::AddFilter(graph, CLSID_AviDest, u"AVI Mux");
        ComPtr<IBaseFilter> writer = FileWriterTo(graph, out);
        // Output 0 of the splitter is the video, output 1 the audio.
        ASSERT_EQ(Link(graph, splitter.Get(), 0, video.Get(), 0), S_OK);
        ASSERT_EQ(Link(graph, splitter.Get(), 1, audio.Get(), 0), S_OK);
        // The audio compressor's output offers its bit rates; 192 kbit/s is chosen.
        IPin* audioOut = PinOf(audio.Get(), PINDIR_OUTPUT);
        auto config = ComPtr<IPin>(audioOut).As<IAMStreamConfig>(IID_IAMStreamConfig);
        // The interface pointer holds its own reference to the pin, so the one from PinOf can go.
        audioOut->Release();
        ASSERT_TRUE(config);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        // GetStreamCaps fills the structure through a plain BYTE pointer, so the size it reports
        // has to be that of the structure passed below.
        EXPECT_EQ(size, int(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
        AM_MEDIA_TYPE* chosen = nullptr;
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            AUDIO_STREAM_CONFIG_CAPS caps{};
            ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
            EXPECT_EQ(caps.MaximumSampleFrequency, 48000u);
            // The format counts bytes: 192000 / 8 = 24000 per second. Each type from GetStreamCaps
            // is the caller's to free; the first match is kept, and `!chosen` sends a second match
            // to DeleteMediaType instead of overwriting the pointer and leaking the first.
            if (reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nAvgBytesPerSec == 192000 / 8 && !chosen)
                chosen = mt;
            else
                DeleteMediaType(mt);
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(config->SetFormat(chosen), S_OK);
        DeleteMediaType(chosen);
        // The mux's input order becomes the stream order in the file, video then audio, which the
        // probes below rely on.
        ASSERT_EQ(Link(graph, video.Get(), 0, mux.Get(), 0), S_OK);
        ASSERT_EQ(Link(graph, audio.Get(), 0, mux.Get(), 1), S_OK);
        ASSERT_EQ(Link(graph, mux.Get(), 0, writer.Get(), 0), S_OK);
        auto interleaving = mux.As<IConfigInterleaving>(IID_IConfigInterleaving);
        ASSERT_TRUE(interleaving && mux.As<IConfigAviMux>(IID_IConfigAviMux));
        EXPECT_EQ(interleaving->put_Mode(INTERLEAVE_FULL), S_OK);
        // 7 lies outside the enumeration's values and must be refused.
        EXPECT_EQ(interleaving->put_Mode(InterleavingMode(7)), E_INVALIDARG);
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
    }
    graph->Release();
    EXPECT_EQ(Probe(out, "stream=codec_name"), "mjpeg\nmp2\n");
    // The first line is the video's rate, which is not fixed; the text after its newline is the
    // audio's.
    EXPECT_EQ(Probe(out, "stream=bit_rate").substr(Probe(out, "stream=bit_rate").find('\n') + 1), "192000\n");
    // 50 frames in 2 s: the source runs at 25 frames a second.
    EXPECT_EQ(media::ProbeFrameCount(out, "v"), 50);
    EXPECT_NEAR(media::ProbeDuration(out), 2.0, 0.1);
}

// The writer takes the splitter's streams directly, encodes and writes them itself, so no
// compressor, mux or File Writer is in this graph.
TEST_F(MediaGraphTest, WindowsMediaWriterEncodesWmvAndWma) {
    std::string out = media::ScratchFolder() + "/written.by writer.wmv";
    IGraphBuilder* graph = NewGraph();
    {
        ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg2")));
        ComPtr<IBaseFilter> writer = media::AddFilter(graph, CLSID_WMAsfWriter, u"writer");
        std::u16string name = media::Ole(out);
        ASSERT_EQ(writer.As<IFileSinkFilter>(IID_IFileSinkFilter)
                      ->SetFileName(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
                  S_OK);
        // Audio goes to input 0 here, the reverse of the AVI tests, and so wmav2 comes first in
        // the probe.
        ASSERT_EQ(Link(graph, splitter.Get(), 1, writer.Get(), 0), S_OK); // audio
        ASSERT_EQ(Link(graph, splitter.Get(), 0, writer.Get(), 1), S_OK); // video
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
    }
    graph->Release();
    EXPECT_EQ(Probe(out, "stream=codec_name"), "wmav2\nwmv2\n");
    EXPECT_EQ(media::ProbeFrameCount(out, "v"), 50);
    EXPECT_NEAR(media::ProbeDuration(out), 2.0, 0.15);
}

TEST_F(MediaGraphTest, EveryCompressorFeedsTheAviMux) {
    const char* videoCodecs[] = {"mjpeg", "mpeg4", "wmv2"};
    const char* audioCodecs[] = {"mp2", "ac3", "wmav2", "mp3", "pcm_s16le"};
    // The names follow the tables' order, as the same index picks both. A compressor added to a
    // table fails here until its name is listed.
    ASSERT_EQ(VideoCompressors().size(), std::size(videoCodecs));
    ASSERT_EQ(AudioCompressors().size(), std::size(audioCodecs));
    // Every audio compressor, each beside a video compressor in turn.
    for (size_t i = 0; i < std::size(audioCodecs); ++i) {
        // Five audio codecs over three video ones: i = 3 pairs mp3 with mjpeg again, i = 4
        // pcm_s16le with mpeg4.
        const size_t v = i % std::size(videoCodecs);
        SCOPED_TRACE(std::string(videoCodecs[v]) + " " + audioCodecs[i]);
        std::string out = media::ScratchFolder() + "/pair " + std::to_string(i) + ".avi";
        IGraphBuilder* graph = NewGraph();
        {
            ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg1")));
            ComPtr<IBaseFilter> video = media::AddFilter(graph, *VideoCompressors()[v].clsid, u"video compressor");
            ComPtr<IBaseFilter> audio = media::AddFilter(graph, *AudioCompressors()[i].clsid, u"audio compressor");
            ComPtr<IBaseFilter> mux = media::AddFilter(graph, CLSID_AviDest, u"AVI Mux");
            ComPtr<IBaseFilter> writer = FileWriterTo(graph, out);
            ASSERT_EQ(Link(graph, splitter.Get(), 0, video.Get(), 0), S_OK);
            ASSERT_EQ(Link(graph, splitter.Get(), 1, audio.Get(), 0), S_OK);
            ASSERT_EQ(Link(graph, video.Get(), 0, mux.Get(), 0), S_OK);
            ASSERT_EQ(Link(graph, audio.Get(), 0, mux.Get(), 1), S_OK);
            ASSERT_EQ(Link(graph, mux.Get(), 0, writer.Get(), 0), S_OK);
            EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        }
        graph->Release();
        EXPECT_EQ(Probe(out, "stream=codec_name"), std::string(videoCodecs[v]) + "\n" + audioCodecs[i] + "\n");
        EXPECT_EQ(media::ProbeFrameCount(out, "v"), 50);
        // The sound's stream header states its length, in its own units (PCM's are samples): FFmpeg's
        // reader gives it as the stream's frame count, whatever the codec, and the units as its time base.
        const std::string header = media::Run({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                               "stream=nb_frames,time_base", "-of", "csv=p=0", out})
                                       .out;
        int num = 0, den = 0;
        long long length = 0;
        // ffprobe prints the time base first, whatever order was asked for. A length of "N/A"
        // leaves two fields read and fails with the header shown.
        ASSERT_EQ(std::sscanf(header.c_str(), "%d/%d,%lld", &num, &den, &length), 3) << header;
        // Length times unit gives seconds: 96000 units of 1/48000 would be 2.0.
        EXPECT_NEAR(double(length) * num / den, 2.0, 0.1) << header;
    }
}

// A frame duration is stored in whole 100-ns units, so NTSC and 30 fps sources arrive slightly off
// their rate; the encoders take the rate they were rounded from (MPEG-4 refuses a time base over
// 65535).
TEST(FrameRateOfDuration, GivesTheRateADurationWasRoundedFrom) {
    // Durations are 1e7 / rate, rounded: 30000/1001 gives 333666.67, stored as 333667. Zero and
    // negative durations fall back to 25/1. The last case has no rate (denominator 0) and is
    // checked by value alone.
    const struct {
        REFERENCE_TIME duration;
        AVRational rate;
    } cases[] = {{400000, {25, 1}},       {333333, {30, 1}},  {333667, {30000, 1001}},
                 {417083, {24000, 1001}}, {416667, {24, 1}},  {166833, {60000, 1001}},
                 {200000, {50, 1}},       {1000000, {10, 1}}, {0, {25, 1}},
                 {-5, {25, 1}},           {123457, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        const AVRational rate = FrameRateOfDuration(c.duration);
        EXPECT_LE(rate.num, 65535);
        EXPECT_LE(rate.den, 65535);
        // av_cmp_q compares values, so an unreduced fraction of the same rate passes too.
        if (c.rate.den)
            EXPECT_EQ(av_cmp_q(rate, c.rate), 0) << rate.num << "/" << rate.den;
        else // no known rate: the nearest fraction
            EXPECT_NEAR(av_q2d(rate), 1e7 / double(c.duration), 1e-3);
    }
}

// The AVI file's stream is declared at the rate itself, not at the 100-ns frame duration's inverse
// (10000000/166667 for 60 fps).
TEST_F(MediaGraphTest, TheMpeg4CompressorKeepsNtscThirtyAndSixtyFrameRates) {
    for (const char* rate : {"30000/1001", "30/1", "60/1"}) {
        SCOPED_TRACE(rate);
        std::string name = rate;
        // The slash would name a folder: "30000/1001" becomes "30000_1001".
        name[name.find('/')] = '_';
        const std::string source = media::ScratchFolder() + "/rate " + name + ".mpg";
        // One second of test pattern without sound, so the graph and the probe have a single
        // stream. -nostdin keeps ffmpeg from reading the test's input, and -y replaces a file left
        // by an earlier run.
        ASSERT_TRUE(media::Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                std::string("testsrc=size=320x240:duration=1:rate=") + rate, "-c:v", "mpeg1video", "-f",
                                "mpeg", source})
                        .ok);
        const std::string out = source + ".avi";
        IGraphBuilder* graph = NewGraph();
        {
            ComPtr<IBaseFilter> splitter = OpenSource(graph, source);
            // Entry 1 of the video table is mpeg4, the encoder with the 65535 limit.
            ComPtr<IBaseFilter> video = media::AddFilter(graph, *VideoCompressors()[1].clsid, u"video compressor");
            ComPtr<IBaseFilter> mux = media::AddFilter(graph, CLSID_AviDest, u"AVI Mux");
            ComPtr<IBaseFilter> writer = FileWriterTo(graph, out);
            ASSERT_EQ(Link(graph, splitter.Get(), 0, video.Get(), 0), S_OK);
            ASSERT_EQ(Link(graph, video.Get(), 0, mux.Get(), 0), S_OK);
            ASSERT_EQ(Link(graph, mux.Get(), 0, writer.Get(), 0), S_OK);
            EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        }
        graph->Release();
        // The comparison is of exact text, such as "mpeg4,60/1,60/1", so a rate that is merely
        // close fails.
        EXPECT_EQ(Probe(out, "stream=codec_name,r_frame_rate,avg_frame_rate"),
                  std::string("mpeg4,") + rate + "," + rate + "\n");
    }
}

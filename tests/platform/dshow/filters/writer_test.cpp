// Files written through the graph: AVI by the compressors, the AVI Mux and the File Writer, WMV
// by the Windows Media writer; ffprobe reads them back.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/Compressor.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <chrono>

using namespace tlx::dshow;
using fake::PinOf;
using media::Link;
using media::MediaGraphTest;
using media::RunToEnd;

namespace {

// The source file's splitter, connected to its file source.
ComPtr<IBaseFilter> OpenSource(IGraphBuilder* graph, const std::string& file) {
    IBaseFilter* source = nullptr;
    std::u16string name = media::Ole(file);
    EXPECT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
    ComPtr<IBaseFilter> splitter = media::AddFilter(graph, CLSID_MPEG2Splitter, u"splitter");
    EXPECT_EQ(Link(graph, source, 0, splitter.Get(), 0), S_OK);
    source->Release();
    return splitter;
}

std::string Probe(const std::string& file, const char* entries) {
    return media::Run({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", file}).out;
}

} // namespace

TEST_F(MediaGraphTest, AviMuxWritesCompressedStreamsThroughTheFileWriter) {
    std::string out = media::ScratchFolder() + "/written by mux.avi";
    IGraphBuilder* graph = NewGraph();
    {
        ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg2")));
        ComPtr<IBaseFilter> video = media::AddFilter(graph, *VideoCompressors()[0].clsid, u"video compressor");
        ComPtr<IBaseFilter> audio = media::AddFilter(graph, *AudioCompressors()[0].clsid, u"audio compressor");
        ComPtr<IBaseFilter> mux = media::AddFilter(graph, CLSID_AviDest, u"AVI Mux");
        ComPtr<IBaseFilter> writer = media::AddFilter(graph, CLSID_FileWriter, u"writer");
        std::u16string name = media::Ole(out);
        ASSERT_EQ(writer.As<IFileSinkFilter>(IID_IFileSinkFilter)->SetFileName(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
                  S_OK);
        ASSERT_EQ(Link(graph, splitter.Get(), 0, video.Get(), 0), S_OK);
        ASSERT_EQ(Link(graph, splitter.Get(), 1, audio.Get(), 0), S_OK);
        // The audio compressor's output offers its bit rates; 192 kbit/s is chosen.
        IPin* audioOut = PinOf(audio.Get(), PINDIR_OUTPUT);
        auto config = ComPtr<IPin>(audioOut).As<IAMStreamConfig>(IID_IAMStreamConfig);
        audioOut->Release();
        ASSERT_TRUE(config);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_EQ(size, int(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
        AM_MEDIA_TYPE* chosen = nullptr;
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            AUDIO_STREAM_CONFIG_CAPS caps{};
            ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK);
            EXPECT_EQ(caps.MaximumSampleFrequency, 48000u);
            if (reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nAvgBytesPerSec == 192000 / 8 && !chosen)
                chosen = mt;
            else
                DeleteMediaType(mt);
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(config->SetFormat(chosen), S_OK);
        DeleteMediaType(chosen);
        ASSERT_EQ(Link(graph, video.Get(), 0, mux.Get(), 0), S_OK);
        ASSERT_EQ(Link(graph, audio.Get(), 0, mux.Get(), 1), S_OK);
        ASSERT_EQ(Link(graph, mux.Get(), 0, writer.Get(), 0), S_OK);
        auto interleaving = mux.As<IConfigInterleaving>(IID_IConfigInterleaving);
        ASSERT_TRUE(interleaving && mux.As<IConfigAviMux>(IID_IConfigAviMux));
        EXPECT_EQ(interleaving->put_Mode(INTERLEAVE_FULL), S_OK);
        EXPECT_EQ(interleaving->put_Mode(InterleavingMode(7)), E_INVALIDARG);
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
    }
    graph->Release();
    EXPECT_EQ(Probe(out, "stream=codec_name"), "mjpeg\nmp2\n");
    EXPECT_EQ(Probe(out, "stream=bit_rate").substr(Probe(out, "stream=bit_rate").find('\n') + 1), "192000\n");
    EXPECT_EQ(media::ProbeFrameCount(out, "v"), 50);
    EXPECT_NEAR(media::ProbeDuration(out), 2.0, 0.1);
}

TEST_F(MediaGraphTest, WindowsMediaWriterEncodesWmvAndWma) {
    std::string out = media::ScratchFolder() + "/written.by writer.wmv";
    IGraphBuilder* graph = NewGraph();
    {
        ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg2")));
        ComPtr<IBaseFilter> writer = media::AddFilter(graph, CLSID_WMAsfWriter, u"writer");
        std::u16string name = media::Ole(out);
        ASSERT_EQ(writer.As<IFileSinkFilter>(IID_IFileSinkFilter)->SetFileName(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
                  S_OK);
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
    ASSERT_EQ(VideoCompressors().size(), std::size(videoCodecs));
    ASSERT_EQ(AudioCompressors().size(), std::size(audioCodecs));
    // Every audio compressor, each beside a video compressor in turn.
    for (size_t i = 0; i < std::size(audioCodecs); ++i) {
        const size_t v = i % std::size(videoCodecs);
        SCOPED_TRACE(std::string(videoCodecs[v]) + " " + audioCodecs[i]);
        std::string out = media::ScratchFolder() + "/pair " + std::to_string(i) + ".avi";
        IGraphBuilder* graph = NewGraph();
        {
            ComPtr<IBaseFilter> splitter = OpenSource(graph, media::MakeFile(media::FormatNamed("mpeg1")));
            ComPtr<IBaseFilter> video = media::AddFilter(graph, *VideoCompressors()[v].clsid, u"video compressor");
            ComPtr<IBaseFilter> audio = media::AddFilter(graph, *AudioCompressors()[i].clsid, u"audio compressor");
            ComPtr<IBaseFilter> mux = media::AddFilter(graph, CLSID_AviDest, u"AVI Mux");
            ComPtr<IBaseFilter> writer = media::AddFilter(graph, CLSID_FileWriter, u"writer");
            std::u16string name = media::Ole(out);
            ASSERT_EQ(writer.As<IFileSinkFilter>(IID_IFileSinkFilter)
                          ->SetFileName(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
                      S_OK);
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
    }
}

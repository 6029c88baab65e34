// A decoder whose pictures are scaled to 9/16 of their size or less both ways spares H.264's loop
// filter on the pictures no other is predicted from, and only there: the key and predicted pictures
// come out exactly as fully filtered ones, and a picture shown larger is decoded in full. In a graph
// the decoder learns the size from the filter its pictures go to.
#include "MediaFiles.h"

#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/MediaReader.h"
#include "platform/dshow/Transform.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace media {
namespace {

using tlx::dshow::FramePtr;
using tlx::dshow::MediaDecoder;
using tlx::dshow::MediaReader;
using tlx::dshow::NewFrame;

struct Decoded {
    char type; // 'I', 'P' or 'B'
    std::string luma;
};

// A 640x360 H.264 stream at a low rate (strong loop filtering) with B-frames, some of them references.
std::string LowRateH264() {
    const std::string path = ScratchFolder() + "/loop filter.mp4";
    static const bool made = Run({"ffmpeg",    "-nostdin", "-v",
                                  "error",     "-y",       "-f",
                                  "lavfi",     "-i",       "testsrc2=size=640x360:rate=25,noise=alls=12:allf=t",
                                  "-frames:v", "24",       "-c:v",
                                  "libx264",   "-preset",  "veryfast",
                                  "-bf",       "3",        "-b:v",
                                  "250k",      "-pix_fmt", "yuv420p",
                                  path})
                                 .ok;
    return made ? path : "";
}

// Every picture of the file's video, decoded for pictures shown at `shown`.
std::vector<Decoded> DecodeFor(const std::string& path, SIZE shown) {
    MediaReader reader;
    EXPECT_EQ(reader.Open(path), S_OK);
    const int stream = reader.FindStream(AVMEDIA_TYPE_VIDEO);
    MediaDecoder decoder;
    EXPECT_TRUE(decoder.Open(reader.Stream(stream)->codecpar, 1, reader.Stream(stream)->time_base, shown));
    std::vector<Decoded> pictures;
    FramePtr frame = NewFrame();
    tlx::dshow::PacketPtr packet = tlx::dshow::NewPacket();
    auto take = [&](AVFrame* f) {
        std::string luma;
        for (int y = 0; y < f->height; ++y)
            luma.append(reinterpret_cast<const char*>(f->data[0] + y * f->linesize[0]), size_t(f->width));
        pictures.push_back({av_get_picture_type_char(f->pict_type), luma});
        return S_OK;
    };
    while (reader.NextPacket(packet.get()) == 0) {
        if (packet->stream_index == stream)
            decoder.Decode(packet.get(), frame.get(), take);
        av_packet_unref(packet.get());
    }
    decoder.Decode(nullptr, frame.get(), take);
    return pictures;
}

TEST(LoopFilter, SparedOnlyOnUnreferencedPicturesShownAtMostNineSixteenthsTheirSize) {
    const std::string path = LowRateH264();
    if (path.empty())
        GTEST_SKIP() << "FFmpeg on this machine makes no H.264 with libx264";
    const std::vector<Decoded> full = DecodeFor(path, {0, 0});
    ASSERT_EQ(full.size(), 24u);
    const struct {
        SIZE shown;
        bool spared;
    } cases[] = {
        {{720, 576}, false}, // larger: a disc's frame from a small source
        {{360, 203}, false}, // 9/16 across, a row more than 9/16 down
        {{400, 200}, false}, // 5/8 across
        {{360, 202}, true},  // 9/16 both ways
        {{320, 180}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown.cx) + "x" + std::to_string(c.shown.cy));
        const std::vector<Decoded> pictures = DecodeFor(path, c.shown);
        ASSERT_EQ(pictures.size(), full.size());
        int changed = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            ASSERT_EQ(pictures[i].type, full[i].type);
            if (pictures[i].luma == full[i].luma)
                continue;
            ++changed;
            EXPECT_EQ(pictures[i].type, 'B') << "picture " << i << " of type " << pictures[i].type << " changed";
        }
        if (c.spared)
            EXPECT_GT(changed, 0);
        else
            EXPECT_EQ(changed, 0);
    }
}

// Says it scales the pictures to `shown` and keeps the luma of each picture that passes.
class Shrinker final : public tlx::dshow::CTransInPlaceFilter {
public:
    Shrinker(SIZE shown, int width, int height)
        : CTransInPlaceFilter(fake::CLSID_ConvLow), m_shown(shown), m_width(width), m_height(height) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) override {
        return mt->subtype == MEDIASUBTYPE_YV12 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    SIZE ScaledPictureSize() override { return m_shown; }
    HRESULT Transform(IMediaSample* sample) override {
        BYTE* p = nullptr;
        if (FAILED(sample->GetPointer(&p)) || sample->GetActualDataLength() < m_width * m_height)
            return E_FAIL;
        std::lock_guard lock(m_lock);
        lumas.emplace_back(reinterpret_cast<const char*>(p), size_t(m_width) * size_t(m_height));
        return S_OK;
    }
    std::vector<std::string> lumas;

private:
    SIZE m_shown;
    int m_width, m_height;
    std::mutex m_lock;
};

TEST_F(MediaGraphTest, DecoderAsksTheNextFilterWhatSizeItsPicturesAreShownAt) {
    const std::string path = LowRateH264();
    if (path.empty())
        GTEST_SKIP() << "FFmpeg on this machine makes no H.264 with libx264";
    const std::vector<Decoded> full = DecodeFor(path, {0, 0});
    const std::vector<Decoded> spared = DecodeFor(path, {320, 180});
    for (SIZE shown : {SIZE{0, 0}, SIZE{320, 180}}) {
        SCOPED_TRACE(std::to_string(shown.cx) + "x" + std::to_string(shown.cy));
        IGraphBuilder* graph = NewGraph();
        auto* shrinker = new Shrinker(shown, 640, 360);
        {
            IBaseFilter* source = nullptr;
            ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(Ole(path).c_str()), nullptr, &source), S_OK);
            auto splitter = AddFilter(graph, CLSID_MediaSplitter, u"splitter");
            auto decoder = AddFilter(graph, CLSID_VideoDecoder, u"decoder");
            ASSERT_EQ(graph->AddFilter(shrinker, reinterpret_cast<LPCWSTR>(u"shrinker")), S_OK);
            auto sink = AddFilter(graph, CLSID_NullRenderer, u"sink");
            ASSERT_EQ(Link(graph, source, 0, splitter.Get(), 0), S_OK);
            source->Release();
            ASSERT_EQ(Link(graph, splitter.Get(), 0, decoder.Get(), 0, true), S_OK);
            ASSERT_EQ(Link(graph, decoder.Get(), 0, shrinker, 0, true), S_OK);
            ASSERT_EQ(Link(graph, shrinker, 0, sink.Get(), 0, true), S_OK);
            EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        }
        graph->Release();
        const std::vector<Decoded>& expected = shown.cx ? spared : full;
        ASSERT_EQ(shrinker->lumas.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(shrinker->lumas[i] == expected[i].luma) << "picture " << i;
        shrinker->Release();
    }
}

} // namespace
} // namespace media

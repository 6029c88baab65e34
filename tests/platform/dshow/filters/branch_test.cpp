// The Infinite Tee and the colour-space converter in one graph, and the Windows Media reader as
// a source of its own.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <atomic>

using namespace tlx::dshow;
using fake::PinOf;
using media::Link;
using media::MediaGraphTest;
using media::RunToEnd;

namespace {

// Plays whole graphs to their end and judges them by the buffers a sample grabber hands to a
// counting callback. The first test splits decoded video at a tee into a converted, counted branch
// and a plain one; the second renders both outputs of the reader and compares the count with a
// probe of the file. In both, the callback outlives the graph, and the totals are read only after
// the graph is released.
class CountingCallback final : public media::GrabberCallback {
public:
    HRESULT BufferCB(double, BYTE*, long length) override {
        ++count;
        bytes = length;
        return S_OK;
    }
    // Atomic because the grabber may call on a streaming thread while the test's own thread waits
    // in RunToEnd.
    std::atomic<long> count{0};
    std::atomic<long> bytes{0};
};

} // namespace

TEST_F(MediaGraphTest, TeeFeedsAConverterBranchAndAPlainBranch) {
    CountingCallback converted;
    IGraphBuilder* graph = NewGraph();
    {
        IBaseFilter* source = nullptr;
        std::u16string name = media::Ole(media::MakeFile(media::FormatNamed("mpeg1")));
        ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
        ComPtr<IBaseFilter> splitter = media::AddFilter(graph, CLSID_MPEG1Splitter, u"splitter");
        ComPtr<IBaseFilter> decoder = media::AddFilter(graph, CLSID_VideoDecoder, u"decoder");
        ComPtr<IBaseFilter> tee = media::AddFilter(graph, CLSID_InfTee, u"tee");
        ComPtr<IBaseFilter> converter = media::AddFilter(graph, CLSID_Colour, u"converter");
        ComPtr<IBaseFilter> grabber = media::AddFilter(graph, CLSID_SampleGrabber, u"grabber");
        ComPtr<IBaseFilter> sink1 = media::AddFilter(graph, CLSID_NullRenderer, u"sink 1");
        ComPtr<IBaseFilter> sink2 = media::AddFilter(graph, CLSID_NullRenderer, u"sink 2");
        auto grab = grabber.As<ISampleGrabber>(IID_ISampleGrabber);
        // Only the major type and subtype are set, so the picture size stays open; the converter
        // has to turn the tee's YV12 into RGB565 to connect here.
        AM_MEDIA_TYPE rgb565{};
        rgb565.majortype = MEDIATYPE_Video;
        rgb565.subtype = MEDIASUBTYPE_RGB565;
        grab->SetMediaType(&rgb565);
        // 1 selects BufferCB; 0 would select SampleCB.
        grab->SetCallback(&converted, 1);
        ASSERT_EQ(Link(graph, source, 0, splitter.Get(), 0), S_OK);
        source->Release();
        ASSERT_EQ(Link(graph, splitter.Get(), 0, decoder.Get(), 0, true), S_OK);
        ASSERT_EQ(Link(graph, decoder.Get(), 0, tee.Get(), 0, true), S_OK); // the decoder's first type: YV12
        ASSERT_EQ(Link(graph, tee.Get(), 0, converter.Get(), 0, true), S_OK);
        ASSERT_EQ(Link(graph, tee.Get(), 1, sink2.Get(), 0, true), S_OK);
        // Outputs 0 and 1 are connected by now, so index 2 exists only if the tee has grown
        // another pin.
        IPin* free = PinOf(tee.Get(), PINDIR_OUTPUT, 2); // a free output is always there
        ASSERT_TRUE(free);
        free->Release();
        ASSERT_EQ(Link(graph, converter.Get(), 0, grabber.Get(), 0, false), S_OK);
        ASSERT_EQ(Link(graph, grabber.Get(), 0, sink1.Get(), 0, true), S_OK);
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        grab->SetCallback(nullptr, 0);
    }
    graph->Release();
    EXPECT_EQ(converted.count, 50);
    // RGB565 takes two bytes a pixel, so 320 x 240 gives 153600; this is the length of the last
    // buffer, as each call overwrites it.
    EXPECT_EQ(converted.bytes, 320 * 240 * 2);
}

TEST_F(MediaGraphTest, WindowsMediaReaderLoadsAndSplitsAFile) {
    std::string file = media::MakeFile(media::FormatNamed("windows media"));
    CountingCallback frames;
    IGraphBuilder* graph = NewGraph();
    {
        ComPtr<IBaseFilter> reader = media::AddFilter(graph, CLSID_WMAsfReader, u"Windows Media Source");
        std::u16string name = media::Ole(file);
        ASSERT_EQ(reader.As<IFileSourceFilter>(IID_IFileSourceFilter)
                      ->Load(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr),
                  S_OK);
        ComPtr<IBaseFilter> grabber = media::AddFilter(graph, CLSID_SampleGrabber, u"grabber");
        auto grab = grabber.As<ISampleGrabber>(IID_ISampleGrabber);
        AM_MEDIA_TYPE rgb{};
        rgb.majortype = MEDIATYPE_Video;
        rgb.subtype = MEDIASUBTYPE_RGB24;
        grab->SetMediaType(&rgb);
        grab->SetCallback(&frames, 1);
        IPin* in = PinOf(reader.Get(), PINDIR_INPUT);
        EXPECT_EQ(in, nullptr);
        // The grabber is already in the graph, and Render tries such filters before adding new
        // ones, so the RGB24 video path can run through it.
        for (int n = 0; n < 2; ++n) {
            IPin* out = PinOf(reader.Get(), PINDIR_OUTPUT, n);
            ASSERT_TRUE(out);
            EXPECT_TRUE(SUCCEEDED(graph->Render(out)));
            out->Release();
        }
        EXPECT_EQ(RunToEnd(graph), EC_COMPLETE);
        grab->SetCallback(nullptr, 0);
    }
    graph->Release();
    // The expected count comes from the file itself, so a frame lost or repeated on the way fails
    // the test.
    EXPECT_EQ(frames.count, media::ProbeFrameCount(file, "v"));
}

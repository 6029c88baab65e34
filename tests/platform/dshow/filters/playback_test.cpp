// Real files through the file source, the splitters, the decoders, Sample Grabbers and Null
// Renderers: every stream connected and played to the end once, counts and times as ffprobe
// sees them; a paused grab after a seek against FFmpeg's own frame; damaged files end cleanly.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/FileSource.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

using namespace tlx::dshow;
using fake::PinOf;
using media::MediaGraphTest;

namespace {

// Counts what passes a grabber and keeps its times.
class Counter final : public media::GrabberCallback {
public:
    // The lock only keeps callbacks apart from one another. The tests read the fields without it,
    // so they do that while the graph is paused or after it has stopped.
    HRESULT SampleCB(double, IMediaSample* sample) override {
        REFERENCE_TIME start = 0, end = 0;
        std::lock_guard<std::mutex> lock(m_lock);
        ++count;
        // A sample without a time is still counted, but leaves the kept times as they were.
        if (SUCCEEDED(sample->GetTime(&start, &end))) {
            // The maximum never goes back, while the two fields below follow the newest sample
            // even when a seek makes times start over: after ends of 800000 and then 400000,
            // lastEnd is 800000 and lastSampleEnd 400000.
            lastEnd = std::max(lastEnd, end);
            lastStart = start;
            lastSampleEnd = end;
        }
        return S_OK;
    }
    long count = 0;
    REFERENCE_TIME lastEnd = 0;                      // the latest end of all
    REFERENCE_TIME lastStart = 0, lastSampleEnd = 0; // the times of the last sample

private:
    std::mutex m_lock;
};

// A failed creation is recorded but does not stop the test; the caller then gets an empty pointer.
ComPtr<IBaseFilter> NewFilter(const CLSID& clsid) {
    IBaseFilter* f = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f)),
              S_OK);
    return ComPtr<IBaseFilter>::Adopt(f);
}

// Sets only the major type and subtype, so the grabber accepts any picture size or sound rate of
// that kind. Call it before RenderFile, which tries the filters already in the graph and so leads
// the stream through the grabber. The counter is not owned: it must outlive its use as the
// callback.
ComPtr<ISampleGrabber> AddGrabber(IGraphBuilder* graph, const GUID& major, const GUID& sub, const char16_t* name,
                                  Counter* counter) {
    ComPtr<IBaseFilter> f = NewFilter(CLSID_SampleGrabber);
    auto grabber = f.As<ISampleGrabber>(IID_ISampleGrabber);
    AM_MEDIA_TYPE mt{};
    mt.majortype = major;
    mt.subtype = sub;
    grabber->SetMediaType(&mt);
    // Mode 0 asks for SampleCB, which sees the sample with its times; mode 1 would call BufferCB.
    if (counter)
        grabber->SetCallback(counter, 0);
    EXPECT_EQ(graph->AddFilter(f.Get(), reinterpret_cast<LPCWSTR>(name)), S_OK);
    return grabber;
}

// Every pin of every filter in the graph is connected.
int UnconnectedPins(IGraphBuilder* graph) {
    int open = 0;
    IEnumFilters* e = nullptr;
    graph->EnumFilters(&e);
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
        IEnumPins* pins = nullptr;
        f->EnumPins(&pins);
        IPin* p = nullptr;
        while (pins->Next(1, &p, nullptr) == S_OK) {
            // ConnectedTo hands out a counted reference to the other pin, which must be released
            // or that filter would outlive the graph. Any failure counts as an open pin.
            IPin* peer = nullptr;
            if (p->ConnectedTo(&peer) == S_OK)
                peer->Release();
            else
                ++open;
            p->Release();
        }
        pins->Release();
        f->Release();
    }
    e->Release();
    return open;
}

// Waits for EC_COMPLETE or EC_ERRORABORT (what came first), then counts further completions a
// moment longer.
struct Ending {
    long first = 0;
    int completions = 0;
};
// Returns with `first` still 0 when neither event came within `seconds`, which is how the tests
// notice a graph that hangs. An abort does not stop the counting, so completions after it are
// included.
Ending WaitForEnd(IGraphBuilder* graph, int seconds) {
    auto events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    Ending ending;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // Before an ending, a wait that times out just leads to another try until the deadline.
        // After one, the first 300 ms without an event ends the wait, long enough for a wrongly
        // repeated EC_COMPLETE to show up.
        if (events->GetEvent(&code, &p1, &p2, ending.first ? 300 : 100) != S_OK) {
            if (ending.first)
                break;
            continue;
        }
        events->FreeEventParams(code, p1, p2);
        if (code == EC_COMPLETE)
            ++ending.completions;
        if (!ending.first && (code == EC_COMPLETE || code == EC_ERRORABORT))
            ending.first = code;
    }
    return ending;
}

// Without a reference clock the renderers do not wait for a sample's time, so a file plays as fast
// as it can be decoded. The clock has to be taken away before Run, as a graph refuses to change it
// while running. A failed ASSERT here leaves only this helper; the calling test goes on.
void RunFreely(IGraphBuilder* graph) {
    auto filter = ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter);
    ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
    auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
}

void StopGraph(IGraphBuilder* graph) {
    ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl)->Stop();
}

// ConnectDirect puts no other filter in between, so success means that the two filters agreed on a
// type themselves. A missing pin gives E_FAIL.
HRESULT ConnectFirst(IGraphBuilder* graph, IBaseFilter* up, IBaseFilter* down) {
    IPin* out = PinOf(up, PINDIR_OUTPUT);
    IPin* in = PinOf(down, PINDIR_INPUT);
    HRESULT hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

} // namespace

TEST_F(MediaGraphTest, RenderFilePlaysEveryFormatToItsEnd) {
    for (const media::Format& format : media::Formats()) {
        SCOPED_TRACE(format.name);
        std::string file = media::MakeFile(format);
        Counter video, audio;
        IGraphBuilder* graph = NewGraph();
        {
            // These pointers end with the block, so the test gives up its hold on the grabbers
            // before it releases the graph. The counters are declared outside it and outlive both.
            ComPtr<ISampleGrabber> vg, ag;
            if (format.video)
                vg = AddGrabber(graph, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, u"video grabber", &video);
            if (format.audio)
                ag = AddGrabber(graph, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, u"audio grabber", &audio);
            // S_OK is asked for rather than mere success: a file with a stream that could not be
            // rendered gives VFW_S_PARTIAL_RENDER, which is a success code too.
            ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr), S_OK);
            EXPECT_EQ(UnconnectedPins(graph), 0) << ::testing::PrintToString(fake::FilterNames(graph));
            RunFreely(graph);
            Ending ending = WaitForEnd(graph, 60);
            EXPECT_EQ(ending.first, EC_COMPLETE);
            // Each renderer reports its own end, but the graph passes on a single EC_COMPLETE once
            // all of them have done so.
            EXPECT_EQ(ending.completions, 1);
            StopGraph(graph);
            if (vg)
                vg->SetCallback(nullptr, 0);
            if (ag)
                ag->SetCallback(nullptr, 0);
        }
        graph->Release();
        double duration = media::ProbeDuration(file);
        // The longer stream decides the length; a kind the format lacks leaves its lastEnd at 0
        // and drops out. Times are in units of 100 ns, hence the division by 1e7.
        REFERENCE_TIME last = std::max(video.lastEnd, audio.lastEnd);
        EXPECT_NEAR(double(last) / 1e7, duration, 0.1);
        if (format.video) {
            // One sample per frame: a frame dropped at the end of the stream or delivered twice
            // makes the counts differ.
            EXPECT_EQ(video.count, media::ProbeFrameCount(file, "v"));
        }
        if (format.audio) {
            EXPECT_EQ(audio.count, media::ProbeFrameCount(file, "a"));
        }
    }
}

TEST_F(MediaGraphTest, PausedGrabAfterSeekIsTheFrameAskedFor) {
    for (const char* name : {"mpeg2", "mjpeg", "mpeg4", "windows media"}) {
        SCOPED_TRACE(name);
        std::string file = media::MakeFile(media::FormatNamed(name));
        IGraphBuilder* graph = NewGraph();
        {
            Counter seen;
            ComPtr<ISampleGrabber> grabber = AddGrabber(graph, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, u"grabber", &seen);
            // Buffering has to be on before samples flow, or GetCurrentBuffer would have nothing
            // to give.
            grabber->SetBufferSamples(TRUE);
            ASSERT_TRUE(SUCCEEDED(graph->RenderFile(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr)));
            auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
            auto seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
            OAFilterState state = 0;
            control->Pause();
            // Pausing finishes on other threads; GetState waits up to 10 s until the renderer
            // holds its first picture.
            ASSERT_EQ(control->GetState(10000, &state), S_OK);
            LONGLONG duration = 0;
            ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
            LONGLONG frame = 400000; // 25 frames per second
            // Rounds the middle of the file down to the start of a frame. With a duration of
            // 21000000, half is 10500000, which holds 26 whole frames, so the seek goes to
            // 10400000.
            LONGLONG at = duration / 2 / frame * frame;
            ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
            // A seek in a paused graph throws away the waiting picture, so the graph has to be
            // waited for again before the buffer is that of the new position.
            ASSERT_EQ(control->GetState(10000, &state), S_OK);
            AM_MEDIA_TYPE mt{};
            ASSERT_EQ(grabber->GetConnectedMediaType(&mt), S_OK);
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
            long width = vih->bmiHeader.biWidth, height = vih->bmiHeader.biHeight;
            FreeMediaType(mt);
            long size = 0;
            // The first call, without a buffer, only asks for the size; the second copies the
            // picture.
            ASSERT_EQ(grabber->GetCurrentBuffer(&size, nullptr), S_OK);
            std::vector<unsigned char> grabbed(static_cast<size_t>(size));
            ASSERT_EQ(grabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(grabbed.data())), S_OK);
            // Sample times count from the position sought: a picture starting exactly there has
            // start 0, one already showing a negative start.
            REFERENCE_TIME start = seen.lastStart, end = seen.lastSampleEnd; // what the buffer holds
            control->Stop(); // samples on their way may still pass the grabber
            grabber->SetCallback(nullptr, 0);
            // The picture shown at the position: it starts at or before it and ends after it.
            EXPECT_LE(start, 0);
            EXPECT_GT(end, 0);
            // Bottom-up DIB rows, each padded to four bytes, to top-down packed rows.
            long row = (width * 3 + 3) & ~3L;
            // Rows 322 pixels wide take 966 bytes and are padded to 968. A top-down picture, with
            // its negative height, would fail here before the copy below relies on bottom-up rows.
            ASSERT_EQ(size, row * height);
            std::vector<unsigned char> top(size_t(width * height * 3));
            for (long y = 0; y < height; ++y)
                std::copy_n(grabbed.data() + (height - 1 - y) * row, width * 3, top.data() + y * width * 3);
            // FFmpeg gives the first picture starting at or after the time it is asked for.
            std::vector<unsigned char> expected = media::DecodeFrameAt(file, double(at + start) / 1e7 - 0.001);
            // The position plus the sample's start is the picture's time in the file. Asking 1 ms
            // earlier keeps rounding from skipping to the next picture, and is too little to reach
            // the one before, 40 ms back.
            ASSERT_EQ(expected.size(), top.size());
            // Two ways of decoding and converting to RGB may round differently, so the pictures
            // must be very close, not equal; a neighbouring frame should fall below the limit.
            EXPECT_GT(media::Psnr(top, expected), 40.0);
        }
        graph->Release();
    }
}

TEST_F(MediaGraphTest, DamagedFilesFailOrEndWithoutHanging) {
    std::vector<std::string> damaged;
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const char* name : {"mpeg2", "mjpeg", "mpeg4", "windows media"}) {
        const media::Format& format = media::FormatNamed(name);
        std::string file = media::MakeFile(format);
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        for (double cut : {0.01, 0.3, 0.7}) { // cut short
            std::string out =
                media::ScratchFolder() + "/cut " + std::to_string(int(cut * 100)) + " " + name + format.extension;
            // The temporary stream closes at the end of the statement, so the file is complete
            // before it is played.
            std::ofstream(out, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() * cut));
            damaged.push_back(out);
        }
        std::vector<char> scrambled = bytes; // the middle overwritten by noise
        // Of 600000 bytes, those from 200000 to 299999 are replaced. The start stays whole, so the
        // file can still be recognised and the damage is met while it plays.
        for (size_t i = scrambled.size() / 3; i < scrambled.size() / 2; ++i)
            scrambled[i] = char(random());
        std::string out = media::ScratchFolder() + "/noisy " + name + format.extension;
        std::ofstream(out, std::ios::binary).write(scrambled.data(), std::streamsize(scrambled.size()));
        damaged.push_back(out);
        std::vector<char> noise(100000); // nothing but noise under a media name
        for (char& c : noise)
            c = char(random());
        out = media::ScratchFolder() + "/random " + name + format.extension;
        std::ofstream(out, std::ios::binary).write(noise.data(), std::streamsize(noise.size()));
        damaged.push_back(out);
    }
    for (const std::string& file : damaged) {
        SCOPED_TRACE(file);
        IGraphBuilder* graph = NewGraph();
        HRESULT hr = graph->RenderFile(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr);
        // Refusing the file is a valid outcome. If it is accepted, even in part, playing must end
        // by completion or abort within the minute.
        if (SUCCEEDED(hr)) {
            RunFreely(graph);
            Ending ending = WaitForEnd(graph, 60);
            EXPECT_TRUE(ending.first == EC_COMPLETE || ending.first == EC_ERRORABORT) << ending.first;
            StopGraph(graph);
        }
        graph->Release();
    }
}

TEST_F(MediaGraphTest, FileSourceFindsTheSubtypeFromTheFirstBytes) {
    struct Case {
        const char* format;
        const GUID* subtype;
    } cases[] = {{"mpeg1", &MEDIASUBTYPE_MPEG1System}, {"mpeg2", &MEDIASUBTYPE_MPEG2_PROGRAM},
                 {"dvd", &MEDIASUBTYPE_MPEG2_PROGRAM}, {"mjpeg", &MEDIASUBTYPE_Avi},
                 {"tone", &MEDIASUBTYPE_WAVE},         {"windows media", &MEDIASUBTYPE_Asf},
                 {"mpeg4", &MEDIASUBTYPE_QTMovie},     {"dolby", &MEDIASUBTYPE_DOLBY_AC3},
                 {"raw dv", &MEDIASUBTYPE_dvsd},       {"real", &GUID_NULL}};
    // "real" expects GUID_NULL: a file whose first bytes are not recognised still loads, as a
    // stream of unknown subtype.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ComPtr<IBaseFilter> source = NewFilter(CLSID_AsyncReader);
        auto load = source.As<IFileSourceFilter>(IID_IFileSourceFilter);
        std::u16string name = media::Ole(media::MakeFile(media::FormatNamed(c.format)));
        // No media type is given, so the source has to find it itself.
        ASSERT_EQ(load->Load(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr), S_OK);
        AM_MEDIA_TYPE mt{};
        LPOLESTR loaded = nullptr;
        // Both the name and the type's format block are allocated for the caller, who frees them.
        ASSERT_EQ(load->GetCurFile(&loaded, &mt), S_OK);
        CoTaskMemFree(loaded);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Stream);
        EXPECT_EQ(mt.subtype, *c.subtype);
        FreeMediaType(mt);
    }
    const BYTE noise[64] = {1, 2, 3};
    EXPECT_EQ(ProbeStreamSubtype(noise, sizeof noise), GUID_NULL);
}

TEST_F(MediaGraphTest, VideoDecoderOffersItsOutputTypesInOrder) {
    std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    IGraphBuilder* graph = NewGraph();
    {
        IBaseFilter* source = nullptr;
        std::u16string name = media::Ole(file);
        ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
        ComPtr<IBaseFilter> splitter = NewFilter(CLSID_MPEG2Splitter), decoder = NewFilter(CLSID_VideoDecoder);
        ASSERT_EQ(graph->AddFilter(splitter.Get(), reinterpret_cast<LPCWSTR>(u"splitter")), S_OK);
        ASSERT_EQ(graph->AddFilter(decoder.Get(), reinterpret_cast<LPCWSTR>(u"decoder")), S_OK);
        // The order matters: the splitter needs its input to know its streams, and the decoder
        // needs its own to know the picture size it offers.
        EXPECT_EQ(ConnectFirst(graph, source, splitter.Get()), S_OK);
        EXPECT_EQ(ConnectFirst(graph, splitter.Get(), decoder.Get()), S_OK);
        source->Release();
        IPin* out = PinOf(decoder.Get(), PINDIR_OUTPUT);
        IEnumMediaTypes* types = nullptr;
        ASSERT_EQ(out->EnumMediaTypes(&types), S_OK);
        std::vector<GUID> offered;
        AM_MEDIA_TYPE* mt = nullptr;
        while (types->Next(1, &mt, nullptr) == S_OK) {
            // The subtype is copied out before DeleteMediaType frees the type.
            offered.push_back(mt->subtype);
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            EXPECT_EQ(vih->bmiHeader.biWidth, 320);
            EXPECT_EQ(vih->bmiHeader.biHeight, 240);
            EXPECT_EQ(vih->AvgTimePerFrame, 400000);
            DeleteMediaType(mt);
        }
        types->Release();
        out->Release();
        std::vector<GUID> expected = {MEDIASUBTYPE_YV12,  MEDIASUBTYPE_I420,   MEDIASUBTYPE_YUY2,  MEDIASUBTYPE_RGB32,
                                      MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555};
        // The order is part of the check, because a connection settles on the first offered type
        // that the other pin accepts.
        EXPECT_EQ(offered, expected);
    }
    graph->Release();
}

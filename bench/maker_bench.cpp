// 60 s of 720x576 PAL video coded to DVD MPEG-2: through the graph (a raw-frame source, the video
// encoder filter, the elementary-stream writer) and, as the yardstick, by FFmpeg's command-line
// tool with -target pal-dvd on the same frames. Reports frames per second.
#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/Source.h"
#include "platform/win32/ChildProcess.h"
#include "maker/filters/MakerClasses.h"
#include "maker/filters/MakerInterfaces.h"
#include "maker/filters/VideoEncoderSettings.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace tlx::dshow;

// 1500 frames at 25 per second make the 60 seconds of video.
constexpr int kWidth = 720, kHeight = 576, kFrames = 1500;
// Planar 4:2:0 holds a full-size luma plane and two quarter-size chroma planes, hence 3/2 bytes
// per pixel: 720 * 576 * 3 / 2 = 622080 bytes a frame.
constexpr long kFrameBytes = kWidth * kHeight * 3 / 2;
// DirectShow counts time in units of 100 ns, so 400000 is 40 ms, one frame at 25 per second.
constexpr REFERENCE_TIME kFrameTime = 400000;

// A scratch folder removed at exit (the frames take about 900 MB).
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tlx maker bench " + std::to_string(getpid()));
    Scratch() { fs::create_directories(path / "registry"); }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The scratch folder comes into being on the first call and lasts until static objects are
// destroyed at exit, so both benchmarks can share the frames in it.
fs::path Folder() {
    static const Scratch scratch;
    return scratch.path;
}

// The frames, made once.
std::string Frames() {
    static const std::string path = [] {
        std::string p = (Folder() / "pal60.yuv").string();
        tlx::win32::RunChild({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25",
                              "-frames:v", std::to_string(kFrames), "-f", "rawvideo", "-pix_fmt", "yuv420p", p},
                             {.searchPath = true});
        return p;
    }();
    return path;
}

// Reads the frames from the file one by one (the whole file is too large to hold).
class FrameStream final : public CSourceStream {
public:
    // Describes the one format the pin offers and opens the frame file. The duration passed to the
    // base is 1500 * 400000 = 600000000 units, or 60 s.
    FrameStream(CBaseFilter* filter, const std::string& path)
        : CSourceStream(filter, u"Out", kFrames * kFrameTime), m_file(std::fopen(path.c_str(), "rb")) {
        m_type.majortype = MEDIATYPE_Video;
        m_type.subtype = MEDIASUBTYPE_IYUV;
        m_type.formattype = FORMAT_VideoInfo;
        m_type.bFixedSizeSamples = TRUE;
        m_type.lSampleSize = kFrameBytes;
        m_vih.AvgTimePerFrame = kFrameTime;
        m_vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        m_vih.bmiHeader.biWidth = kWidth;
        m_vih.bmiHeader.biHeight = kHeight;
        m_vih.bmiHeader.biBitCount = 12;
        m_type.cbFormat = sizeof m_vih;
        // The format block is the member m_vih itself, not allocated memory, so m_type must not be
        // passed to FreeMediaType, and the object must not be copied or moved.
        m_type.pbFormat = reinterpret_cast<BYTE*>(&m_vih);
    }
    ~FrameStream() override {
        if (m_file)
            std::fclose(m_file);
    }
    // Compares the subtype alone; picture size and frame rate in the proposed type are not looked
    // at.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt->subtype == m_type.subtype ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        // CopyMediaType gives the caller its own format block, so the caller can free it without
        // touching m_vih.
        return position == 0 ? CopyMediaType(pmt, &m_type) : S_FALSE;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        // Asks for three buffers of one whole frame each, because FillBuffer reads a full frame
        // into a single sample; the downstream pin's own request is ignored.
        ALLOCATOR_PROPERTIES want{3, kFrameBytes, 1, 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }
    HRESULT FillBuffer(IMediaSample* sample) override {
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        // S_FALSE tells the base class that the stream is over. A missing file ends it at once,
        // and an incomplete last frame is dropped rather than sent.
        if (!m_file || std::fread(p, 1, kFrameBytes, m_file) != size_t(kFrameBytes))
            return S_FALSE;
        // Times run on without gaps: frame 2 lasts from 800000 to 1200000, and its end is the
        // start of frame 3.
        REFERENCE_TIME start = m_index * kFrameTime, end = start + kFrameTime;
        ++m_index;
        sample->SetTime(&start, &end);
        sample->SetActualDataLength(kFrameBytes);
        return S_OK;
    }

private:
    FILE* m_file;
    AM_MEDIA_TYPE m_type{};
    VIDEOINFOHEADER m_vih{};
    int64_t m_index = 0;
};

DEFINE_GUID(CLSID_BenchFrameSource, 0xA0000201, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);

class FrameSource final : public CSource {
public:
    explicit FrameSource(const std::string& path) : CSource(CLSID_BenchFrameSource) {
        m_pins.Add(new FrameStream(this, path));
    }
};

// Walks the filter's pins and returns the first with the given direction, or null when there is
// none. The caller owns the returned reference and must release it.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION dir) {
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == dir)
            break;
        pin->Release();
        // Cleared after the release, so that running out of pins returns null and not the last pin
        // passed over.
        pin = nullptr;
    }
    pins->Release();
    return pin;
}

// Joins the first output pin of a to the first input pin of b. ConnectDirect puts no other filters
// in between, so the graph measured is just the three filters added to it. Both filters must have
// such a pin, as the pointers are used unchecked.
void Connect(IGraphBuilder* graph, IBaseFilter* a, IBaseFilter* b) {
    IPin* out = FirstPin(a, PINDIR_OUTPUT);
    IPin* in = FirstPin(b, PINDIR_INPUT);
    graph->ConnectDirect(out, in, nullptr);
    out->Release();
    in->Release();
}

IBaseFilter* Create(const CLSID& clsid) {
    IBaseFilter* f = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return f;
}

// Builds, runs and tears down a whole graph in each iteration, so setting up is part of the time;
// making the frames and registering the classes are not.
void BM_GraphToDvdMpeg2(benchmark::State& state) {
    const std::string frames = Frames();
    // The registry folder is set before the classes are registered, and registration has to come
    // before the CoCreateInstance calls below.
    setenv("TALVIX_REGISTRY_DIR", (Folder() / "registry").c_str(), 1);
    tlx::win32::ForgetRegistry();
    RegisterClasses();
    maker::filters::RegisterMakerClasses();
    const std::string output = (Folder() / "graph.m2v").string();
    for (auto _ : state) {
        IGraphBuilder* graph = nullptr;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        IMediaFilter* mf = nullptr;
        graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
        // With no reference clock, samples aren't held back to their time stamps, so the graph
        // runs as fast as the encoder allows instead of taking 60 s.
        mf->SetSyncSource(nullptr);
        mf->Release();
        IBaseFilter* source = new FrameSource(frames);
        IBaseFilter* encoder = Create(CLSID_MakerMpegVideoEncoder);
        IBaseFilter* writer = Create(CLSID_MakerEsFileWriter);
        graph->AddFilter(source, u"Source");
        graph->AddFilter(encoder, u"Quorvane MPEG Encoder");
        graph->AddFilter(writer, u"Quorvane MPEG-Video File");
        uint8_t record[maker::filters::kVideoRecordSize];
        // The defaults fill the whole record first; calling this after the fields below would undo
        // them.
        maker::filters::DefaultVideoRecord(record);
        maker::filters::SetRecordField(record, 8, 0);        // DVD
        maker::filters::SetRecordField(record, 12, 6000000); // as -target pal-dvd
        maker::filters::SetRecordField(record, 52, 1);
        maker::filters::SetRecordField(record, 68, 25000);
        maker::filters::SetRecordField(record, 72, kWidth);
        maker::filters::SetRecordField(record, 76, kHeight);
        maker::filters::IMpegVideoEncoderConfig* config = nullptr;
        encoder->QueryInterface(IID_IMpegVideoEncoderConfig, reinterpret_cast<void**>(&config));
        config->SetParameters(record);
        config->Release();
        IFileSinkFilter* sink = nullptr;
        writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        // The temporary string from ToOle lives until the end of this full expression, so the
        // pointer is valid for the call only.
        sink->SetFileName(tlx::com::ToOle(output).c_str(), nullptr);
        sink->Release();
        // Connected from the source down, so the encoder's input format is settled before its
        // output is joined to the writer.
        Connect(graph, source, encoder);
        Connect(graph, encoder, writer);
        IMediaControl* control = nullptr;
        IMediaEvent* events = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        long code = 0;
        control->Run();
        // Run returns while the filters' threads are still working, so the result has to be waited
        // for, here up to 600000 ms, or ten minutes. After a timeout the code isn't EC_COMPLETE,
        // so that is reported as an error too.
        events->WaitForCompletion(600000, &code);
        control->Stop();
        if (code != EC_COMPLETE)
            state.SkipWithError("the graph did not complete");
        control->Release();
        events->Release();
        // Gives up this function's own references; the graph holds its own until it is released
        // last.
        for (IBaseFilter* f : {source, encoder, writer})
            f->Release();
        graph->Release();
    }
    // kIsRate divides the frames by the elapsed time: 1500 frames in 10 s would show as 150.
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because the encoding isn't done on the benchmark's own thread.
BENCHMARK(BM_GraphToDvdMpeg2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FfmpegTargetPalDvd(benchmark::State& state) {
    const std::string frames = Frames();
    const std::string output = (Folder() / "ffmpeg.m2v").string();
    for (auto _ : state) {
        // Raw frames carry no header, so the options before -i give their layout, size and rate.
        // The later "-f mpeg2video" replaces the program stream that -target would choose, leaving
        // a bare video stream like the graph's.
        const tlx::win32::ChildExit exit = tlx::win32::RunChild(
            {"ffmpeg", "-y", "-v", "error", "-f",  "rawvideo", "-pix_fmt", "yuv420p", "-s",         "720x576",
             "-r",     "25", "-i", frames,  "-an", "-target",  "pal-dvd",  "-f",      "mpeg2video", output},
            {.searchPath = true});
        if (!exit.Succeeded())
            state.SkipWithError("ffmpeg failed");
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegTargetPalDvd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

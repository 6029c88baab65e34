// Decoding a 720x576 MPEG-2 program stream through the filter graph (file source, MPEG-2
// splitter, video decoder, Null Renderer, no clock) beside FFmpeg's own `ffmpeg -i X -f null -`.
// The stream is made once by FFmpeg into the temporary folder; both report frames per second.
#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tlx::dshow;

namespace {

const std::string Folder = "/tmp/tlx_dshow_bench";
const std::string Input = Folder + "/pal_dvd_60s.mpg";
constexpr int kFrames = 60 * 25;

bool MakeInput() {
    if (std::filesystem::exists(Input))
        return true;
    std::filesystem::create_directories(Folder);
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=20:allf=t -t 60 "
        "-target pal-dvd -an " + Input;
    return std::system(command.c_str()) == 0;
}

ComPtr<IBaseFilter> Make(const CLSID& clsid) {
    IBaseFilter* f = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return ComPtr<IBaseFilter>::Adopt(f);
}

IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION dir) {
    IEnumPins* e = nullptr;
    f->EnumPins(&e);
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir)
            break;
        p->Release();
        p = nullptr;
    }
    e->Release();
    return p;
}

bool Chain(IGraphBuilder* graph, IBaseFilter* up, IBaseFilter* down) {
    IPin* out = FirstPin(up, PINDIR_OUTPUT);
    IPin* in = FirstPin(down, PINDIR_INPUT);
    bool ok = out && in && SUCCEEDED(graph->ConnectDirect(out, in, nullptr));
    if (out)
        out->Release();
    if (in)
        in->Release();
    return ok;
}

// One pass over the file through the graph; false when the graph could not be built or run.
bool DecodeThroughGraph() {
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return false;
    bool ok = false;
    {
        IBaseFilter* source = nullptr;
        std::u16string name = tlx::com::ToOle(Input);
        auto splitter = Make(CLSID_MPEG2Splitter), decoder = Make(CLSID_VideoDecoder), sink = Make(CLSID_NullRenderer);
        if (SUCCEEDED(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source))) {
            graph->AddFilter(splitter.Get(), reinterpret_cast<LPCWSTR>(u"splitter"));
            graph->AddFilter(decoder.Get(), reinterpret_cast<LPCWSTR>(u"decoder"));
            graph->AddFilter(sink.Get(), reinterpret_cast<LPCWSTR>(u"sink"));
            if (Chain(graph, source, splitter.Get()) && Chain(graph, splitter.Get(), decoder.Get()) &&
                Chain(graph, decoder.Get(), sink.Get())) {
                ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
                auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
                long code = 0;
                if (SUCCEEDED(control->Run()))
                    ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx)->WaitForCompletion(600000, &code);
                control->Stop();
                ok = code == EC_COMPLETE;
            }
            source->Release();
        }
    }
    graph->Release();
    return ok;
}

void SetUpLayer() {
    static bool done = [] {
        std::filesystem::create_directories(Folder + "/registry");
        setenv("TALVIX_REGISTRY_DIR", (Folder + "/registry").c_str(), 1);
        tlx::win32::ForgetRegistry();
        RegisterClasses();
        RegisterMediaFilters();
        return true;
    }();
    (void)done;
}

void DecodeMpeg2ThroughGraph(benchmark::State& state) {
    if (!MakeInput()) {
        state.SkipWithError("FFmpeg could not make the input stream");
        return;
    }
    SetUpLayer();
    for (auto _ : state)
        if (!DecodeThroughGraph()) {
            state.SkipWithError("the graph did not play the file to its end");
            return;
        }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void DecodeMpeg2WithFFmpeg(benchmark::State& state) {
    if (!MakeInput()) {
        state.SkipWithError("FFmpeg could not make the input stream");
        return;
    }
    const std::string command = "ffmpeg -nostdin -v error -i " + Input + " -f null -";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(DecodeMpeg2ThroughGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecodeMpeg2WithFFmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

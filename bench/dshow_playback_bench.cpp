// Smooth playback: a 1280x720, 30 fps MPEG-2 file with sound played for 10 seconds through the
// video renderer (a top-level window here, painted without a screen) on the audio renderer's
// clock (SDL's dummy audio driver). The window procedure is wrapped to count the pictures painted,
// their spacing, and the processor time of the paint; the whole process's processor time per
// picture shows what the rest (decoding, sound, making the picture for the window) costs.
#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/User.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace tlx::dshow;

namespace {

const std::string Folder = "/tmp/tlx_dshow_bench";
const std::string Input = Folder + "/hd_30fps_12s.mpg";

WNDPROC g_original = nullptr;
std::vector<double> g_paintTimes; // seconds since the start
double g_paintCpu = 0;            // seconds of thread time inside WM_PAINT
std::chrono::steady_clock::time_point g_start;

double CpuOf(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double ThreadCpu() {
    return CpuOf(CLOCK_THREAD_CPUTIME_ID);
}

LRESULT CALLBACK Counting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT)
        return CallWindowProc(g_original, hwnd, msg, wParam, lParam);
    double before = ThreadCpu();
    LRESULT r = CallWindowProc(g_original, hwnd, msg, wParam, lParam);
    g_paintCpu += ThreadCpu() - before;
    g_paintTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count());
    return r;
}

bool MakeInput() {
    if (std::filesystem::exists(Input))
        return true;
    std::filesystem::create_directories(Folder);
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1280x720:rate=30 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000 -t 12 -c:v mpeg2video -q:v 4 -c:a mp2 -f vob " +
                                Input;
    return std::system(command.c_str()) == 0;
}

void PlayHdForTenSeconds(benchmark::State& state) {
    if (!MakeInput()) {
        state.SkipWithError("FFmpeg could not make the input stream");
        return;
    }
    std::filesystem::create_directories(Folder + "/registry");
    setenv("TALVIX_REGISTRY_DIR", (Folder + "/registry").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    tlx::win32::ForgetRegistry();
    RegisterClasses();
    RegisterMediaFilters();
    double processCpu = 0; // seconds of the whole process while playing: decoding, sound, conversion, paint
    for (auto _ : state) {
        IGraphBuilder* graph = nullptr;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        std::u16string name = tlx::com::ToOle(Input);
        if (!graph || FAILED(graph->RenderFile(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr))) {
            state.SkipWithError("the file could not be rendered");
            return;
        }
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        control->Pause();
        OAFilterState cued = 0;
        control->GetState(10000, &cued); // played from a cued graph, as a player starts
        HWND window = FindWindow("TalvixVideoRenderer", nullptr);
        if (!window) {
            state.SkipWithError("no video window");
            return;
        }
        g_original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Counting));
        g_paintTimes.clear();
        g_paintCpu = 0;
        g_start = std::chrono::steady_clock::now();
        processCpu -= CpuOf(CLOCK_PROCESS_CPUTIME_ID);
        control->Run();
        MSG msg;
        while (std::chrono::steady_clock::now() - g_start < std::chrono::seconds(10)) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        processCpu += CpuOf(CLOCK_PROCESS_CPUTIME_ID);
        control->Stop();
        graph->Release();
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < g_paintTimes.size(); ++i)
        gaps.push_back(g_paintTimes[i] - g_paintTimes[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    state.counters["presented_fps"] = double(g_paintTimes.size()) / 10.0;
    state.counters["longest_gap_ms"] = gaps.empty() ? 0 : gaps.back() * 1000;
    state.counters["gaps_over_50ms"] =
        double(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 0.05; }));
    state.counters["paint_cpu_ms_per_frame"] =
        g_paintTimes.empty() ? 0 : g_paintCpu * 1000 / double(g_paintTimes.size());
    state.counters["process_cpu_ms_per_frame"] =
        g_paintTimes.empty() ? 0 : processCpu * 1000 / double(g_paintTimes.size());
}

} // namespace

BENCHMARK(PlayHdForTenSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 60 s of 720x576 PAL video with stereo sound (MPEG-4 and PCM in AVI, made by FFmpeg) converted to
// a DVD program stream by the conversion engine (the file source, the decoders, the maker's video
// and audio encoders, the elementary-stream writers, then mplex), and, as the yardstick, by
// FFmpeg's command-line tool with -target pal-dvd from the same file. Reports frames per second.
#include "convert/ConversionGraph.h"
#include "convert/tlxCompressProfile.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/maker/ChildProcess.h"
#include "platform/maker/MakerClasses.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 60, kFrames = kSeconds * 25;

// A scratch folder removed at exit.
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tlx convert bench " + std::to_string(getpid()));
    Scratch() { fs::create_directories(path / "registry"); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Folder() {
    static const Scratch scratch;
    return scratch.path;
}

// The source, made once.
std::string Source() {
    static const std::string path = [] {
        std::string p = (Folder() / "pal60.avi").string();
        tlx::maker::RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25",
                                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                                std::to_string(kSeconds), "-c:v", "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", p});
        return p;
    }();
    return path;
}

struct Listener : tlxCompressNotify {
    bool done = false, failed = false;
    void OnProgress() override {}
    void OnComplete(const ConvertResults& r) override {
        done = true;
        failed = r.failed || r.files.GetSize() != 1;
    }
};

void BM_EngineToDvd(benchmark::State& state) {
    const std::string source = Source();
    setenv("TALVIX_REGISTRY_DIR", (Folder() / "registry").c_str(), 1);
    tlx::win32::ForgetRegistry();
    tlx::dshow::RegisterClasses();
    tlx::dshow::RegisterMediaFilters();
    tlx::maker::RegisterMakerClasses();
    mpdx::setMplexHelperPath(TLX_MPLEX_HELPER);
    for (auto _ : state) {
        tlxCompressProfile profile;
        profile.VideoFormat = tlxCompressProfile::FormatDVD;
        Listener listener;
        ConvertJob job;
        job.source = WindowsPathFromLinux(source).c_str();
        job.destination = WindowsPathFromLinux((Folder() / "engine.mpg").string()).c_str();
        job.listener = &listener;
        if (!profile.Convert(job)) {
            state.SkipWithError("the conversion did not start");
            break;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!listener.done && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!listener.done || listener.failed)
            state.SkipWithError("the conversion failed");
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineToDvd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FfmpegTargetPalDvd(benchmark::State& state) {
    const std::string source = Source();
    const std::string output = (Folder() / "ffmpeg.mpg").string();
    for (auto _ : state) {
        if (tlx::maker::RunProgram({"ffmpeg", "-y", "-v", "error", "-i", source, "-target", "pal-dvd", output}) != 0)
            state.SkipWithError("ffmpeg failed");
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegTargetPalDvd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

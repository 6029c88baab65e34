// 60 s of 720x576 PAL video with stereo sound (MPEG-4 and PCM in AVI, made by FFmpeg) converted to
// a DVD program stream by the conversion engine (the file source, the decoders, the maker's video
// and audio encoders, the elementary-stream writers, then mplex), and, as the yardstick, by
// FFmpeg's command-line tool with -target pal-dvd from the same file. Reports frames per second.
// Also how near variable-rate SVCD and DVD video keep to their average over 30 s.
#include "ConvertEngine.h"
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"
#include "convert/tlxCompressProfile.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/ChildProcess.h"
#include "maker/filters/MakerClasses.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
        tlx::win32::RunChild({"ffmpeg", "-y",
                              "-v",     "error",
                              "-f",     "lavfi",
                              "-i",     "testsrc2=size=720x576:rate=25",
                              "-f",     "lavfi",
                              "-i",     "sine=frequency=440:sample_rate=48000",
                              "-t",     std::to_string(kSeconds),
                              "-c:v",   "mpeg4",
                              "-q:v",   "3",
                              "-c:a",   "pcm_s16le",
                              p},
                             {.searchPath = true});
        return p;
    }();
    return path;
}

void BM_EngineToDvd(benchmark::State& state) {
    const std::string source = Source();
    benchengine::PrepareEngine(Folder() / "registry");
    for (auto _ : state) {
        tlxCompressProfile profile(benchengine::Services());
        profile.VideoFormat = tlxCompressProfile::FormatDVD;
        if (const char* error = benchengine::Convert(profile, source, Folder() / "engine.mpg")) {
            state.SkipWithError(error);
            break;
        }
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineToDvd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FfmpegTargetPalDvd(benchmark::State& state) {
    const std::string source = Source();
    const std::string output = (Folder() / "ffmpeg.mpg").string();
    for (auto _ : state) {
        const tlx::win32::ChildExit exit = tlx::win32::RunChild(
            {"ffmpeg", "-y", "-v", "error", "-i", source, "-target", "pal-dvd", output}, {.searchPath = true});
        if (!exit.Succeeded())
            state.SkipWithError("ffmpeg failed");
    }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegTargetPalDvd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// How close the variable-rate video comes to the profile's average over longer pieces of
// detailed, moving pictures (a zooming fractal, and the test picture under film-like grain),
// converted to SVCD (arg 0 = 82) and DVD (83): "video" is the video stream's size over the
// rate's, "program" the program stream's over the profile's estimate (video with 10 % packing,
// plus the audio).
constexpr int kRateSeconds = 30;

std::string DetailedSource(int which) {
    static std::string made[2];
    if (made[which].empty()) {
        const char* video[2] = {"mandelbrot=size=720x576:rate=25",
                                "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t"};
        made[which] = (Folder() / ("detail" + std::to_string(which) + ".avi")).string();
        tlx::win32::RunChild({"ffmpeg",   "-y",
                              "-v",       "error",
                              "-f",       "lavfi",
                              "-i",       video[which],
                              "-f",       "lavfi",
                              "-i",       "sine=frequency=440:sample_rate=48000",
                              "-t",       std::to_string(kRateSeconds),
                              "-c:v",     "mpeg4",
                              "-q:v",     "2",
                              "-c:a",     "pcm_s16le",
                              made[which]},
                             {.searchPath = true});
    }
    return made[which];
}

void BM_VariableRateAverage(benchmark::State& state) {
    const std::string source = DetailedSource(int(state.range(1)));
    benchengine::PrepareEngine(Folder() / "registry");
    double video = 0, program = 0;
    xLogger log;
    log.SetErrorHook([](xLogger&, const CString&) {});
    ScopedLogReceiver receiver(log);
    for (auto _ : state) {
        tlxCompressProfile profile(benchengine::Services());
        profile.VideoFormat = int32_t(state.range(0));
        const fs::path output = Folder() / "rate.mpg";
        const char* error = benchengine::Convert(profile, source, output, true);
        std::string es;
        if (error || !profile.Run() || !LinuxPathFromWindows(profile.Run()->videoFile.GetPath(), es)) {
            for (int i = 0; i < log.GetCount(); ++i)
                std::fprintf(stderr, "%s\n", static_cast<const char*>(log.GetAt(i).text));
            state.SkipWithError(error ? error : "no video stream");
            break;
        }
        const double rate = profile.GetBitrate(false), audio = profile.GetBitrate(true);
        video = double(fs::file_size(es)) / (rate * kRateSeconds / 8);
        program = double(fs::file_size(output)) / ((rate * 1.1 + audio) * kRateSeconds / 8);
    }
    state.counters["video"] = video;
    state.counters["program"] = program;
}
BENCHMARK(BM_VariableRateAverage)
    ->ArgsProduct({{tlxCompressProfile::FormatSVCD, tlxCompressProfile::FormatDVD}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

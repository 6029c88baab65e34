// Decoding a 720x576 MPEG-2 program stream through the filter graph (file source, MPEG-2
// splitter, video decoder, Null Renderer, no clock) beside FFmpeg's own `ffmpeg -i X -f null -`.
// The stream is made once by FFmpeg into the temporary folder; both report frames per second.
#include "DshowDecodeGraph.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace dshowbench;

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
        "-target pal-dvd -an " +
        Input;
    return std::system(command.c_str()) == 0;
}

void DecodeMpeg2ThroughGraph(benchmark::State& state) {
    if (!MakeInput()) {
        state.SkipWithError("FFmpeg could not make the input stream");
        return;
    }
    SetUpLayer(Folder);
    for (auto _ : state)
        if (!DecodeThroughGraph(Input)) {
            state.SkipWithError("the graph did not play the file to its end");
            return;
        }
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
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
    state.counters["fps"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(DecodeMpeg2ThroughGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecodeMpeg2WithFFmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Demultiplexing a 1 GB DVD program stream (MPEG-2 video, AC-3 audio, navigation packs) into its
// video and audio elementary streams, beside a plain copy of the same file in the same run.
#include "BenchMedia.h"

#include "mpeg/mpegdemux.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace benchmedia;

// Runs the body with standard output (the demultiplexer's report) sent to /dev/null.
template <class F> void quietly(F body) {
    std::fflush(stdout);
    const int saved = dup(1), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(quiet);
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(Input)));
}

void DemuxDvdStream(benchmark::State& state) {
    const std::string video = Folder + "/demux.m2v", audio = Folder + "/demux.ac3";
    DemuxTrack tracks[2] = {{4, 0xE0, -1, video.c_str(), &tracks[1]}, {5, 0xBD, 0x80, audio.c_str(), nullptr}};
    quietly(
        [&] { timeRuns(state, makeInput(), [&] { return mpegdemuxtracks(Input.c_str(), tracks, nullptr) == 0; }); });
    countBytes(state);
}

// The export that takes the first video and the first MPEG audio stream.
void DemuxBothStreamsExport(benchmark::State& state) {
    const std::string video = Folder + "/export.m2v", audio = Folder + "/export.mpa";
    quietly([&] {
        timeRuns(state, makeInput(), [&] { return mpegdemux(Input.c_str(), video.c_str(), audio.c_str()) == 0; });
    });
    countBytes(state);
}

// The peer: cp of the same file.
void CopyDvdStream(benchmark::State& state) {
    timeRuns(state, makeInput(), [] { return run("cp " + Input + " " + Folder + "/copy.vob"); });
    countBytes(state);
}

} // namespace

BENCHMARK(DemuxDvdStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DemuxBothStreamsExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CopyDvdStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

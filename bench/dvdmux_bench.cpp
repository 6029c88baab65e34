// The DVD muxer on the video and AC-3 audio of a 1 GB DVD stream, beside FFmpeg's DVD muxer on the
// same elementary streams in the same run. The muxer's log takes everything but debug lines, as the
// program's does while no one traces them.
#include "BenchMedia.h"

#include "mpeg/MuxContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace benchmedia;

int dropLine(int, const char*) {
    return 0;
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) *
        static_cast<int64_t>(std::filesystem::file_size(Video) + std::filesystem::file_size(Audio)));
}

void MuxDvdStreams(benchmark::State& state) {
    mpdx::StreamDescription video, audio;
    video.kind = mpdx::StreamKindVideo;
    video.file = Video;
    audio.kind = mpdx::StreamKindAc3;
    audio.file = Audio;
    timeRuns(state, makeElementaryStreams(), [&] {
        mpdx::MuxInput input;
        input.streams = {video, audio};
        input.output = Folder + "/mux.vob";
        mpdx::MuxContext context;
        context.log.callback = dropLine;
        context.log.maxLevel = mpdx::LogLevelInfo;
        context.openStreams(input);
        return context.multiplex() > 0;
    });
    countBytes(state);
}

// The peer: FFmpeg's DVD muxer, stream copy.
void FfmpegMuxDvdStreams(benchmark::State& state) {
    timeRuns(state, makeElementaryStreams(), [] {
        return run("ffmpeg -nostdin -v fatal -y -i " + Video + " -i " + Audio + " -c copy -f dvd " + Folder +
                   "/ffmpeg.vob");
    });
    countBytes(state);
}

} // namespace

BENCHMARK(MuxDvdStreams)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FfmpegMuxDvdStreams)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

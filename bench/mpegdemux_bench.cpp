// Demultiplexing a 1 GB DVD program stream (MPEG-2 video, AC-3 audio, navigation packs) into its
// video and audio elementary streams.  The stream is made once by FFmpeg into the temporary folder.
#include "mpeg/mpegdemux.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string Folder = "/tmp/tlx_mpegdemux_bench";
const std::string Input = Folder + "/dvd_1gb.vob";

bool bigEnough() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(Input, ec);
    return !ec && size >= 1000000000ull;
}

bool makeInput() {
    if (bigEnough())
        return true;
    std::filesystem::create_directories(Folder);
    // Noise keeps the video near its 9 Mbit/s ceiling: 860 seconds make just over 1 GB.
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=30:allf=t "
        "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 860 -target pal-dvd -b:v 9000k "
        "-maxrate 9000k -b:a 448k " +
        Input;
    return std::system(command.c_str()) == 0 && bigEnough();
}

void DemuxDvdStream(benchmark::State& state) {
    if (!makeInput()) {
        state.SkipWithError("FFmpeg could not make the input stream");
        return;
    }
    const std::string video = Folder + "/video.m2v", audio = Folder + "/audio.ac3";
    DemuxTrack tracks[2] = {{4, 0xE0, -1, video.c_str(), &tracks[1]}, {5, 0xBD, 0x80, audio.c_str(), nullptr}};
    // The report goes to /dev/null while measuring.
    std::fflush(stdout);
    const int saved = dup(1), quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    for (auto _ : state)
        if (mpegdemuxtracks(Input.c_str(), tracks, nullptr) != 0)
            state.SkipWithError("demultiplexing failed");
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(quiet);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(Input)));
}

} // namespace

BENCHMARK(DemuxDvdStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

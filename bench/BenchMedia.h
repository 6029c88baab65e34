// The media of the MPEG benchmarks, made by FFmpeg at bench time and kept in the temporary folder
// for later runs: a 1 GB DVD program stream and its two elementary streams.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchmedia {

const std::string Folder = "/tmp/tlx_mpegdemux_bench";
const std::string Input = Folder + "/dvd_1gb.vob";
const std::string Video = Folder + "/video.m2v";
const std::string Audio = Folder + "/audio.ac3";

inline bool atLeast(const std::string& path, unsigned long long bytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size >= bytes;
}

// Runs a command with its output thrown away; true when it succeeded.
inline bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// MPEG-2 video near its 9 Mbit/s ceiling (noise keeps it there) and AC-3 audio: 860 seconds make
// just over 1 GB.
inline bool makeInput() {
    if (atLeast(Input, 1000000000ull))
        return true;
    std::filesystem::create_directories(Folder);
    return run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=30:allf=t "
               "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 860 -target pal-dvd -b:v 9000k "
               "-maxrate 9000k -b:a 448k " +
               Input) &&
           atLeast(Input, 1000000000ull);
}

// The video and audio of the program stream as FFmpeg copies them out.
inline bool makeElementaryStreams() {
    if (atLeast(Video, 900000000ull) && atLeast(Audio, 1000000ull))
        return true;
    return makeInput() && run("ffmpeg -nostdin -v fatal -y -i " + Input + " -map 0:v -c copy -f mpeg2video " + Video +
                              " -map 0:a -c copy -f ac3 " + Audio);
}

// Times `once` (true on success) for each iteration when the media could be made.
template <class F> void timeRuns(benchmark::State& state, bool mediaMade, F once) {
    if (!mediaMade) {
        state.SkipWithError("FFmpeg could not make the media");
        return;
    }
    for (auto _ : state)
        if (!once())
            state.SkipWithError("the run failed");
}

} // namespace benchmedia

// Multiplexing about 1 GB of DVD elementary streams (MPEG-2 video, AC-3 audio) into one DVD
// program stream through the mux driver and its helper program. The inputs are made once by
// FFmpeg into the temporary folder: one minute of each, repeated (elementary streams join at
// their sequence and frame headers).
#include "mpeg/MplexDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Folder = "/tmp/tlx_mplex_bench";
const fs::path Video = Folder / "video_1gb.m2v";
const fs::path Audio = Folder / "audio_1gb.ac3";
constexpr int Repeats = 17;

bool repeatInto(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    const std::vector<char> one((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(target, std::ios::binary);
    for (int i = 0; i < Repeats && out; ++i)
        out.write(one.data(), static_cast<std::streamsize>(one.size()));
    return !one.empty() && out.good();
}

bool makeInputs() {
    std::error_code ec;
    if (fs::file_size(Video, ec) >= 900000000ull && fs::exists(Audio))
        return true;
    fs::create_directories(Folder);
    const fs::path video = Folder / "minute.m2v", audio = Folder / "minute.ac3";
    // Noise keeps the video at its 8 Mbit/s rate.
    const std::string makeVideo =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=30:allf=t -t 60 "
        "-c:v mpeg2video -b:v 8000k -minrate 8000k -maxrate 8000k -bufsize 1835k -g 12 -bf 2 -pix_fmt yuv420p "
        "-f mpeg2video " +
        video.string();
    const std::string makeAudio = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 "
                                  "-t 60 -ac 2 -c:a ac3 -b:a 448k -f ac3 " +
                                  audio.string();
    return std::system(makeVideo.c_str()) == 0 && std::system(makeAudio.c_str()) == 0 && repeatInto(video, Video) &&
           repeatInto(audio, Audio);
}

void MuxDvdStreams(benchmark::State& state) {
    if (!makeInputs()) {
        state.SkipWithError("FFmpeg could not make the input streams");
        return;
    }
    const mpdx::Multiplexer multiplexer(TLX_MPLEX_HELPER);
    const fs::path output = Folder / "muxed.mpg";
    for (auto _ : state)
        if (multiplexer.muxFiles(output.c_str(), Video.c_str(), Audio.c_str(), mpdx::MuxFormatDvd, 0, 0, 0, nullptr) !=
            mpdx::MuxCompleted)
            state.SkipWithError("multiplexing failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(Video) + fs::file_size(Audio)));
}

} // namespace

BENCHMARK(MuxDvdStreams)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

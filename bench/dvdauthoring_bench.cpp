// Authoring a 4 GB title: the mux stage (elementary streams to a VOB), the VIDEO_TS stage (scan, patch,
// information files, copy), and dvdauthor making a file set of the same VOB for comparison. The input is
// a 20-second MPEG-2 stream at 9 Mbit/s and its MPEG audio, made once by FFmpeg and repeated to 4 GB.
#include "dvd/DvdAuthoringJob.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Folder = "/tmp/tlx_dvdauthoring_bench";
const fs::path Video = Folder / "title.m2v";
const fs::path Audio = Folder / "title.mp2";
const fs::path Vob = Folder / "work" / "track0.vob";
constexpr uintmax_t kTitleBytes = 4000000000ull;

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Appends copies of piece to target until it holds at least bytes.
bool repeatInto(const fs::path& piece, const fs::path& target, uintmax_t bytes) {
    std::ifstream in(piece, std::ios::binary);
    const std::vector<char> chunk((std::istreambuf_iterator<char>(in)), {});
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    for (uintmax_t written = 0; written < bytes && !chunk.empty(); written += chunk.size())
        out.write(chunk.data(), std::streamsize(chunk.size()));
    return bool(out) && !chunk.empty();
}

bool makeInput() {
    std::error_code ec;
    if (fs::file_size(Video, ec) >= kTitleBytes && fs::exists(Audio))
        return true;
    fs::create_directories(Folder);
    const fs::path v = Folder / "piece.m2v", a = Folder / "piece.mp2";
    if (!run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=30:allf=t -t 20 "
             "-c:v mpeg2video -b:v 9000k -minrate 9000k -maxrate 9000k -bufsize 1835k -g 12 -bf 2 -pix_fmt yuv420p "
             "-f mpeg2video " +
             v.string()) ||
        !run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 -ac 2 -c:a mp2 "
             "-b:a 192k -f mp2 " +
             a.string()))
        return false;
    // The same number of copies of both keeps them the same length.
    const uintmax_t copies = kTitleBytes / fs::file_size(v) + 1;
    return repeatInto(v, Video, copies * fs::file_size(v)) && repeatInto(a, Audio, copies * fs::file_size(a));
}

mpdx::DvdAuthoringJob job(const std::string& volume) {
    mpdx::DvdAuthoringJob j;
    j.workDir = (Folder / "work").string();
    j.volumeDir = (Folder / volume).string();
    mpdx::DvdJobEntry title;
    title.kind = 1;
    title.file = Video.string();
    title.audio.push_back({1, Audio.string(), ""});
    j.titles.push_back(title);
    return j;
}

void MultiplexTitle4GB(benchmark::State& state) {
    if (!makeInput()) {
        state.SkipWithError("FFmpeg could not make the input streams");
        return;
    }
    for (auto _ : state) {
        mpdx::DvdAuthoringJob j = job("unused");
        mpdx::DvdMuxResult result;
        if (mpdx::multiplexDvd(j, result) != mpdx::DvdOk)
            state.SkipWithError("multiplexDvd failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(Vob)));
}

void AuthorVideoTs4GB(benchmark::State& state) {
    if (!fs::exists(Vob)) {
        state.SkipWithError("run MultiplexTitle4GB first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Folder / "ours");
        mpdx::DvdAuthoringJob j = job("ours");
        mpdx::DvdMuxResult result;
        result.vmgvob = (Folder / "work" / "video_ts.vob").string();
        result.title.push_back(Vob.string());
        state.ResumeTiming();
        if (mpdx::authorDvd(j, result) != mpdx::DvdOk)
            state.SkipWithError("authorDvd failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(Vob)));
    fs::remove_all(Folder / "ours");
}

// The reference tool on the same VOB: title set, then the video manager.
void DvdauthorVideoTs4GB(benchmark::State& state) {
    if (!fs::exists(Vob)) {
        state.SkipWithError("run MultiplexTitle4GB first");
        return;
    }
    const std::string out = (Folder / "reference").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (!run("dvdauthor -o " + out + " -t " + Vob.string()) || !run("dvdauthor -o " + out + " -T"))
            state.SkipWithError("dvdauthor failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(Vob)));
    fs::remove_all(out);
}

BENCHMARK(MultiplexTitle4GB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(AuthorVideoTs4GB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DvdauthorVideoTs4GB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// Mastering a 4 GB VIDEO_TS folder into a UDF/ISO image, beside genisoimage's DVD-Video mode and a plain
// copy of the folder. The folder is made once by FFmpeg and dvdauthor into the temporary folder: sixteen
// chains of one 260 MB program stream.
#include "dvd/MasterImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path Folder = "/tmp/tlx_masterimage_bench";
const fs::path Volume = Folder / "volume";
const fs::path Output = Folder / "out";

uint64_t folderBytes() {
    uint64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Volume / "VIDEO_TS", ec))
        bytes += entry.file_size();
    return bytes;
}

bool makeVolume() {
    if (folderBytes() >= 4000000000ull)
        return true;
    fs::create_directories(Folder);
    fs::remove_all(Volume);
    // Noise keeps the video near its 8 Mbit/s: 250 seconds make about 260 MB. dvdauthor reads a file named
    // twice only once, so each chain gets its own name (a hard link).
    std::string chains, links;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "title" + std::to_string(i) + ".mpg";
        chains += "<pgc><vob file=\"" + name + "\"/></pgc>";
        links += " && ln -f title.mpg " + name;
    }
    std::ofstream(Folder / "dvd.xml") << "<dvdauthor><vmgm/><titleset><titles>" << chains
                                      << "</titles></titleset></dvdauthor>\n";
    const std::string command =
        "cd " + Folder.string() +
        " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25,noise=alls=20:allf=t -f lavfi "
        "-i sine=frequency=440:sample_rate=48000 -t 250 -target pal-dvd -b:v 8000k -b:a 192k title.mpg" +
        links + " && VIDEO_FORMAT=PAL dvdauthor -o volume -x dvd.xml >dvdauthor.log 2>&1 && rm -f title*.mpg";
    return std::system(command.c_str()) == 0 && folderBytes() >= 4000000000ull;
}

bool volumeMade() {
    static const bool made = makeVolume(); // tried once per run
    return made;
}

template <typename Run> void measure(benchmark::State& state, Run run) {
    if (!volumeMade()) {
        state.SkipWithError("FFmpeg and dvdauthor could not make the 4 GB folder");
        return;
    }
    for (auto _ : state) {
        fs::remove_all(Output);
        fs::create_directories(Output);
        std::system("sync");
        if (!run()) {
            state.SkipWithError("the run failed");
            break;
        }
        std::system("sync");
    }
    fs::remove_all(Output);
    state.SetBytesProcessed(int64_t(state.iterations() * folderBytes()));
}

void MasterImage(benchmark::State& state) {
    measure(state,
            [] { return mpdx::masterImage(Volume.string(), (Output / "image.iso").string(), nullptr, nullptr) == 0; });
}

void Genisoimage(benchmark::State& state) {
    measure(state, [] {
        const std::string command =
            "genisoimage -quiet -dvd-video -udf -o " + (Output / "image.iso").string() + " " + Volume.string();
        return std::system(command.c_str()) == 0;
    });
}

void CopyFolder(benchmark::State& state) {
    measure(state, [] { return std::system(("cp -r " + Volume.string() + " " + Output.string()).c_str()) == 0; });
}

BENCHMARK(MasterImage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(Genisoimage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(CopyFolder)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

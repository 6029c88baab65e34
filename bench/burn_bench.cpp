// A data disc holding a file over 4 GiB (a sparse file, so the disc needs level 3 and several
// extents) burnt to a file standing for the disc, then listed and checked with xorriso. Too slow
// for the test suite: writing 4 GiB takes tens of seconds.
#include "maker/libraries/BurnJob.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Quiet : maker::iBurnObserver {
    std::string last;
    void Status(const std::string& text) override { last = text; }
    void Progress(int, int) override {}
    bool CancelRequested() override { return false; }
};

void BM_DataDiscOver4GiB(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("tlx burn bench " + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string big = (folder / "big.dat").string(), small = (folder / "small.txt").string();
    std::ofstream{big};
    fs::resize_file(big, (4ull << 30) + 4096);
    std::ofstream(small) << "small";
    const std::string disc = (folder / "disc.img").string();
    for (auto _ : state) {
        Quiet observer;
        if (maker::RunBurnJob({maker::BurnDataDisc, "", {big, small}, "stdio:" + disc}, observer) !=
            maker::BurnSucceeded) {
            state.SkipWithError(("burn failed: " + observer.last).c_str());
            break;
        }
        std::string listing;
        maker::SystemRunner().Run({"xorriso", "-indev", "stdio:" + disc, "-lsl", "/"}, [&](const std::string& line) {
            listing += line + "\n";
            return true;
        });
        if (listing.find("4294971392") == std::string::npos || listing.find("small.txt") == std::string::npos) {
            state.SkipWithError(("xorriso does not list the files: " + listing).c_str());
            break;
        }
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(fs::file_size(disc)));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DataDiscOver4GiB)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

// Program streams made at test time by FFmpeg's command-line tool from its test sources, with
// the elementary streams FFmpeg itself extracts from them by stream copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace mpegtest {

using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One folder per test process, removed at exit.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("tlx_mpeg_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return p;
    }();
    return folder;
}

// Runs a command that makes test media. A failure fails the test here, so that no later check
// compares two empty files.
inline bool run(const std::string& command) {
    const bool ok = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    if (!ok)
        ADD_FAILURE() << "could not make test media: " << command;
    return ok;
}

struct Sample {
    std::filesystem::path program; // the program stream
    std::filesystem::path video;   // FFmpeg's copy of its video elementary stream
    std::filesystem::path audio;   // and of its audio elementary stream
};

// target: "pal-dvd" (MPEG-2, AC-3 in private stream 1, navigation packs), "pal-vcd" (MPEG-1,
// MPEG audio), "pal-svcd" (MPEG-2, MPEG audio).  Made once per process.
inline const Sample& sample(const std::string& target) {
    static std::map<std::string, Sample> made;
    if (auto found = made.find(target); found != made.end())
        return found->second;
    const auto dir = scratchFolder();
    const bool dvd = target == "pal-dvd";
    const std::string size = target == "pal-vcd" ? "352x288" : target == "pal-svcd" ? "480x576" : "720x576";
    const std::string rate = target == "pal-vcd" ? "44100" : "48000";
    Sample s{dir / (target + (dvd ? ".vob" : ".mpg")), dir / (target + ".m2v"),
             dir / (target + (dvd ? ".ac3" : ".mp2"))};
    run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size +
        ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=" + rate + " -t 2 -target " + target + " " +
        s.program.string());
    run("ffmpeg -nostdin -v error -y -i " + s.program.string() + " -map 0:v -c copy -f mpeg2video " + s.video.string());
    run("ffmpeg -nostdin -v error -y -i " + s.program.string() + " -map 0:a -c copy -f " + (dvd ? "ac3 " : "mp2 ") +
        s.audio.string());
    return made.emplace(target, s).first->second;
}

} // namespace mpegtest

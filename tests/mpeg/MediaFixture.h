// Program streams made at test time by FFmpeg's command-line tool from its test sources, with
// the elementary streams FFmpeg itself extracts from them by stream copy.
#pragma once

#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace mpegtest {

using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const std::filesystem::path& path) {
    return testsupport::readBytes(path);
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    testsupport::writeBytes(path, bytes);
}

// One folder per test process, removed at exit.
inline const std::filesystem::path& scratchFolder() {
    return testsupport::processScratch();
}

// Runs a command that makes test media; a missing tool (the command's first word) or a failure ends
// the test here, naming it, so that no later check compares two empty files.
inline void run(const std::string& command) {
    const std::string tool = command.substr(0, command.find(' '));
    testsupport::runTool({tool.c_str()}, command);
}

// The file `name` made by one FFmpeg command whose last argument is the output, cached on disk by the command.
inline std::filesystem::path ffmpegMade(const std::string& name, const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " ";
    const auto folder = testsupport::cachedMedia(command + name, [&](const std::filesystem::path& work) {
        testsupport::runTool({"ffmpeg"}, command + "'" + (work / name).string() + "'");
    });
    return folder / name;
}

struct Sample {
    std::filesystem::path program; // the program stream
    std::filesystem::path video;   // FFmpeg's copy of its video elementary stream
    std::filesystem::path audio;   // and of its audio elementary stream
};

// target: "pal-dvd" (MPEG-2, AC-3 in private stream 1, navigation packs), "pal-vcd" (MPEG-1,
// MPEG audio), "pal-svcd" (MPEG-2, MPEG audio).  Made once per machine, cached by the recipe.
inline const Sample& sample(const std::string& target) {
    static std::map<std::string, Sample> made;
    if (auto found = made.find(target); found != made.end())
        return found->second;
    const bool dvd = target == "pal-dvd";
    const std::string size = target == "pal-vcd" ? "352x288" : target == "pal-svcd" ? "480x576" : "720x576";
    const std::string rate = target == "pal-vcd" ? "44100" : "48000";
    const std::string program = target + (dvd ? ".vob" : ".mpg"), video = target + ".m2v",
                      audio = target + (dvd ? ".ac3" : ".mp2");
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size +
                             ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=" + rate + " -t 2 -target " + target +
                             " " + program + " && ffmpeg -nostdin -v error -y -i " + program +
                             " -map 0:v -c copy -f mpeg2video " + video + " && ffmpeg -nostdin -v error -y -i " +
                             program + " -map 0:a -c copy -f " + (dvd ? "ac3 " : "mp2 ") + audio;
    const auto folder = testsupport::cachedMedia(make, [&](const std::filesystem::path& work) {
        testsupport::runTool({"ffmpeg"}, "cd '" + work.string() + "' && " + make);
    });
    return made.emplace(target, Sample{folder / program, folder / video, folder / audio}).first->second;
}

} // namespace mpegtest

// Test media for the maker's libraries: VCD and SVCD program streams multiplexed by our mux
// driver from FFmpeg's test sources, and tools run with argument vectors (names hold blanks).
#pragma once

#include "tests/mpeg/BuildMultiplexer.h"
#include "mpeg/MplexDriver.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestPaths.h"
#include "maker/libraries/ProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace makertest {

namespace fs = std::filesystem;

// One folder per test process, its name with blanks and dots, removed at exit. The path is never
// destroyed, so that it is still there when the exit handler runs.
inline const fs::path& scratch() {
    static const fs::path* folder = [] {
        auto* p = new fs::path(fs::temp_directory_path() / ("tlx maker.test " + std::to_string(getpid())));
        fs::create_directories(*p);
        std::atexit([] { fs::remove_all(scratch()); });
        return p;
    }();
    return *folder;
}

// The merged output of a tool; the status goes to *status when asked for.
inline std::string tool(const std::vector<std::string>& argv, int* status = nullptr) {
    std::string out;
    const int rc = maker::SystemRunner().Run(argv, [&](const std::string& line) {
        out += line + "\n";
        return true;
    });
    if (status)
        *status = rc;
    return out;
}

// A missing FFmpeg or a failed run ends the test here, naming it.
inline bool ffmpeg(std::vector<std::string> args) {
    testsupport::requireTools({"ffmpeg"});
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    int status = 0;
    const std::string out = tool(args, &status);
    if (status != 0)
        throw testsupport::ToolFailure("could not make test media: " + out);
    return true;
}

// A VCD ("vcd") or SVCD ("svcd") program stream of the given seconds, or a DVD-sized MPEG-2
// stream multiplexed as VCD ("bad"), which no VCD may hold. Made once per process.
inline std::string track(const std::string& kind, double seconds = 1.0) {
    static std::map<std::string, std::string> made;
    if (auto f = made.find(kind); f != made.end())
        return f->second;
    const std::string base = (scratch() / ("track " + kind)).string();
    const bool svcd = kind == "svcd";
    const std::string video = base + (svcd ? ".m2v" : ".m1v"), audio = base + ".mp2";
    const std::string t = std::to_string(seconds);
    std::vector<std::string> v = {
        "-f", "lavfi",
        "-i", std::string("testsrc=rate=25:size=") + (kind == "vcd" ? "352x288" : svcd ? "480x576" : "720x576"),
        "-t", t};
    if (kind == "vcd")
        v.insert(v.end(), {"-c:v", "mpeg1video", "-b:v", "1150k", "-maxrate", "1150k", "-minrate", "1150k", "-bufsize",
                           "327680", "-g", "15", "-f", "mpeg1video", video});
    else
        v.insert(v.end(), {"-c:v", "mpeg2video", "-b:v", svcd ? "2000k" : "6000k", "-maxrate", svcd ? "2000k" : "8000k",
                           "-bufsize", svcd ? "1835008" : "1835008", "-g", "15", "-f", "mpeg2video", video});
    ffmpeg(v);
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", t, "-ac", "2", "-c:a", "mp2", "-b:a",
            "224k", "-f", "mp2", audio});
    const std::string program = base + ".mpg";
    const int result = BuildMultiplexer().muxFiles(program.c_str(), video.c_str(), audio.c_str(),
                                                   svcd ? mpdx::MuxFormatSvcd : mpdx::MuxFormatVcd, 0, 0, 0, nullptr);
    EXPECT_EQ(result, 0) << "muxing " << kind;
    return made.emplace(kind, program).first->second;
}

} // namespace makertest

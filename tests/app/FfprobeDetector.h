// The media details of a file as ffprobe reports them, run with an argument vector (the path is
// never read by a shell): the stand-in detector of the application tests.
#pragma once

#include "app/iMediaDetector.h"
#include "tests/support/TestMedia.h"

#include "platform/win32/DrivePaths.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the program with the arguments and returns its standard output; throws ToolFailure when it
// cannot start; `status` gets its exit status.
inline std::string RunForOutput(const std::vector<std::string>& args, int& status) {
    testsupport::requireTools({args[0].c_str()});
    int fds[2];
    if (pipe(fds) != 0)
        throw testsupport::ToolFailure("no pipe for " + args[0]);
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, &status, 0);
    return out;
}

// ffprobe's "flat" answer for a file: key -> value with the quotes removed.
inline std::map<std::string, std::string> ProbeFlat(const std::string& linuxPath) {
    int status = 0;
    std::string out = RunForOutput({"ffprobe", "-v", "error", "-show_entries",
                                    "stream=codec_type,width,height,avg_frame_rate,r_frame_rate:format=duration,size",
                                    "-of", "flat", linuxPath},
                                   status);
    std::map<std::string, std::string> values;
    if (status != 0)
        return values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

inline double ParseRate(const std::string& rate) {
    size_t slash = rate.find('/');
    if (slash == std::string::npos)
        return std::atof(rate.c_str());
    double den = std::atof(rate.c_str() + slash + 1);
    return den > 0 ? std::atof(rate.substr(0, slash).c_str()) / den : 0;
}

class FfprobeDetector : public iMediaDetector {
public:
    bool Detect(LPCSTR path, MediaDetails& details) override {
        std::string native;
        if (!LinuxPathFromWindows(path, native))
            return false;
        auto v = ProbeFlat(native);
        if (v.empty())
            return false;
        MediaDetails found;
        bool video = false;
        for (int i = 0; v.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
            const std::string key = "streams.stream." + std::to_string(i) + ".";
            const std::string type = v[key + "codec_type"];
            if (type == "audio")
                found.hasAudio = true;
            if (type == "video" && !video) {
                video = true;
                found.imageSize = {std::atoi(v[key + "width"].c_str()), std::atoi(v[key + "height"].c_str())};
                found.frameRate = ParseRate(v[key + "avg_frame_rate"]);
                if (found.frameRate <= 0)
                    found.frameRate = ParseRate(v[key + "r_frame_rate"]);
            }
        }
        found.length = static_cast<LONGLONG>(std::atof(v["format.duration"].c_str()) * 1e7 + 0.5);
        details = found;
        return true;
    }
};

// The detector the tests' cutters learn their clips from.
inline FfprobeDetector& TestDetector() {
    static FfprobeDetector detector;
    return detector;
}

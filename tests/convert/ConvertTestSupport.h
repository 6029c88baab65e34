// A stand-in for the filter graph of a conversion job and a listener that keeps what it heard.
#pragma once

#include "convert/ConversionGraph.h"
#include "convert/ConvertJob.h"

#include "foundation/xLogger.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "tests/support/PumpUntil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct FakeGraph : iConversionGraph {
    HRESULT runResult = 0;
    int runs = 0, stops = 0, releases = 0;
    HRESULT Run(tlxCompressProfile&) override {
        ++runs;
        return runResult;
    }
    void Stop() override { ++stops; }
    void Release() override { ++releases; }
};

// A listener that keeps the progress ticks, the completions and the last results (the files as
// Linux paths with their discs).
struct RecordingListener : tlxCompressNotify {
    int completions = 0, ticks = 0;
    bool failed = false;
    std::vector<std::pair<std::string, int>> files;
    void OnProgress() override { ++ticks; }
    void OnComplete(const ConvertResults& r) override {
        ++completions;
        failed = r.failed;
        files.clear();
        for (int i = 0; i < r.files.GetSize(); ++i) {
            std::string native;
            LinuxPathFromWindows(r.files[i].file.GetPath(), native);
            files.emplace_back(native, r.files[i].disc);
        }
    }
};

// The graph's events arrive as this thread's messages.
using testsupport::PumpUntil;

// Every entry of the log, one a line (shown when a check fails).
inline std::string LogText(xLogger& log) {
    std::string all;
    for (int i = 0; i < log.GetCount(); ++i)
        all += std::string(log.GetAt(i).text) + "\n";
    return all;
}

// What a shell command writes to its standard output.
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Whether FFmpeg on this machine has the encoder (sources made with it cannot be made without).
inline bool HaveEncoder(const char* name) {
    return Capture("ffmpeg -hide_banner -encoders 2>/dev/null").find(std::string(" ") + name + " ") !=
           std::string::npos;
}

// Where the flash and the beep of a sync source (convtest::SyncRecipe) fall in a file, in seconds: the
// end of the picture's first black stretch and of the sound's first silence; -1 where none is found.
struct FlashAndBeep {
    double flash = -1, beep = -1;
};
inline FlashAndBeep FlashAndBeepOf(const std::string& file) {
    const std::string text = Capture("ffmpeg -nostdin -i '" + file +
                                     "' -vf blackdetect=d=0.5 -af silencedetect=n=-30dB:d=0.5 -f null - 2>&1");
    const auto after = [&](const char* label) {
        const size_t at = text.find(label);
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + std::strlen(label));
    };
    return {after("black_end:"), after("silence_end: ")};
}

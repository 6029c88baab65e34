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

// A stand-in for the filter graph of a conversion job and a listener that keeps what it heard.
#pragma once

#include "convert/ConversionGraph.h"
#include "convert/ConvertJob.h"

#include "foundation/xLogger.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <chrono>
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

// Dispatches this thread's messages (the graph's events among them) until done() or the time is
// up; false on the time-out.
template <class Done> bool PumpUntil(Done done, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Every entry of the log, one a line (shown when a check fails).
inline std::string LogText(xLogger& log) {
    std::string all;
    for (int i = 0; i < log.GetCount(); ++i)
        all += std::string(log.GetAt(i).text) + "\n";
    return all;
}

// The fixture of tests that run real conversions: the graph layer's, the media filters' and the
// maker's classes in a registry of the test's own, the mplex helper, the test's log as the receiver
// of the engine's lines, and a listener the jobs report to.
#pragma once

#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "foundation/LogReceiver.h"

#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/MakerClasses.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <unistd.h>

class ConversionEngineTest : public testing::Test {
protected:
    void SetUp() override {
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        maker::filters::RegisterMakerClasses();
        log.SetErrorHook([](xLogger&, const CString&) {});
        receiver.emplace(log);
    }
    void TearDown() override { receiver.reset(); }

    // Runs the job to its completion (the graph's events arrive as messages); false when it did
    // not start or did not end within the time.
    bool RunToEnd(tlxCompressProfile& p, ConvertJob& job, int seconds = 120) {
        const int before = listener.completions;
        return p.Convert(job) &&
               PumpUntil([&] { return listener.completions > before; }, std::chrono::seconds(seconds));
    }
    std::string LogText() { return ::LogText(log); }
    // Converts the file (a Linux path) with the profile into `destination`, from the first disc on: the
    // one program stream the job made, or an empty path, the failure recorded, when it did not end with
    // exactly one.
    std::filesystem::path ConvertOne(tlxCompressProfile& p, const std::filesystem::path& source,
                                     const std::filesystem::path& destination) {
        ConvertJob job;
        job.source = WindowsPathFromLinux(source.string()).c_str();
        job.destination = WindowsPathFromLinux(destination.string()).c_str();
        job.listener = &listener;
        job.resetTotals = true;
        listener.files.clear();
        if (!RunToEnd(p, job)) {
            ADD_FAILURE() << "the conversion of " << source << " did not end\n" << LogText();
            return {};
        }
        if (listener.failed || listener.files.size() != 1) {
            ADD_FAILURE() << "the conversion of " << source << (listener.failed ? " failed" : " did not make one file")
                          << " (" << listener.files.size() << " files)\n"
                          << LogText();
            return {};
        }
        return listener.files[0].first;
    }

    ScratchRegistry registry{"convert_engine_" + std::to_string(getpid())};
    xLogger log;
    std::optional<ScopedLogReceiver> receiver; // the engine's lines reach the test's log
    RecordingListener listener;
};

// Starting a job: what refuses it (a target without a writer, no graph, a missing source, a graph
// that is not built or does not run), each leaving the profile idle with its graph released, and
// a job that starts and completes.
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "foundation/LogReceiver.h"

#include "tests/convert/ConvertTestSupport.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

using P = tlxCompressProfile;

// Hands out the test's graph (none when it makes none).
struct Factory : iConversionGraphFactory {
    FakeGraph graph;
    int creates = 0;
    bool makesNone = false;
    iConversionGraph* Create(iConversionGraph*) override {
        ++creates;
        return makesNone ? nullptr : &graph;
    }
};

// A profile whose graph sections "build" with the given result.
struct Profile : P {
    using P::P;
    int buildResult = 0;
    int builds = 0;
    int BuildGraph(ConvertJob&) override {
        ++builds;
        return buildResult;
    }
};

struct Listener : tlxCompressNotify {
    int completions = 0;
    void OnProgress() override {}
    void OnComplete(const ConvertResults&) override { ++completions; }
};

class Convert : public testing::Test {
protected:
    void SetUp() override {
        log.SetErrorHook([](xLogger&, const CString&) {});
        receiver.emplace(log);
        const std::string folder = ScratchFolder("convert_job_" + std::to_string(getpid()));
        std::ofstream(LinuxPath(folder) + "/source.avi") << "not really a movie";
        job.source = (folder + "\\source.avi").c_str();
        job.destination = (folder + "\\out.avi").c_str();
        job.listener = &listener;
    }
    void TearDown() override { receiver.reset(); }
    std::string LastError() {
        for (int i = log.GetCount() - 1; i >= 0; --i)
            if (log.GetAt(i).level == xLogger::LevelError)
                return std::string(log.GetAt(i).text);
        return "";
    }

    ScratchRegistry registry{"convert_job_registry_" + std::to_string(getpid())};
    xLogger log;
    std::optional<ScopedLogReceiver> receiver; // the engine's lines reach the test's log
    Factory factory;
    Listener listener;
    ConvertJob job;
};

TEST_F(Convert, RefusalsLeaveTheProfileIdle) {
    struct Case {
        const char* what;
        int32_t format;
        bool factory, sourceExists;
        int buildResult;
        HRESULT runResult;
        const char* error;
        int builds, runs, releases;
    } cases[] = {
        {"RealMedia", P::FormatReal, true, true, 0, 0, "RealVideo not supported in this version.", 0, 0, 0},
        {"no media layer", P::FormatDVD, false, true, 0, 0, "No filter graph can be made for the conversion.", 0, 0, 0},
        {"missing source", P::FormatDVD, true, false, 0, 0, "missing.avi", 0, 0, 1},
        {"not built", P::FormatAVI, true, true, -1, 0, "The conversion graph could not be built.", 1, 0, 1},
        {"built with a reported error", P::FormatAVI, true, true, 3, 0, "", 1, 0, 1},
        {"does not run", P::FormatVCD, true, true, 0, static_cast<HRESULT>(0x80004005),
         "The conversion graph did not start: HRESULT 0x80004005", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p{TestConversion(factory)};
        p.VideoFormat = c.format;
        p.buildResult = c.buildResult;
        factory.graph = FakeGraph();
        factory.graph.runResult = c.runResult;
        factory.makesNone = !c.factory;
        const int before = log.GetCount();
        ConvertJob j = job;
        if (!c.sourceExists)
            j.source = "Z:\\nowhere\\missing.avi";
        EXPECT_FALSE(p.Convert(j));
        EXPECT_EQ(p.GetState(), P::StateIdle);
        EXPECT_EQ(p.builds, c.builds);
        EXPECT_EQ(factory.graph.runs, c.runs);
        EXPECT_EQ(factory.graph.releases, c.releases);
        if (*c.error)
            EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        else
            EXPECT_EQ(log.GetCount(), before + 3) << "a code the build reported is not reported again";
        // A completion that still arrives from the refused job is ignored.
        p.OnGraphEvent(kGraphComplete, 0, 0);
        EXPECT_EQ(listener.completions, 0);
    }
}

// The cutter hands its own graph: a refused job leaves it alone.
TEST_F(Convert, ARefusedJobLeavesTheCallersGraphAlone) {
    Profile p{TestConversion(factory)};
    p.VideoFormat = P::FormatReal;
    FakeGraph callers;
    job.graph = &callers;
    EXPECT_FALSE(p.Convert(job));
    EXPECT_EQ(callers.stops + callers.releases, 0);
    p.VideoFormat = P::FormatDVD;
    p.buildResult = -1;
    EXPECT_FALSE(p.Convert(job));
    EXPECT_EQ(callers.stops + callers.releases, 0);
    EXPECT_EQ(factory.graph.releases, 1); // the profile's own graph attached to it is released
}

TEST_F(Convert, AStartedJobRunsAndCompletes) {
    Profile p{TestConversion(factory)};
    p.VideoFormat = P::FormatDVD;
    job.streamsOnly = true;
    job.source = "";
    job.altSource = "";
    ConvertJob j = job;
    j.altSource = job.destination; // no source given: the alternative one is used
    std::ofstream(LinuxPath(std::string(job.destination.GetPath()))) << "x";
    ASSERT_TRUE(p.Convert(j));
    EXPECT_STREQ(j.source.GetPath(), job.destination.GetPath());
    EXPECT_EQ(p.GetState(), P::StateEncoding);
    EXPECT_EQ(factory.graph.runs, 1);
    EXPECT_EQ(p.builds, 1);
    p.OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_EQ(factory.graph.releases, 1);
    EXPECT_EQ(p.GetState(), P::StateIdle);
}

// The encoding options and the cutter take a profile's settings through their keyed form: taken
// from a profile whose job runs, they carry no job. The new profile's own job runs on the program's
// graphs and reports to its own listener; the running job goes on untouched.
TEST_F(Convert, SettingsTakenFromARunningProfileCarryNoJob) {
    Profile running{TestConversion(factory)};
    running.VideoFormat = P::FormatAVI;
    ASSERT_TRUE(running.Convert(job));
    const ConversionRun* runningJob = running.Run();
    ASSERT_NE(runningJob, nullptr);

    Profile copy{TestConversion(factory)};
    copy.CopyFrom(&running);
    EXPECT_EQ(copy.VideoFormat, P::FormatAVI);
    EXPECT_EQ(copy.Run(), nullptr);
    EXPECT_EQ(copy.GetState(), P::StateIdle);
    EXPECT_EQ(copy.Builder(), nullptr);
    EXPECT_TRUE(copy.Stop()); // nothing of the running job is stopped
    EXPECT_EQ(factory.graph.stops, 0);

    Listener own;
    ConvertJob second = job;
    second.listener = &own;
    ASSERT_TRUE(copy.Convert(second));
    ASSERT_NE(copy.Run(), nullptr);
    EXPECT_EQ(copy.Run()->graph, &factory.graph);
    EXPECT_EQ(factory.graph.runs, 2);
    copy.OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_EQ(own.completions, 1);
    EXPECT_EQ(listener.completions, 0);
    EXPECT_EQ(copy.GetState(), P::StateIdle);
    EXPECT_EQ(running.Run(), runningJob);
    EXPECT_EQ(running.GetState(), P::StateEncoding);
    running.OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_EQ(own.completions, 1);
}

} // namespace

// Running a job without its graph: each profile's own stop and done events, Stop, the graph's
// completion and abort, late completions, the grabber's counters, the encoder record, and how
// output is planned and placed on discs.
#include "convert/ConversionGraph.h"
#include "convert/DiscPlan.h"
#include "convert/ConvertLog.h"
#include "foundation/LogReceiver.h"
#include "convert/EncoderParams.h"
#include "convert/LogLoadedModules.h"
#include "convert/tlxCompressProfile.h"

#include "platform/win32/SyncApi.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

using P = tlxCompressProfile;

struct Listener : tlxCompressNotify {
    int progress = 0, completions = 0;
    bool failed = false;
    int files = -1;
    void OnProgress() override { ++progress; }
    void OnComplete(const ConvertResults& r) override {
        ++completions;
        failed = r.failed;
        files = r.files.GetSize();
    }
};

bool IsSet(HANDLE event) {
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// A job of `profile` on `graph`, reporting to `listener`; streams only, so that no multiplexer runs.
void Start(P& profile, FakeGraph& graph, Listener& listener) {
    ConvertJob job;
    job.graph = &graph;
    job.listener = &listener;
    job.destination = "Z:\\tmp\\never.mpg";
    job.streamsOnly = true;
    profile.BeginJob(job);
    profile.Run()->graph = &graph; // the graph the job runs on
}

// A quick copy worker of one profile: waits for its profile's stop request, then says it is done.
TEST(JobRun, EachProfileHasItsOwnStopAndDoneEvents) {
    P busy{TestConversion()}, other{TestConversion()};
    EXPECT_EQ(busy.WorkerDoneEvent(), nullptr); // no job yet: a stop returns at once
    FakeGraph g;
    Listener l;
    Start(busy, g, l);
    ResetEvent(busy.WorkerDoneEvent());
    std::thread worker([&] {
        WaitForSingleObject(busy.StopRequestEvent(), 10000);
        SetEvent(busy.WorkerDoneEvent());
    });
    // Another profile made and stopped (the encoding options, a cutter conversion) touches
    // nothing of the busy one.
    P dialogCopy{TestConversion()};
    EXPECT_TRUE(other.Stop());
    EXPECT_TRUE(dialogCopy.Stop());
    EXPECT_FALSE(IsSet(busy.StopRequestEvent()));
    EXPECT_FALSE(IsSet(busy.WorkerDoneEvent()));
    EXPECT_EQ(busy.GetState(), P::StateEncoding);
    // Its own stop reaches its worker and returns when the worker is done.
    EXPECT_TRUE(busy.Stop());
    worker.join();
    EXPECT_TRUE(IsSet(busy.WorkerDoneEvent()));
    EXPECT_EQ(busy.GetState(), P::StateIdle);
    EXPECT_EQ(g.stops, 1);
    EXPECT_EQ(g.releases, 1);
    // The next job starts without the old stop request.
    Start(busy, g, l);
    EXPECT_FALSE(IsSet(busy.StopRequestEvent()));
}

TEST(JobRun, CompletionAbortAndLateEvents) {
    struct Case {
        long code, p1, p2;
        bool failed;
    } cases[] = {
        {kGraphComplete, 0, 0, false},
        // An aborted graph fails the job: its streams are incomplete and nothing is multiplexed.
        {kGraphErrorAbort, static_cast<long>(0x80004005), 0, true},
        // The DVD copy's own completion.
        {kGraphComplete, kDvdCopyDone1, kDvdCopyDone2, false},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        FakeGraph g;
        Listener l;
        Start(p, g, l);
        p.Run()->streamsOnly = false;
        p.Run()->noMux = c.code == kGraphComplete && c.p1 == 0; // the plain completion: no multiplexer either
        p.OnGraphEvent(kGraphPositionTick, 0, 0);
        p.OnGraphEvent(c.code, c.p1, c.p2);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(l.progress, 1);
        EXPECT_EQ(l.completions, 1);
        EXPECT_EQ(l.failed, c.failed);
        EXPECT_EQ(l.files, 0);
        EXPECT_EQ(g.stops, 1);
        EXPECT_EQ(g.releases, 1);
        EXPECT_EQ(p.GetState(), P::StateIdle);
        // A second completion, and ticks after it, belong to no job.
        p.OnGraphEvent(kGraphComplete, 0, 0);
        p.OnGraphEvent(kGraphPositionTick, 0, 0);
        EXPECT_EQ(l.completions, 1);
        EXPECT_EQ(l.progress, 1);
        EXPECT_EQ(g.stops, 1);
    }
    // A completion that arrives after the job was stopped is ignored.
    P p{TestConversion()};
    FakeGraph g;
    Listener l;
    Start(p, g, l);
    p.Stop();
    p.OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_EQ(l.completions, 0);
    EXPECT_EQ(g.stops, 1);
}

TEST(JobRun, GrabberCountsFromTheFirstSample) {
    P p{TestConversion()};
    EXPECT_EQ(p.GetProgress(), 0); // no job
    p.BeginJob(ConvertJob{});      // the counters are the job's
    EXPECT_EQ(p.GetProgress(), 0); // no total yet
    p.SetTotal(40000000);          // 4 s
    p.ExpectFirstSample();
    // A stream whose times start at 10 s: positions count from its first sample.
    p.OnGrabberSample(true, 100000000, 1000);
    EXPECT_EQ(p.GetPosition(), 0);
    EXPECT_EQ(p.GetByteCount(), 1000);
    p.OnGrabberSample(true, 110000000, 500);
    EXPECT_EQ(p.GetPosition(), 10000000);
    EXPECT_DOUBLE_EQ(p.GetProgress(), 0.25);
    p.OnGrabberSample(true, 105000000, 500); // an earlier time never moves the position back
    p.OnGrabberSample(false, 0, 250);        // a sample without a time only counts its bytes
    EXPECT_EQ(p.GetPosition(), 10000000);
    EXPECT_EQ(p.GetByteCount(), 2250);
    p.OnGrabberSample(true, 200000000, 1); // beyond the total: progress stays at 1
    EXPECT_DOUBLE_EQ(p.GetProgress(), 1.0);
    // A new graph: its first sample starts the count again.
    p.ExpectFirstSample();
    p.OnGrabberSample(true, 5000, 10);
    EXPECT_EQ(p.GetByteCount(), 10);
}

TEST(JobRun, GrabberCountersUnderConcurrentReads) {
    P p{TestConversion()};
    p.BeginJob(ConvertJob{});
    p.SetTotal(1000000000);
    p.ExpectFirstSample();
    std::thread streaming([&] {
        for (int i = 0; i < 20000; ++i)
            p.OnGrabberSample(true, int64_t(i) * 400000, 100);
    });
    double last = 0;
    for (int i = 0; i < 2000; ++i) {
        const double now = p.GetProgress();
        EXPECT_GE(now, last);
        last = now;
    }
    streaming.join();
    EXPECT_EQ(p.GetByteCount(), 20000 * 100);
}

TEST(EncoderRecord, TargetsAndTheWidePictureFlag) {
    struct Case {
        int32_t format, standard, quality, interlaced, prefilter, wide;
        // offsets 4, 8, 12, 40, 52, 60, 68, 72, 76, 80, 84, 88, 92, 96
        std::array<int32_t, 14> expected;
    } cases[] = {
        {P::FormatVCD, P::TvPal, 1, -1, -1, 3, {1, 1, 1150000, 0, 0, 0x15, 25000, 352, 288, 1, 0, 1, 0, 0}},
        {P::FormatSVCD, P::TvNtsc, 4, 2, -1, 3, {2, 2, 2500000, 16, 1, 0x32035, 29970, 480, 480, 0x1001, 1, 0, 1, 1}},
        // A 16:9 source converted to DVD is flagged 16:9 as well.
        {P::FormatDVD, P::TvPal, 8, 3, 1, 3, {2, 0, 4500000, 16, 1, 0x321F5, 25000, 704, 576, 0x1001, 0, 1, 1, 0}},
        {P::FormatDVD, P::TvPal, 0, 0, 0, 0, {2, 0, 4500000, 0, 1, 0x1, 25000, 704, 576, 1, 0, 0, 0, 0}},
    };
    const int offsets[] = {4, 8, 12, 40, 52, 60, 68, 72, 76, 80, 84, 88, 92, 96};
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format, p.TVStandard = c.standard, p.MpegQuality = c.quality;
        p.Interlaced = c.interlaced, p.Prefilter = c.prefilter;
        const EncoderParams r = MakeEncoderParams(p, c.wide);
        for (size_t i = 0; i < 14; ++i)
            EXPECT_EQ(r.at(offsets[i]), c.expected[i]) << "format " << c.format << " offset " << offsets[i];
        EXPECT_EQ(r.at(0), 2);
        EXPECT_EQ(r.at(24), c.standard == P::TvNtsc ? 18 : 15); // groups of 0.6 s, the longest a disc allows
        EXPECT_EQ(r.at(204), 1);
        const auto bytes = r.bytes();
        EXPECT_EQ(bytes[12], static_cast<uint8_t>(c.expected[2] & 0xFF)); // little-endian
        EXPECT_EQ(bytes[15], static_cast<uint8_t>(c.expected[2] >> 24));
    }
}

TEST(JobRun, LoadedModulesAreLogged) {
    ScratchRegistry registry("convert_modules_" + std::to_string(getpid()));
    xLogger log;
    log.SetErrorHook([](xLogger&, const CString&) {});
    {
        ScopedLogReceiver receiver(log);
        LogLoadedModules("Loaded modules after conversion start:");
    }
    ASSERT_GE(log.GetCount(), 3); // the log's own first line, the heading, the modules
    EXPECT_STREQ(log.GetAt(1).text, "Loaded modules after conversion start:");
    bool self = false;
    for (int i = 2; i < log.GetCount(); ++i)
        self = self || std::string(log.GetAt(i).text).find("/test_convert") != std::string::npos;
    EXPECT_TRUE(self) << "the test program itself is among the modules, named as it is on disk";
}

TEST(JobRun, MuxDataRateByTarget) {
    struct Case {
        int32_t format, bitrate;
        unsigned rate;
    } cases[] = {
        {P::FormatVCD, 1150000, 176400},  {P::FormatVCD, 2000000, 305800},  {P::FormatSVCD, 2500000, 348600},
        {P::FormatSVCD, 2000000, 305800}, {P::FormatDVD, 8000000, 1260000}, {P::FormatAVI, 0, 0},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        if (P::MPEGProfile* m = p.CurrentMPEGProfile())
            m->bitrate = c.bitrate;
        EXPECT_EQ(p.MuxDataRate(), c.rate) << c.format << " at " << c.bitrate;
    }
}

TEST(DiscPlan, SplitSizesAreBytesPlannedOnACopy) {
    constexpr int64_t M = 831992000LL; // a 700 MB VCD
    struct Case {
        int64_t estimate, onDisc;
        std::vector<uint64_t> sizes;
    } cases[] = {
        // Each limit is the room on its disc, the last one's too: an output that comes out larger
        // than its estimate is not cut while its disc has room.
        {M / 2, 0, {uint64_t(M)}},
        // 1.5 discs: the first disc full, the rest on the next; both in bytes, well past 4 GB sums.
        {M + M / 2, 0, {uint64_t(M), uint64_t(M)}},
        // The current disc already holds 600 MB.
        {M / 2, 600000000, {uint64_t(M - 600000000), uint64_t(M)}},
        {100, 600000000, {uint64_t(M - 600000000)}},
        // A full or overfull disc counts as empty (a full one used to loop for ever).
        {100, M, {uint64_t(M)}},
        {100, M + 5, {uint64_t(M)}},
        {5 * M, 0, {uint64_t(M), uint64_t(M), uint64_t(M), uint64_t(M), uint64_t(M)}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanSplitSizes(c.estimate, M, c.onDisc, 0), c.sizes) << c.estimate << " on " << c.onDisc;
    }
    EXPECT_TRUE(PlanSplitSizes(1000, 0, 0, 0).empty());
    // Each limit leaves room for the sector that crosses it; a disc with less room than a sector left
    // keeps it whole.
    EXPECT_EQ(PlanSplitSizes(M + 1000, M, 0, 2324), (std::vector<uint64_t>{uint64_t(M - 2324), uint64_t(M - 2324)}));
    EXPECT_EQ(PlanSplitSizes(100, M, M - 1000, 2324), (std::vector<uint64_t>{1000}));
}

TEST(DiscPlan, ProducedFilesAdvanceTheDiscsOnce) {
    constexpr int64_t M = 1000;
    struct Case {
        int32_t disc;
        int64_t onDisc;
        std::vector<uint64_t> files;
        std::vector<int32_t> discs;
        int32_t discAfter;
        int64_t onDiscAfter;
    } cases[] = {
        {0, 0, {1000, 500}, {0, 1}, 1, 500},
        {0, 600, {400, 1000, 200}, {0, 1, 2}, 2, 200},
        // A file that would overflow the current disc starts the next one.
        {3, 900, {200}, {4}, 4, 200},
        // An empty disc takes a file larger than a disc (a DVD target is never cut).
        {0, 0, {5000}, {0}, 0, 5000},
    };
    for (const Case& c : cases) {
        int32_t disc = c.disc;
        int64_t onDisc = c.onDisc;
        EXPECT_EQ(PlaceOnDiscs(c.files, M, disc, onDisc), c.discs);
        EXPECT_EQ(disc, c.discAfter);
        EXPECT_EQ(onDisc, c.onDiscAfter);
    }
    // Planning and placing one output of 1.5 discs: the plan leaves the state alone and the
    // produced files move it by exactly one disc.
    int32_t disc = 0;
    int64_t onDisc = 0;
    EXPECT_EQ(PlanSplitSizes(1500, M, onDisc, 0), (std::vector<uint64_t>{1000, 1000}));
    EXPECT_EQ(onDisc, 0);
    EXPECT_EQ(PlaceOnDiscs({1000, 500}, M, disc, onDisc), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(disc, 1);
    EXPECT_EQ(onDisc, 500);
}

} // namespace

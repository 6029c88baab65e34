// Multiplexing a job's elementary streams (made by FFmpeg at test time) into VCD, SVCD and DVD
// program streams through the mplex helper, on the graph's completion: the outputs read back by
// ffprobe, split outputs placed on discs, and the failure paths with nothing claimed.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/MuxProgressUi.h"
#include "convert/tlxCompressProfile.h"
#include "foundation/LogReceiver.h"

#include "mpeg/MplexDriver.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/mpeg/MediaFixture.h"
#include "tests/mpeg/MuxTestSupport.h"
#include "tests/support/TestPaths.h"

#include "platform/win32/DrivePaths.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;

using Listener = RecordingListener;

// Counts the progress window's life; answers "stop" from `stopAt` percent on.
struct ProgressUi : iMuxProgressUi {
    int begins = 0, ends = 0, last = -1, stopAt = 1000;
    std::function<void()> onProgress; // what the user does while the window pumps messages
    void Begin() override { ++begins; }
    int Progress(int done, int) override {
        last = done;
        if (onProgress)
            onProgress();
        return done >= stopAt ? 1 : 0;
    }
    void End() override { ++ends; }
};

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Streams, codecs and picture sizes as ffprobe reads them: "codec WxH" per stream.
std::vector<std::string> Streams(const fs::path& file) {
    std::istringstream lines(
        muxtest::capture("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " + quoted(file)));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line.rfind("dvd_nav", 0) != 0)
            out.push_back(line.substr(0, line.find_last_not_of(',') + 1));
    return out;
}

class MuxStreams : public testing::Test {
protected:
    void SetUp() override {
        log.SetErrorHook([](xLogger&, const CString&) {});
        receiver.emplace(log);
        folder = mpegtest::scratchFolder() /
                 ("convert out.d " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder);
    }
    void TearDown() override { receiver.reset(); }

    // A job of the sample's streams (copied, since a job deletes them) ending in its completion.
    void Run(P& p, const std::string& target, const std::string& name, bool withAudio = true, bool resetTotals = true) {
        const mpegtest::Sample& s = mpegtest::sample(target);
        ConvertJob job = JobTo(folder / (name + ".mpg"));
        job.resetTotals = resetTotals;
        p.BeginJob(job);
        p.Run()->graph = &graph;
        Written(p, name, s.video, withAudio ? s.audio : fs::path());
        p.OnGraphEvent(kGraphComplete, 0, 0);
    }

    // The streams as the graph leaves them: under temporary names beside "<name>.mpv" and
    // "<name>.mpa" (`video` and `audio` name those temporary files).
    void Written(P& p, const std::string& name, const fs::path& videoBytes, const fs::path& audioBytes) {
        const auto write = [&](PendingOutput& stream, xFilePath& final, const char* extension, const fs::path& from) {
            final = xFilePath(WindowsPathFromLinux((folder / (name + extension)).string()).c_str());
            DWORD error = 0;
            EXPECT_TRUE(stream.Begin(final.GetPath(), error)) << error;
            std::string temporary;
            LinuxPathFromWindows(stream.Temporary(), temporary);
            fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
            return fs::path(temporary);
        };
        video = write(p.Run()->videoStream, p.Run()->videoFile, ".mpv", videoBytes);
        if (!audioBytes.empty())
            audio = write(p.Run()->audioStream, p.Run()->audioFile, ".mpa", audioBytes);
    }

    // Nothing is left in the folder but the named files.
    std::vector<std::string> Left() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A job that reports to the listener and writes the output.
    ConvertJob JobTo(const fs::path& output) {
        ConvertJob job;
        job.graph = &graph;
        job.listener = &listener;
        job.destination = xFilePath(WindowsPathFromLinux(output.string()).c_str());
        return job;
    }

    bool Logged(const char* text) {
        for (int i = 0; i < log.GetCount(); ++i)
            if (std::string(log.GetAt(i).text).find(text) != std::string::npos)
                return true;
        return false;
    }

    // A registry of this process alone: ctest runs the tests of the fixture side by side.
    ScratchRegistry registry{"convert_mux_" + std::to_string(getpid())};
    xLogger log;
    std::optional<ScopedLogReceiver> receiver; // the engine's lines reach the test's log
    ProgressUi ui;
    FakeGraph graph;
    Listener listener;
    fs::path folder, video, audio;
};

TEST_F(MuxStreams, EachTargetGivesAProgramStreamOfItsKind) {
    struct Case {
        int32_t format;
        const char* target;
        std::vector<std::string> streams;
    } cases[] = {
        {P::FormatVCD, "pal-vcd", {"mpeg1video,352,288", "mp2"}},
        {P::FormatSVCD, "pal-svcd", {"mpeg2video,480,576", "mp2"}},
        {P::FormatDVD, "pal-dvd", {"mpeg2video,720,576", "ac3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        P p{TestConversion(ui)};
        p.VideoFormat = c.format;
        p.SetCDType(6);
        listener = Listener();
        Run(p, c.target, c.target);
        EXPECT_EQ(listener.completions, 1);
        EXPECT_FALSE(listener.failed);
        ASSERT_EQ(listener.files.size(), 1u);
        EXPECT_EQ(listener.files[0].second, 0);
        EXPECT_EQ(Streams(listener.files[0].first), c.streams);
        // The program stream is no bigger than the estimate the split sizes are made from.
        EXPECT_LE(fs::file_size(listener.files[0].first),
                  (fs::file_size(mpegtest::sample(c.target).video) + fs::file_size(mpegtest::sample(c.target).audio)) *
                      11 / 10);
        EXPECT_FALSE(fs::exists(video)) << "the elementary streams are deleted after multiplexing";
        EXPECT_FALSE(fs::exists(audio));
        EXPECT_EQ(p.GetState(), P::StateIdle);
        EXPECT_EQ(p.Batch().discNumber, 0);
        EXPECT_EQ(p.Batch().bytesOnDisc, static_cast<int64_t>(fs::file_size(listener.files[0].first)));
    }
    EXPECT_EQ(ui.begins, 3);
    EXPECT_EQ(ui.ends, 3);
    EXPECT_EQ(ui.last, 100);
}

TEST_F(MuxStreams, SplitOutputIsPlacedOnDiscsOnce) {
    P p{TestConversion(ui)};
    p.VideoFormat = P::FormatSVCD;
    p.mediaSize = 100 * 1024; // small discs, so that two seconds fill several
    p.Batch().bytesOnDisc = 0;
    Run(p, "pal-svcd", "split");
    ASSERT_FALSE(listener.failed);
    ASSERT_GE(listener.files.size(), 3u);
    for (size_t i = 0; i < listener.files.size(); ++i) {
        const uint64_t size = fs::file_size(listener.files[i].first);
        EXPECT_LE(size, 100u * 1024) << listener.files[i].first;
        EXPECT_EQ(listener.files[i].second, static_cast<int>(i)) << "one file per disc, numbered once";
        EXPECT_FALSE(Streams(listener.files[i].first).empty());
    }
    EXPECT_EQ(p.Batch().discNumber, static_cast<int>(listener.files.size()) - 1);
    EXPECT_EQ(p.Batch().bytesOnDisc, static_cast<int64_t>(fs::file_size(listener.files.back().first)));

    // The next job of the batch starts on the disc where the last one ended.
    const int32_t lastDisc = p.Batch().discNumber;
    Run(p, "pal-svcd", "next", true, false);
    ASSERT_FALSE(listener.failed);
    EXPECT_EQ(listener.files.front().second, lastDisc);
    EXPECT_LE(p.Batch().bytesOnDisc, 100 * 1024);
    // A new batch starts on disc 0 again.
    Run(p, "pal-svcd", "again", true, true);
    EXPECT_EQ(listener.files.front().second, 0);
}

TEST_F(MuxStreams, VideoAloneAndFailures) {
    // No audio stream, or an empty one (a source broken off before its first sound): a warning, and
    // the video alone is multiplexed.
    const fs::path emptyAudio = folder / "empty.mp2";
    mpegtest::writeFile(emptyAudio, {});
    for (const fs::path& audioBytes : {fs::path(), emptyAudio}) {
        SCOPED_TRACE(audioBytes);
        P p{TestConversion(ui)};
        p.VideoFormat = P::FormatVCD;
        listener = Listener();
        const int from = log.GetCount();
        const std::string name = audioBytes.empty() ? "video only" : "empty audio";
        p.BeginJob(JobTo(folder / (name + ".mpg")));
        p.Run()->graph = &graph;
        Written(p, name, mpegtest::sample("pal-vcd").video, audioBytes);
        p.OnGraphEvent(kGraphComplete, 0, 0);
        EXPECT_FALSE(listener.failed);
        ASSERT_EQ(listener.files.size(), 1u);
        EXPECT_EQ(Streams(listener.files[0].first), (std::vector<std::string>{"mpeg1video,352,288"}));
        int warned = 0;
        for (int i = from; i < log.GetCount(); ++i)
            warned += std::string(log.GetAt(i).text).find("No Audio File") != std::string::npos &&
                      log.GetAt(i).level == xLogger::LevelWarning;
        EXPECT_EQ(warned, 1) << LogText(log);
    }
    // No video stream: -1, failed, nothing claimed.
    {
        P p{TestConversion(ui)};
        p.VideoFormat = P::FormatDVD;
        listener = Listener();
        p.BeginJob(JobTo(folder / "no video.mpg"));
        p.Run()->graph = &graph;
        Written(p, "no video", mpegtest::sample("pal-dvd").video, mpegtest::sample("pal-dvd").audio);
        fs::remove(video);
        EXPECT_EQ(p.MuxStreams(), -1);
        EXPECT_TRUE(Logged("No Video File"));
    }
    // A video stream that is no MPEG video: the job fails, and its streams are removed.
    {
        P p{TestConversion(ui)};
        p.VideoFormat = P::FormatSVCD;
        const mpegtest::Sample& s = mpegtest::sample("pal-svcd");
        listener = Listener();
        const fs::path garbage = folder / "garbage.bin";
        mpegtest::writeFile(garbage, mpegtest::Bytes(100000, 0x55));
        p.BeginJob(JobTo(folder / "garbage.mpg"));
        p.Run()->graph = &graph;
        Written(p, "garbage", garbage, s.audio);
        fs::remove(garbage);
        const std::vector<std::string> before = Left();
        p.OnGraphEvent(kGraphComplete, 0, 0);
        EXPECT_EQ(listener.completions, 1);
        EXPECT_TRUE(listener.failed);
        EXPECT_TRUE(listener.files.empty());
        EXPECT_FALSE(fs::exists(video));
        EXPECT_FALSE(fs::exists(audio));
        EXPECT_EQ(Left().size(), before.size() - 2);
        EXPECT_TRUE(fs::exists(s.audio));
        EXPECT_TRUE(Logged("Incorrect Video File"));
    }
    // A DVD whose video stream cannot be read names that stream.
    {
        P p{TestConversion(ui)};
        p.VideoFormat = P::FormatDVD;
        listener = Listener();
        const fs::path tiny = folder / "tiny.bin";
        mpegtest::writeFile(tiny, mpegtest::Bytes(50, 0));
        p.BeginJob(JobTo(folder / "tiny.mpg"));
        p.Run()->graph = &graph;
        Written(p, "tiny", tiny, fs::path());
        EXPECT_EQ(p.MuxStreams(), mpdx::MuxVideoError);
        EXPECT_TRUE(Logged("tiny.mpv"));
        EXPECT_TRUE(Logged("multiplexing dvd/vob ERROR"));
        EXPECT_FALSE(Logged("Video file conversion error"));
    }
    // An output folder that does not exist.
    {
        P p{TestConversion(ui)};
        p.VideoFormat = P::FormatVCD;
        const mpegtest::Sample& s = mpegtest::sample("pal-vcd");
        listener = Listener();
        p.BeginJob(JobTo(folder / "missing" / "x.mpg"));
        p.Run()->graph = &graph;
        Written(p, "missing", s.video, s.audio);
        p.Run()->deleteTempFiles = false;
        p.OnGraphEvent(kGraphComplete, 0, 0);
        EXPECT_TRUE(listener.failed);
        EXPECT_TRUE(Logged("Could not open output file"));
        EXPECT_TRUE(Logged("The system cannot find the path specified."));
        EXPECT_FALSE(fs::exists(video));
    }
}

// The user sees one error dialog per failed multiplex (the caller's message, with the multiplexer's
// own lines listed beside it), and none for a multiplex that completes.
TEST_F(MuxStreams, AFailedMultiplexOpensOneDialogAndACompletedOneNone) {
    int dialogs = 0;
    log.SetErrorHook([&](xLogger&, const CString&) { ++dialogs; });
    const fs::path garbage = folder / "garbage.bin", tiny = folder / "tiny.bin";
    mpegtest::writeFile(garbage, mpegtest::Bytes(100000, 0x55));
    mpegtest::writeFile(tiny, mpegtest::Bytes(50, 0));
    struct Case {
        const char* what;
        int32_t format;
        const char* target;
        fs::path video;     // empty: the sample's
        const char* output; // relative to the folder
        bool fails;
    } cases[] = {
        {"no MPEG video", P::FormatSVCD, "pal-svcd", garbage, "garbage.mpg", true},
        {"an unreadable DVD video stream", P::FormatDVD, "pal-dvd", tiny, "tiny.mpg", true},
        {"no output folder", P::FormatVCD, "pal-vcd", {}, "missing/x.mpg", true},
        {"completes", P::FormatSVCD, "pal-svcd", {}, "fine.mpg", false},
        {"completes", P::FormatDVD, "pal-dvd", {}, "fine dvd.mpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.target);
        const mpegtest::Sample& s = mpegtest::sample(c.target);
        P p{TestConversion(ui)};
        p.VideoFormat = c.format;
        listener = Listener();
        dialogs = 0;
        p.BeginJob(JobTo(folder / c.output));
        p.Run()->graph = &graph;
        Written(p, fs::path(c.output).stem().string(), c.video.empty() ? s.video : c.video, s.audio);
        p.OnGraphEvent(kGraphComplete, 0, 0);
        ASSERT_EQ(listener.completions, 1);
        EXPECT_EQ(listener.failed, c.fails) << LogText(log);
        EXPECT_EQ(dialogs, c.fails ? 1 : 0) << LogText(log);
    }
}

TEST_F(MuxStreams, StopFromTheProgressWindowFailsTheJob) {
    P p{TestConversion(ui)};
    p.VideoFormat = P::FormatDVD;
    ui.stopAt = 0;
    Run(p, "pal-dvd", "stopped");
    EXPECT_EQ(listener.completions, 1);
    EXPECT_TRUE(listener.failed);
    EXPECT_TRUE(listener.files.empty());
    EXPECT_FALSE(fs::exists(video)) << "a stopped job removes its streams";
    EXPECT_FALSE(fs::exists(folder / "stopped.mpg"));
    EXPECT_EQ(ui.ends, 1);
    EXPECT_EQ(p.GetState(), P::StateIdle);
}

// While the multiplexer runs inside the completion, the job cannot be stopped: it is reported as
// MUXING, a stop is refused and the job completes with its files.
TEST_F(MuxStreams, StopIsRefusedWhileMultiplexing) {
    P p{TestConversion(ui)};
    p.VideoFormat = P::FormatVCD;
    int refused = 0;
    ui.onProgress = [&] {
        CString name;
        double progress = -1;
        p.GetState(name, progress);
        EXPECT_STREQ(name, "MUXING");
        refused += p.Stop() ? 0 : 1;
    };
    Run(p, "pal-vcd", "busy");
    EXPECT_GT(refused, 0);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_FALSE(listener.failed);
    EXPECT_EQ(listener.files.size(), 1u);
    EXPECT_STREQ(p.GetStateName(), "IDLE");
}

// The multiplex started beside the encoder gives the output of one after it; where the streams turn
// out otherwise than it started on (an empty sound stream), the video alone is multiplexed anew; a
// job stopped while it runs leaves nothing of its own.
TEST_F(MuxStreams, AMultiplexBesideTheEncoderGivesTheOutputOfOneAfterIt) {
    const mpegtest::Sample& s = mpegtest::sample("pal-dvd");
    const fs::path emptyAudio = folder / "empty.ac3";
    mpegtest::writeFile(emptyAudio, {});
    for (const fs::path& audioBytes : {s.audio, emptyAudio}) {
        SCOPED_TRACE(audioBytes);
        const bool withAudio = audioBytes == s.audio;
        const std::string tag = withAudio ? "" : " video only";
        std::vector<mpegtest::Bytes> outputs;
        for (const bool beside : {false, true}) {
            P p{TestConversion(ui)};
            p.VideoFormat = P::FormatDVD;
            listener = Listener();
            const std::string name = (beside ? "beside" : "after") + tag;
            p.BeginJob(JobTo(folder / (name + ".mpg")));
            p.Run()->graph = &graph;
            Written(p, name, s.video, audioBytes);
            if (beside) {
                p.StartMuxWhileEncoding();
                ASSERT_TRUE(p.Run()->muxWhileEncoding);
            }
            p.OnGraphEvent(kGraphComplete, 0, 0);
            EXPECT_FALSE(listener.failed) << LogText(log);
            ASSERT_EQ(listener.files.size(), 1u);
            outputs.push_back(mpegtest::readFile(listener.files[0].first));
        }
        EXPECT_TRUE(outputs[0] == outputs[1]);
    }
    P p{TestConversion(ui)};
    p.VideoFormat = P::FormatDVD;
    p.BeginJob(JobTo(folder / "stopped beside.mpg"));
    p.Run()->graph = &graph;
    const std::vector<std::string> before = Left();
    Written(p, "stopped beside", s.video, s.audio);
    p.StartMuxWhileEncoding();
    ASSERT_TRUE(p.Run()->muxWhileEncoding);
    EXPECT_TRUE(p.Stop());
    EXPECT_EQ(Left(), before);
}

// A disk that fills while the multiplexer writes (a file-size limit the helper inherits): the
// job fails with the cause, nothing is claimed and nothing of the job is left.
TEST_F(MuxStreams, ADiskThatFillsFailsTheJob) {
    P p{TestConversion(ui)};
    p.VideoFormat = P::FormatDVD;
    const mpegtest::Sample& s = mpegtest::sample("pal-dvd");
    p.BeginJob(JobTo(folder / "full.mpg"));
    p.Run()->graph = &graph;
    const std::vector<std::string> before = Left();
    Written(p, "full", s.video, s.audio);
    // The helper inherits the limit and, ignoring the signal, sees its writes fail.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    p.OnGraphEvent(kGraphComplete, 0, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_TRUE(listener.failed);
    EXPECT_TRUE(listener.files.empty());
    EXPECT_EQ(Left(), before);
    EXPECT_TRUE(Logged("The file size exceeds the limit allowed and cannot be saved.")) << LogText(log);
}

} // namespace

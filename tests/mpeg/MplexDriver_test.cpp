// The mux driver against the mplex command of the same package: program streams from elementary
// streams FFmpeg makes at test time, split outputs, progress and stop, bad inputs, log routing.
#include "tests/mpeg/BuildMultiplexer.h"
#include "mpeg/MplexDriver.h"
#include "tests/support/PrivateSettings.h"
#include "tests/support/TestPaths.h"
#include "mpeg/MplexFileNames.h"
#include "foundation/LogReceiver.h"

#include "foundation/DebugTrace.h"
#include "foundation/xLogger.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Registry.h"

#include "tests/mpeg/MuxTestSupport.h"
#include "tests/mpeg/PageCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using mpegtest::run;
using muxtest::capture;

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Elementary streams per recipe, made once per machine and cached by the recipe. Video: "mpeg1" (VCD picture), "svcd",
// "dvd"; audio: "mp2-44" (VCD/SVCD), "mp2-48", "ac3" (DVD).
fs::path media(const std::string& name, int seconds = 3) {
    const std::string t = " -t " + std::to_string(seconds) + " ";
    const std::string video = "-f lavfi -i testsrc=rate=25:size=";
    const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=";
    std::string args, ext;
    if (name == "mpeg1")
        args = video + "352x288" + t +
               "-c:v mpeg1video -b:v 1150k -minrate 1150k -maxrate 1150k -bufsize 320k -g 15 -bf 2",
        ext = ".m1v";
    else if (name == "svcd")
        args = video + "480x576" + t + "-c:v mpeg2video -b:v 2M -maxrate 2.4M -bufsize 1835k -g 12 -bf 2", ext = ".m2v";
    else if (name == "dvd")
        args = video + "720x576" + t + "-c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 12 -bf 2", ext = ".m2v";
    else if (name == "mp2-44")
        args = sine + "44100" + t + "-ac 2 -c:a mp2 -b:a 224k", ext = ".mp2";
    else if (name == "mp2-48")
        args = sine + "48000" + t + "-ac 2 -c:a mp2 -b:a 192k", ext = ".mp2";
    else
        args = sine + "48000" + t + "-ac 2 -c:a ac3 -b:a 192k", ext = ".ac3";
    if (ext != ".mp2" && ext != ".ac3")
        args += " -pix_fmt yuv420p -f " + std::string(name == "mpeg1" ? "mpeg1video" : "mpeg2video");
    else
        args += " -f " + ext.substr(1);
    return mpegtest::ffmpegMade(name + "_" + std::to_string(seconds) + ext, args);
}

// A long input made of the same stream again and again (an elementary stream may be cut and
// joined at sequence headers), so that a run lasts long enough to be stopped half-way.
fs::path repeated(const std::string& name, int times) {
    const fs::path source = media(name, 2);
    const fs::path path = mpegtest::scratchFolder() / ("repeated_" + name + "_" + std::to_string(times));
    if (!fs::exists(path)) {
        const mpegtest::Bytes one = mpegtest::readFile(source);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < times; ++i)
            out.write(reinterpret_cast<const char*>(one.data()), static_cast<std::streamsize>(one.size()));
    }
    return path;
}

fs::path scratch(const std::string& name) {
    const fs::path folder = mpegtest::scratchFolder() / "mplex driver.d";
    fs::create_directories(folder);
    return folder / name;
}

// ffprobe's error output (empty when the file reads cleanly) and its summary.
struct Probe {
    std::string errors;
    std::vector<std::string> codecs;
    double duration = 0;
};
// What FFmpeg reports when it decodes the whole file (empty: every frame decodes).
std::string decodeErrors(const fs::path& file) {
    return capture("ffmpeg -nostdin -v error -i " + quoted(file) + " -f null -");
}

Probe probe(const fs::path& file) {
    Probe p;
    p.errors = capture("ffprobe -v error -i " + quoted(file));
    std::istringstream lines(
        capture("ffprobe -v error -show_entries stream=codec_name:format=duration -of csv=p=0 " + quoted(file)));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (std::isdigit(static_cast<unsigned char>(line[0])))
            p.duration = std::stod(line);
        else if (line != "dvd_nav_packet")
            p.codecs.push_back(line.substr(0, line.find(',')));
    }
    return p;
}

// Every progress call of the last run; the callback stops the run at `stopAt` percent.
std::vector<int> g_progress;
int g_stopAt = 1000;
int record(int done, int total) {
    EXPECT_EQ(total, 100);
    g_progress.push_back(done);
    return done >= g_stopAt ? 1 : 0;
}

class MplexDriver : public testing::Test {
protected:
    void SetUp() override {
        g_progress.clear();
        g_stopAt = 1000;
    }
};

TEST(MplexFileNames, PatternIsReplacedAsText) {
    struct Case {
        const char* pattern;
        int number;
        const char* name;
    } cases[] = {
        {"C:\\out.mpg", 1, "C:\\out.mpg"},
        {"C:\\out.mpg", 2, "C:\\out.mpg.2.mpg"},
        {"C:\\out_%d.mpg", 1, "C:\\out_1.mpg"},
        {"C:\\out_%d.mpg", 12, "C:\\out_12.mpg"},
        {"/t/%s%n_%d_%x.mpg", 3, "/t/%s%n_3_%x.mpg"},
        {"/t/%d/%d.mpg", 2, "/t/2/2.mpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpdx::outputFileName(c.pattern, c.number), c.name) << c.pattern << " " << c.number;
}

// Each format from FFmpeg's streams: a clean program stream with both streams and the input's
// length, the size the mplex command makes of the same inputs, progress from 0 to 100.
TEST_F(MplexDriver, FormatsAgreeWithTheMplexCommand) {
    struct Case {
        const char* label;
        int format;
        const char* video;
        const char* audio;
        const char* videoCodec;
        const char* audioCodec;
    } cases[] = {
        {"vcd", mpdx::MuxFormatVcd, "mpeg1", "mp2-44", "mpeg1video", "mp2"},
        {"svcd", mpdx::MuxFormatSvcd, "svcd", "mp2-44", "mpeg2video", "mp2"},
        {"dvd-ac3", mpdx::MuxFormatDvd, "dvd", "ac3", "mpeg2video", "ac3"},
        {"dvd-mp2", mpdx::MuxFormatDvd, "dvd", "mp2-48", "mpeg2video", "mp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_progress.clear();
        const fs::path video = media(c.video), audio = media(c.audio);
        const fs::path ours = scratch(std::string(c.label) + ".mpg"),
                       theirs = scratch(std::string(c.label) + ".ref.mpg");
        ASSERT_EQ(BuildMultiplexer().muxFiles(ours.c_str(), video.c_str(), audio.c_str(), c.format, 0, 0, 0, record),
                  mpdx::MuxCompleted);
        EXPECT_EQ(mpdx::mplexState().producedFiles, std::vector<std::string>{ours.string()});
        run("mplex -v 0 -f " + std::to_string(c.format) + " -V -o " + quoted(theirs) + " " + quoted(video) + " " +
            quoted(audio));
        const double size = static_cast<double>(fs::file_size(ours));
        EXPECT_NEAR(size, static_cast<double>(fs::file_size(theirs)), size * 0.01);

        const Probe p = probe(ours);
        EXPECT_EQ(p.errors, "");
        EXPECT_EQ(decodeErrors(ours), "");
        EXPECT_EQ(p.codecs, (std::vector<std::string>{c.videoCodec, c.audioCodec}));
        EXPECT_NEAR(p.duration, 3.0, 0.2);

        ASSERT_GE(g_progress.size(), 2u);
        EXPECT_EQ(g_progress.front(), 0);
        EXPECT_EQ(g_progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    }
}

TEST_F(MplexDriver, VideoAloneIsMultiplexed) {
    const fs::path out = scratch("video-only.mpg");
    ASSERT_EQ(
        BuildMultiplexer().muxFiles(out.c_str(), media("dvd").c_str(), nullptr, mpdx::MuxFormatDvd, 0, 0, 0, nullptr),
        mpdx::MuxCompleted);
    const Probe p = probe(out);
    EXPECT_EQ(p.codecs, std::vector<std::string>{"mpeg2video"});
}

// The sync offset delays the audio (a negative one the video), in milliseconds.
TEST_F(MplexDriver, SyncOffsetShiftsAudioAgainstVideo) {
    for (int offset : {0, 500, -500}) {
        const fs::path out = scratch("sync" + std::to_string(offset) + ".mpg");
        ASSERT_EQ(BuildMultiplexer().muxFiles(out.c_str(), media("dvd").c_str(), media("ac3").c_str(),
                                              mpdx::MuxFormatDvd, 0, 0, offset, nullptr),
                  mpdx::MuxCompleted);
        std::map<std::string, double> start;
        std::istringstream lines(
            capture("ffprobe -v error -show_entries stream=codec_name,start_time -of csv=p=0 " + quoted(out)));
        for (std::string line; std::getline(lines, line);)
            if (const size_t comma = line.find(','); comma != std::string::npos)
                start[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
        EXPECT_NEAR(start["ac3"] - start["mpeg2video"], offset / 1000.0, 0.02) << offset;
    }
}

// Sizes A, B, then A again: each file is cut at the first sector past its own limit, every part
// plays, and the produced-file list keeps the caller's entries in front.
TEST_F(MplexDriver, SplitListCutsFilesInOrder) {
    const uint64_t a = 150000, b = 100000, sector = 2048;
    const fs::path whole = scratch("unsplit.mpg");
    ASSERT_EQ(BuildMultiplexer().muxFiles(whole.c_str(), media("dvd").c_str(), media("ac3").c_str(), mpdx::MuxFormatDvd,
                                          0, 0, 0, nullptr),
              mpdx::MuxCompleted);
    for (const char* pattern : {"split_%d.mpg", "split.mpg"}) {
        SCOPED_TRACE(pattern);
        const fs::path out = scratch(pattern);
        std::vector<std::string> produced = {"earlier.mpg"};
        ASSERT_EQ(BuildMultiplexer().mplexFilesEx(out.c_str(), media("dvd").c_str(), media("ac3").c_str(),
                                                  mpdx::MuxFormatDvd, 0, 0, nullptr, {a, b}, produced),
                  mpdx::MuxCompleted);
        ASSERT_GE(produced.size(), 5u);
        EXPECT_EQ(produced[0], "earlier.mpg");
        uint64_t total = 0;
        for (size_t i = 1; i < produced.size(); ++i) {
            EXPECT_EQ(produced[i], mpdx::outputFileName(out.string(), static_cast<int>(i)));
            const uint64_t size = fs::file_size(produced[i]), limit = i == 2 ? b : a;
            EXPECT_EQ(size % sector, 0u);
            EXPECT_LE(size, limit + sector);
            if (i + 1 < produced.size()) {
                EXPECT_GT(size, limit);
            }
            // A part may begin inside a group of pictures (the library cuts at the size), but always with a pack.
            const mpegtest::Bytes bytes = mpegtest::readFile(produced[i]);
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(bytes[3], 0xBA);
            EXPECT_NE(probe(produced[i]).codecs, std::vector<std::string>{});
            total += size;
        }
        // Nothing lost at the cuts: the parts hold what the whole output holds.
        EXPECT_NEAR(static_cast<double>(total), static_cast<double>(fs::file_size(whole)), 4.0 * sector);
    }
}

// The files of an earlier run that a run replaces, the first and the numbered ones after it, leave
// the page cache while the run writes (their memory would else be taken back under its writes); the
// files themselves are replaced only at the end, as before.
TEST_F(MplexDriver, EarlierOutputsLeaveTheCacheWhenTheRunStarts) {
    const fs::path folder = scratch("cached");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path pattern = folder / "part_%d.mpg";
    constexpr size_t kEarlier = 16 << 20;
    std::vector<fs::path> kept;
    for (int n = 1; n <= 2; ++n) {
        const fs::path earlier = mpdx::outputFileName(pattern.string(), n);
        { std::ofstream(earlier, std::ios::binary) << std::string(kEarlier, char('a' + n)); }
        const int fd = open(earlier.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        fsync(fd); // written out, so that dropping its pages needs no write
        close(fd);
        // A second name holds the earlier file's content once the run has replaced it.
        kept.push_back(folder / ("kept_" + std::to_string(n)));
        fs::create_hard_link(earlier, kept.back());
        if (mpegtest::residentPages(kept.back(), kEarlier) < kEarlier / 8192)
            GTEST_SKIP() << "the system keeps no written file in its cache";
    }
    std::vector<std::string> produced;
    ASSERT_EQ(BuildMultiplexer().mplexFilesEx(pattern.c_str(), media("dvd").c_str(), media("ac3").c_str(),
                                              mpdx::MuxFormatDvd, 0, 0, nullptr, {150000}, produced),
              mpdx::MuxCompleted);
    ASSERT_GE(produced.size(), 2u);
    for (const fs::path& earlier : kept) {
        SCOPED_TRACE(earlier.string());
        size_t resident = SIZE_MAX;
        for (int tries = 0; tries < 100 && (resident = mpegtest::residentPages(earlier, kEarlier)) > 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(resident, 0u);
        EXPECT_EQ(fs::file_size(earlier), kEarlier);
    }
    EXPECT_LT(fs::file_size(produced[0]), kEarlier);
}

// muxFiles starts from empty lists; its maximum segment size cuts every file.
TEST_F(MplexDriver, MuxFilesClearsTheListsOfAnEarlierRun) {
    std::vector<std::string> produced;
    ASSERT_EQ(BuildMultiplexer().mplexFilesEx(scratch("earlier_%d.mpg").c_str(), media("dvd").c_str(), nullptr,
                                              mpdx::MuxFormatDvd, 0, 0, nullptr, {100000}, produced),
              mpdx::MuxCompleted);
    ASSERT_GT(produced.size(), 1u);

    const fs::path out = scratch("segments_%d.mpg");
    ASSERT_EQ(
        BuildMultiplexer().muxFiles(out.c_str(), media("dvd").c_str(), nullptr, mpdx::MuxFormatDvd, 0, 200, 0, nullptr),
        mpdx::MuxCompleted);
    const auto& files = mpdx::mplexState().producedFiles;
    EXPECT_TRUE(mpdx::mplexState().splitSizes.empty());
    ASSERT_GE(files.size(), 2u);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i], mpdx::outputFileName(out.string(), static_cast<int>(i + 1)));
        EXPECT_LE(fs::file_size(files[i]), 200u * 1024 + 2048);
    }

    std::vector<std::string> single;
    ASSERT_EQ(BuildMultiplexer().mplexFilesEx(scratch("single.mpg").c_str(), media("dvd").c_str(), nullptr,
                                              mpdx::MuxFormatDvd, 0, 0, nullptr, {}, single),
              mpdx::MuxCompleted);
    EXPECT_EQ(single, std::vector<std::string>{scratch("single.mpg").string()});
}

// A stop half-way leaves whole packs that play; a stop at the first call ends before any output.
// A run stopped by its caller, at once or half-way, leaves nothing of its own: an earlier file of the
// name stays as it was, and no temporary file is left beside it.
TEST_F(MplexDriver, StopByTheCallerKeepsTheEarlierFile) {
    const fs::path video = repeated("dvd", 50), audio = repeated("ac3", 50);
    const fs::path folder = scratch("stops");
    fs::create_directories(folder);
    const fs::path out = folder / "stopped.mpg";
    std::ofstream(out) << "an earlier program stream";
    for (int stopAt : {25, 0}) {
        SCOPED_TRACE(stopAt);
        g_progress.clear();
        g_stopAt = stopAt;
        ASSERT_EQ(
            BuildMultiplexer().muxFiles(out.c_str(), video.c_str(), audio.c_str(), mpdx::MuxFormatDvd, 0, 0, 0, record),
            mpdx::MuxStopped);
        EXPECT_GE(g_progress.back(), stopAt);
        EXPECT_EQ(fs::file_size(out), std::string("an earlier program stream").size());
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_TRUE(mpdx::mplexState().producedFiles.empty());
    }
}

// A helper that ends without a word (killed by the system half-way) fails the run with that cause; a
// completed run then replaces the earlier file.
TEST_F(MplexDriver, AHelperThatDiesLeavesTheEarlierFile) {
    const fs::path video = repeated("dvd", 20), audio = repeated("ac3", 20);
    const fs::path folder = scratch("killed");
    fs::create_directories(folder);
    const fs::path out = folder / "out.mpg";
    std::ofstream(out) << "an earlier program stream";
    const fs::path wrapper = scratch("dying-helper.sh");
    std::ofstream(wrapper) << "#!/bin/sh\ntrap - XFSZ\nulimit -f 128\nexec '" << TLX_MPLEX_HELPER << "' \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    const int killed = mpdx::Multiplexer(wrapper.string())
                           .muxFiles(out.c_str(), video.c_str(), audio.c_str(), mpdx::MuxFormatDvd, 0, 0, 0, nullptr);
    EXPECT_EQ(killed, mpdx::MuxFailed);
    EXPECT_EQ(mpdx::mplexState().failure, "the helper program ended unexpectedly");
    EXPECT_EQ(fs::file_size(out), std::string("an earlier program stream").size());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    ASSERT_EQ(
        BuildMultiplexer().muxFiles(out.c_str(), video.c_str(), audio.c_str(), mpdx::MuxFormatDvd, 0, 0, 0, nullptr),
        mpdx::MuxCompleted);
    EXPECT_EQ(mpdx::mplexState().failure, "");
    EXPECT_EQ(mpdx::mplexState().producedFiles, std::vector<std::string>{out.string()});
    EXPECT_GT(fs::file_size(out), 100000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Inputs the multiplexer cannot use give an error and leave no output behind; the next run works.
TEST_F(MplexDriver, BadInputsGiveErrorsAndTheProgramGoesOn) {
    const fs::path text = scratch("notes.txt"), randomBytes = scratch("random.bin"), truncated = scratch("cut.m2v"),
                   headerOnly = scratch("header.m2v");
    std::ofstream(text) << std::string(40, 'x') << "\nThis is a text file, not a stream of any kind.\n"
                        << std::string(200, 'y');
    mpegtest::Bytes noise(64 * 1024);
    std::mt19937 generator(7);
    for (auto& byte : noise)
        byte = static_cast<uint8_t>(generator());
    mpegtest::writeFile(randomBytes, noise);
    const mpegtest::Bytes video = mpegtest::readFile(media("dvd"));
    mpegtest::writeFile(truncated, mpegtest::Bytes(video.begin(), video.begin() + 20000)); // inside the first picture
    mpegtest::writeFile(headerOnly, mpegtest::Bytes(video.begin(), video.begin() + 140));  // the sequence header

    const fs::path ac3 = media("ac3");
    struct Case {
        const char* label;
        fs::path video;
        fs::path audio;
        int result;
    } cases[] = {
        {"text video", text, ac3, mpdx::MuxVideoUnknown},
        {"random video", randomBytes, ac3, mpdx::MuxVideoUnknown},
        {"text audio", media("dvd"), text, mpdx::MuxAudioUnknown},
        {"random audio", media("dvd"), randomBytes, mpdx::MuxAudioUnknown},
        {"truncated video", truncated, ac3, mpdx::MuxFailed},
        {"header-only video", headerOnly, ac3, mpdx::MuxFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path out = scratch("bad_%d.mpg");
        EXPECT_EQ(BuildMultiplexer().muxFiles(out.c_str(), c.video.c_str(), c.audio.c_str(), mpdx::MuxFormatDvd, 0, 0,
                                              0, nullptr),
                  c.result);
        EXPECT_FALSE(fs::exists(scratch("bad_1.mpg")));
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(BuildMultiplexer().muxFiles(scratch("after.mpg").c_str(), media("dvd").c_str(), ac3.c_str(),
                                          mpdx::MuxFormatDvd, 0, 0, 0, nullptr),
              mpdx::MuxCompleted);
}

TEST_F(MplexDriver, InputsAndOutputAreCheckedBeforeMultiplexing) {
    const fs::path empty = scratch("empty.m2v"), tiny = scratch("tiny.m2v"), missing = scratch("missing.m2v");
    mpegtest::writeFile(empty, {});
    mpegtest::writeFile(tiny, mpegtest::Bytes(99, 0));
    const fs::path video = media("dvd"), audio = media("ac3");
    const fs::path out = scratch("checked.mpg");
    struct Case {
        fs::path video;
        fs::path audio;
        fs::path output;
        int result;
    } cases[] = {
        {missing, audio, out, mpdx::MuxVideoError},
        {empty, audio, out, mpdx::MuxVideoError},
        {tiny, audio, out, mpdx::MuxVideoError},
        {video, missing, out, mpdx::MuxAudioError},
        {video, empty, out, mpdx::MuxAudioError},
        {video, tiny, out, mpdx::MuxAudioError},
        {video, audio, scratch("no/such/folder.mpg"), mpdx::MuxOutputError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video.filename().string() + " " + c.audio.filename().string());
        EXPECT_EQ(BuildMultiplexer().muxFiles(c.output.c_str(), c.video.c_str(), c.audio.c_str(), mpdx::MuxFormatDvd, 0,
                                              0, 0, nullptr),
                  c.result);
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(mpdx::Multiplexer(scratch("no-such-helper").string())
                  .muxFiles(out.c_str(), video.c_str(), audio.c_str(), mpdx::MuxFormatDvd, 0, 0, 0, nullptr),
              mpdx::MuxHelperMissing);
    EXPECT_FALSE(fs::exists(out));
}

// File names reach the helper as they are: no shell reads them.
TEST_F(MplexDriver, NamesArePassedWithoutAShell) {
    const fs::path folder = scratch("odd $(name); 'quoted' & \"more\"");
    fs::create_directories(folder);
    const fs::path video = folder / "v $HOME;.m2v", out = folder / "out `x` %s.mpg";
    fs::copy_file(media("dvd"), video, fs::copy_options::overwrite_existing);
    ASSERT_EQ(BuildMultiplexer().muxFiles(out.c_str(), video.c_str(), nullptr, mpdx::MuxFormatDvd, 0, 0, 0, nullptr),
              mpdx::MuxCompleted);
    EXPECT_GT(fs::file_size(out), 100000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

int g_nestedResult = -1;
int startAnotherRun(int, int) {
    if (g_nestedResult == -1)
        g_nestedResult = BuildMultiplexer().muxFiles(scratch("nested.mpg").c_str(), media("dvd").c_str(), nullptr,
                                                     mpdx::MuxFormatDvd, 0, 0, 0, nullptr);
    return 0;
}

TEST_F(MplexDriver, SecondRunWhileOneIsGoingIsRefused) {
    std::vector<std::string> produced = {"kept.mpg"};
    ASSERT_EQ(BuildMultiplexer().mplexFilesEx(scratch("outer.mpg").c_str(), media("dvd").c_str(), nullptr,
                                              mpdx::MuxFormatDvd, 0, 0, startAnotherRun, {}, produced),
              mpdx::MuxCompleted);
    EXPECT_EQ(g_nestedResult, mpdx::MuxBusy);
    EXPECT_FALSE(fs::exists(scratch("nested.mpg")));
    EXPECT_EQ(produced, (std::vector<std::string>{"kept.mpg", scratch("outer.mpg").string()}));
}

std::string moduleName() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, path, MAX_PATH);
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void setRegistryValue(const std::string& key, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(opened);
}

// The trace written to a file with debug lines on, and an application log to receive warnings
// and errors: a run at a data rate far too low for its video ends with under-runs.
TEST_F(MplexDriver, LogLinesReachTheTraceAndTheApplicationLog) {
    const fs::path registry = scratch("registry"), traceFile = scratch("trace.log");
    fs::create_directories(registry);
    setenv("TALVIX_REGISTRY_DIR", registry.c_str(), 1);
    tlx::win32::ForgetRegistry();
    tlx::trace::ResetForTesting();
    const std::string key = "SOFTWARE\\DebugOvra\\" + moduleName();
    setRegistryValue(key, "LogToFile", REG_SZ, traceFile.c_str(), static_cast<DWORD>(traceFile.string().size() + 1));
    const DWORD debugLevel = 4;
    setRegistryValue(key, "CUSTOM1", REG_DWORD, &debugLevel, sizeof debugLevel);
    DbgInitialize(nullptr);
    {
        xLogger log;
        std::optional<ScopedLogReceiver> receiver(std::in_place, log);
        std::vector<std::string> produced;
        EXPECT_EQ(BuildMultiplexer().mplexFilesEx(scratch("logged_%d.mpg").c_str(), media("dvd").c_str(),
                                                  media("ac3").c_str(), mpdx::MuxFormatDvd, 20000, 0, nullptr, {300000},
                                                  produced),
                  mpdx::MuxCompleted);
        receiver.reset();
        std::map<int, std::string> entries;
        for (POSITION pos = log.GetStartPosition(); pos;) {
            int k = 0;
            tlxLogEntry entry;
            log.GetNextAssoc(pos, k, entry);
            entries[entry.level] += std::string(entry.text.GetString()) + "\n";
        }
        EXPECT_NE(entries[xLogger::LevelWarning].find("data will arrive too late"), std::string::npos);
        EXPECT_NE(entries[xLogger::LevelError].find("MUX STATUS: Frame data under-runs detected!"), std::string::npos);
        EXPECT_EQ(entries[xLogger::LevelInfo].find("looks like"), std::string::npos);
    }
    tlx::trace::ResetForTesting();
    testsupport::UsePrivateSettings();
    tlx::win32::ForgetRegistry();

    std::ifstream in(traceFile);
    const std::string trace((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& line :
         std::vector<std::string>{" : MuxInfo: mplexFilesEx", " : MuxInfo: Split Sizes:", " : MuxInfo: 300000",
                                  " : MuxInfo: File " + media("dvd").string() + " looks like an MPEG Video stream.",
                                  " : MuxInfo: FileLimReached: ", " : MuxInfo: NextFile 2 ",
                                  " : MuxWarn: Stream e0: data will arrive too late",
                                  " : **MuxError: MUX STATUS: Frame data under-runs detected!",
                                  // the library's debug lines, by both of its routes
                                  " : MuxDbg:  Video e0: buf=", " : MuxDbg:  Seq hdr @"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

} // namespace

namespace mpeg_while_writing {

// A folder of its own per case, so that what a run leaves there is all that is there.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = scratch("while writing " + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void append(const fs::path& to, const mpegtest::Bytes& bytes, size_t from, size_t to_end) {
    std::ofstream out(to, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data() + from), static_cast<std::streamsize>(to_end - from));
}

// Waits (10 s at most) until a file of the folder other than `known` holds bytes: the helper's output,
// whose first block it writes once it has read and multiplexed that much.
bool helperWrote(const fs::path& folder, const std::vector<std::string>& known) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::find(known.begin(), known.end(), entry.path().filename().string()) == known.end() &&
                fs::file_size(entry.path()) > 0)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace mpeg_while_writing

// Streams that grow while the helper reads them, the first half before it starts and the rest once it
// has written output from that half: the files are those of a multiplex after the streams, byte for byte.
TEST_F(MplexDriver, AMultiplexWhileTheStreamsAreWrittenMakesTheFilesOfOneAfterThem) {
    using namespace mpeg_while_writing;
    for (const bool withAudio : {true, false}) {
        SCOPED_TRACE(withAudio);
        const fs::path folder = freshFolder(withAudio ? "both" : "video");
        // Long enough that half of it fills the helper's first output block.
        const fs::path videoFile = repeated("dvd", 16), audioFile = repeated("ac3", 16);
        const mpegtest::Bytes video = mpegtest::readFile(videoFile), audio = mpegtest::readFile(audioFile);
        std::vector<std::string> reference;
        ASSERT_EQ(BuildMultiplexer().mplexFilesEx((folder / "after.mpg").c_str(), videoFile.c_str(),
                                                  withAudio ? audioFile.c_str() : nullptr, mpdx::MuxFormatDvd, 0, 0,
                                                  nullptr, {}, reference),
                  mpdx::MuxCompleted);

        mpdx::MuxWhileWriting::Job job;
        job.output = (folder / "while.mpg").string();
        job.video = (folder / "video.m2v").string();
        job.audio = withAudio ? (folder / "audio.ac3").string() : "";
        job.muxFormat = mpdx::MuxFormatDvd;
        append(job.video, video, 0, video.size() / 2);
        if (withAudio)
            append(job.audio, audio, 0, audio.size() / 2);
        const std::vector<std::string> known = namesIn(folder);
        mpdx::MuxWhileWriting run{BuildMultiplexer()};
        ASSERT_TRUE(run.Start(job));
        ASSERT_TRUE(helperWrote(folder, known));
        append(job.video, video, video.size() / 2, video.size());
        if (withAudio)
            append(job.audio, audio, audio.size() / 2, audio.size());

        g_progress.clear();
        std::vector<std::string> produced = {"earlier.mpg"};
        ASSERT_EQ(run.Finish(job, record, produced), mpdx::MuxCompleted) << mpdx::mplexState().failure;
        EXPECT_EQ(produced, (std::vector<std::string>{"earlier.mpg", job.output}));
        EXPECT_EQ(mpdx::mplexState().producedFiles, produced);
        EXPECT_EQ(g_progress.back(), 100);
        EXPECT_TRUE(mpegtest::readFile(job.output) == mpegtest::readFile(reference.at(0)));
        const std::vector<std::string> left = {"after.mpg", withAudio ? "audio.ac3" : "", "video.m2v", "while.mpg"};
        std::vector<std::string> expected;
        std::copy_if(left.begin(), left.end(), std::back_inserter(expected), [](auto& s) { return !s.empty(); });
        EXPECT_EQ(namesIn(folder), expected);
    }
}

// A run that cannot stand for the multiplex of the complete streams keeps nothing: an earlier output
// stays as it was, no temporary file is left, and the helper, even one waiting for more input, ends.
// Split sizes only count where they cut: further limits the files never reached do not matter.
TEST_F(MplexDriver, AMultiplexWhileWritingKeepsOnlyWhatAMultiplexAfterWouldMake) {
    using namespace mpeg_while_writing;
    const fs::path video = media("dvd"), audio = media("ac3");
    const uint64_t piece = 150000, whole = 100u << 20;
    struct Case {
        const char* name;
        std::vector<uint64_t> splitSizes;                          // the run's
        std::function<void(mpdx::MuxWhileWriting::Job&)> complete; // how the complete run differs
        int result;
        bool tinyVideo = false;
    } cases[] = {
        {"same values", {}, [](auto&) {}, mpdx::MuxCompleted},
        {"further limits no file reached",
         {whole},
         [&](auto& j) {
             j.splitSizes = {whole, 1000};
         },
         mpdx::MuxCompleted},
        {"files cut where the complete run cuts",
         {piece},
         [&](auto& j) {
             j.splitSizes = {piece, piece};
         },
         mpdx::MuxCompleted},
        {"a second file cut elsewhere",
         {piece},
         [&](auto& j) {
             j.splitSizes = {piece, 2 * piece};
         },
         mpdx::MuxNotReused},
        {"other sync offset", {}, [](auto& j) { j.syncOffsetMs = 40; }, mpdx::MuxNotReused},
        {"no audio after all", {}, [](auto& j) { j.audio.clear(); }, mpdx::MuxNotReused},
        {"another data rate", {}, [](auto& j) { j.dataRate = 1500000; }, mpdx::MuxNotReused},
        {"a video under 100 bytes", {}, [](auto&) {}, mpdx::MuxNotReused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = freshFolder("kept");
        mpdx::MuxWhileWriting::Job job;
        job.output = (folder / "out_%d.mpg").string();
        job.video = (folder / "video.m2v").string();
        job.audio = (folder / "audio.ac3").string();
        job.muxFormat = mpdx::MuxFormatDvd;
        job.splitSizes = c.splitSizes;
        if (c.tinyVideo)
            append(job.video, mpegtest::readFile(video), 0, 50);
        else
            fs::copy_file(video, job.video);
        fs::copy_file(audio, job.audio);
        std::ofstream(mpdx::outputFileName(job.output, 1)) << "an earlier program stream";
        const std::vector<std::string> before = namesIn(folder);

        mpdx::MuxWhileWriting::Job complete = job;
        c.complete(complete);
        std::vector<std::string> produced, reference;
        {
            mpdx::MuxWhileWriting run{BuildMultiplexer()};
            ASSERT_TRUE(run.Start(job));
            EXPECT_EQ(run.Finish(complete, nullptr, produced), c.result) << mpdx::mplexState().failure;
        }
        if (c.result != mpdx::MuxCompleted) {
            EXPECT_TRUE(produced.empty());
            EXPECT_EQ(namesIn(folder), before);
            EXPECT_EQ(fs::file_size(mpdx::outputFileName(job.output, 1)), 25u);
            continue;
        }
        // The same files as a multiplex after the streams with the complete run's values.
        ASSERT_EQ(BuildMultiplexer().mplexFilesEx((folder / "after_%d.mpg").c_str(), complete.video.c_str(),
                                                  complete.audio.c_str(), complete.muxFormat, complete.dataRate,
                                                  complete.syncOffsetMs, nullptr, complete.splitSizes, reference),
                  mpdx::MuxCompleted);
        ASSERT_EQ(produced.size(), reference.size());
        for (size_t i = 0; i < produced.size(); ++i)
            EXPECT_TRUE(mpegtest::readFile(produced[i]) == mpegtest::readFile(reference[i])) << produced[i];
        EXPECT_EQ(namesIn(folder).size(), before.size() - 1 + 2 * produced.size());
    }
}

// A run given up while the helper waits for more of its streams ends at once and leaves nothing.
TEST_F(MplexDriver, AMultiplexWhileWritingGivenUpEndsItsHelperAndLeavesNothing) {
    using namespace mpeg_while_writing;
    const fs::path folder = freshFolder("given up");
    const mpegtest::Bytes video = mpegtest::readFile(repeated("dvd", 16));
    mpdx::MuxWhileWriting::Job job;
    job.output = (folder / "out.mpg").string();
    job.video = (folder / "video.m2v").string();
    job.muxFormat = mpdx::MuxFormatDvd;
    append(job.video, video, 0, video.size() / 2);
    const std::vector<std::string> before = namesIn(folder);
    mpdx::MuxWhileWriting run{BuildMultiplexer()};
    ASSERT_TRUE(run.Start(job));
    ASSERT_TRUE(helperWrote(folder, before)); // it has read what there is and waits for more
    const auto start = std::chrono::steady_clock::now();
    run.Abandon();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(namesIn(folder), before);
    std::vector<std::string> produced;
    EXPECT_EQ(run.Finish(job, nullptr, produced), mpdx::MuxNotReused);
}

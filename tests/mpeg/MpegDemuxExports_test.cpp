// The demultiplexer as other programs load it: the shared library and its five C functions.
#include "mpeg/mpegdemux.h"
#include "tests/support/TestPaths.h"

#include "MediaFixture.h"
#include "mpeg/DemuxRun.h"
#include "mpeg/MuxContext.h"
#include "tests/mpeg/MuxReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using mpegtest::Bytes;

// Holds the loaded library for the length of a test; function pointers taken from it are valid
// only while this object lives. RTLD_NOW resolves the library's undefined functions at load, so a
// missing one shows up as a null handle and not in the middle of a call.
struct Library {
    void* handle = dlopen(MPEGDEMUX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    // Gives null for a name the library does not export. The type F is taken on trust by the cast,
    // which is why callers derive it from the header's own declaration with decltype. The handle
    // must be checked first, since dlsym with a null handle may search the whole process instead.
    template <typename F> F get(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

// Returns a string by value, so a c_str() taken from it inside a call's argument list lasts until
// that call has returned, and no longer.
std::string out(const char* name) {
    return (mpegtest::scratchFolder() / name).string();
}

// The progress callback is a plain function pointer without a context argument, so what it records
// has to be global, and a test clears it before use. A total other than 100 is stored as -1, which
// the later checks for a first value of at least 0 and a rising order cannot both let through.
std::vector<int> g_percents;
int recordPercent(int percent, int total) {
    g_percents.push_back(total == 100 ? percent : -1);
    return 0;
}

TEST(MpegDemuxExports, LibraryExportsTheFiveFunctionsThatDemultiplex) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto demux = lib.get<decltype(&mpegdemux)>("mpegdemux");
    auto demux1 = lib.get<decltype(&mpegdemux1)>("mpegdemux1");
    auto demux2 = lib.get<decltype(&mpegdemux2)>("mpegdemux2");
    auto demuxAudio = lib.get<decltype(&mpegdemux_audio)>("mpegdemux_audio");
    auto demuxTracks = lib.get<decltype(&mpegdemuxtracks)>("mpegdemuxtracks");
    ASSERT_TRUE(demux && demux1 && demux2 && demuxAudio && demuxTracks);

    const auto& vcd = mpegtest::sample("pal-vcd");
    const auto& dvd = mpegtest::sample("pal-dvd");
    const Bytes video = mpegtest::readFile(vcd.video), mp2 = mpegtest::readFile(vcd.audio);
    testing::internal::CaptureStdout();
    EXPECT_EQ(demux(vcd.program.c_str(), out("d.m1v").c_str(), out("d.mp2").c_str()), 0);
    EXPECT_EQ(demux2(vcd.program.c_str(), out("d2.m1v").c_str(), out("d2.mp2").c_str(), 5), 0);
    // The number means nothing for the MPEG audio pass, a negative one included.
    EXPECT_EQ(demux2(vcd.program.c_str(), out("d3.m1v").c_str(), out("d3.mp2").c_str(), -1), 0);
    // For the DVD the stream is 0xBD and the substream 0x80; the VCD's audio stream 0xC0 has no
    // substreams, which -1 stands for.
    EXPECT_EQ(demuxAudio(dvd.program.c_str(), out("a.ac3").c_str(), 0xBD, 0x80), 0);
    EXPECT_EQ(demuxAudio(vcd.program.c_str(), out("a.mp2").c_str(), 0xC0, -1), 0);
    g_percents.clear();
    // Here the ids are text and the leading 5 says that a substream is given. The same ids went to
    // mpegdemux_audio as numbers above, so both outputs are compared with the same AC-3 file.
    EXPECT_EQ(demux1(5, dvd.program.c_str(), "0xbd", out("one.ac3").c_str(), "0x80", recordPercent), 0);
    // Failures are reported: a missing input, ids that are not numbers, a folder that does not exist.
    EXPECT_EQ(demux("/nonexistent/in.mpg", out("x.m1v").c_str(), out("x.mp2").c_str()), 1);
    EXPECT_EQ(demux2(vcd.program.c_str(), "/nonexistent/v", out("x.mp2").c_str(), 0), 1);
    EXPECT_EQ(demuxAudio(vcd.program.c_str(), "/nonexistent/a", 0xC0, -1), 1);
    EXPECT_EQ(demux1(4, vcd.program.c_str(), "video", out("x.m1v").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(demux1(5, vcd.program.c_str(), "0xE0", out("x.m1v").c_str(), "0x8g", nullptr), 1);
    EXPECT_EQ(demux1(4, vcd.program.c_str(), "", out("x.m1v").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(demux1(4, vcd.program.c_str(), "-0xE0", out("x.m1v").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(demux1(5, vcd.program.c_str(), "0xE0", out("x.m1v").c_str(), "-1", nullptr), 1); // out of range
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(mpegtest::readFile(out("d.m1v")) == video);
    EXPECT_TRUE(mpegtest::readFile(out("d.mp2")) == mp2);
    EXPECT_TRUE(mpegtest::readFile(out("d2.m1v")) == video);
    EXPECT_TRUE(mpegtest::readFile(out("d2.mp2")) == mp2);
    EXPECT_TRUE(mpegtest::readFile(out("d3.mp2")) == mp2);
    EXPECT_TRUE(mpegtest::readFile(out("a.mp2")) == mp2);
    const Bytes ac3 = mpegtest::readFile(dvd.audio);
    EXPECT_TRUE(mpegtest::readFile(out("a.ac3")) == ac3);
    EXPECT_TRUE(mpegtest::readFile(out("one.ac3")) == ac3);
    // Must end the test when no progress was reported, because front() and back() of an empty
    // vector are undefined.
    ASSERT_FALSE(g_percents.empty());
    EXPECT_TRUE(std::is_sorted(g_percents.begin(), g_percents.end()));
    EXPECT_GE(g_percents.front(), 0);
    EXPECT_EQ(g_percents.back(), 100);
}

// mpegdemux and mpegdemux2 read their input once for both streams, yet print, write and return
// exactly what their two one-stream runs would, failures included.
TEST(MpegDemuxExports, BothStreamsInOnePassAsTwoRuns) {
    // A program stream with MPEG video and MPEG audio, multiplexed from fixed elementary streams.
    const std::string program = out("both.mpg");
    {
        // The input description holds plain pointers to these bytes, so both vectors are declared
        // before the context and outlive it.
        const Bytes video = muxreference::video(2), audio = muxreference::mp2(40);
        mpdx::MuxInput input;
        input.streams.resize(2);
        input.streams[0].kind = mpdx::StreamKindVideo;
        input.streams[0].data = video.data();
        input.streams[0].size = int32_t(video.size());
        input.streams[1].kind = mpdx::StreamKindMpegAudio;
        input.streams[1].data = audio.data();
        input.streams[1].size = int32_t(audio.size());
        input.output = program;
        mpdx::MuxContext context;
        context.openStreams(input);
        ASSERT_GT(context.multiplex(), 0);
    }
    Bytes damaged = mpegtest::readFile(program);
    std::fill(damaged.begin() + 10 * 2048, damaged.begin() + 10 * 2048 + 100, 0x55); // a pack header: resynchronised
    mpegtest::writeFile(out("damaged.mpg"), damaged);
    const std::string missingFolder = out("no/such/folder/a.mp2");
    const struct {
        std::string input, video, audio;
        const char* substream; // mpegdemux2's number as text; null: mpegdemux
        bool onePass;          // false: made as two runs
    } cases[] = {
        {program, out("p.m2v"), out("p.mp2"), nullptr, true},
        {program, out("p.m2v"), out("p.mpa"), "128", true},
        {out("damaged.mpg"), out("p.m1v"), out("p.mp2"), "-1", true},
        {program, out("p.m2v"), missingFolder, nullptr, false},
        {program, out("same"), out("same"), nullptr, false},
        {out("input.mpg"), out("p.m2v"), out("input.mpg"), nullptr, false}, // the second run cuts the input
        {out("missing.mpg"), out("p.m1v"), out("p.mp2"), nullptr, false},
    };
    // Each case runs three ways: as two one-stream runs, through the exported function, and
    // directly through runTwoInOnePass. The input copy is made afresh before each way, because one
    // case writes its audio over that very file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.video + ", " + c.audio);
        std::filesystem::remove(c.video);
        std::filesystem::remove(c.audio);
        // Has to follow the two removals: when the audio output is input.mpg, the removal has just
        // deleted the input.
        std::filesystem::copy_file(program, out("input.mpg"), std::filesystem::copy_options::overwrite_existing);
        testing::internal::CaptureStdout();
        // The single | evaluates both calls even if one fails, where || would skip the second; the
        // result is 1 as soon as either returns 1.
        const int twice = mpegdemux1(4, c.input.c_str(), "0xE0", c.video.c_str(), nullptr, nullptr) |
                          mpegdemux1(4, c.input.c_str(), "0xC0", c.audio.c_str(), c.substream, nullptr);
        const std::string twoRuns = testing::internal::GetCapturedStdout();
        // Makes sure the damage really causes a resynchronisation, so that the comparison of
        // reports covers those messages too.
        if (c.input == out("damaged.mpg")) {
            EXPECT_NE(twoRuns.find("succesfully resynched"), std::string::npos) << twoRuns;
        }
        // The results are kept in memory and the files deleted, so that files left by the two runs
        // cannot pass for output of the next one.
        const Bytes video = mpegtest::readFile(c.video), audio = mpegtest::readFile(c.audio);
        std::filesystem::remove(c.video);
        std::filesystem::remove(c.audio);

        std::filesystem::copy_file(program, out("input.mpg"), std::filesystem::copy_options::overwrite_existing);
        testing::internal::CaptureStdout();
        const int once = c.substream
                             ? mpegdemux2(c.input.c_str(), c.video.c_str(), c.audio.c_str(), std::stoi(c.substream))
                             : mpegdemux(c.input.c_str(), c.video.c_str(), c.audio.c_str());
        const std::string onePass = testing::internal::GetCapturedStdout();
        // Compared with the two runs and not with 0, since some cases are meant to fail: for the
        // missing input both sides give 1.
        EXPECT_EQ(once, twice);
        EXPECT_EQ(onePass, twoRuns);
        EXPECT_TRUE(mpegtest::readFile(c.video) == video);
        EXPECT_TRUE(mpegtest::readFile(c.audio) == audio);

        // The same two tracks as above with numeric ids. Their next links stay null, as the pair
        // is passed as two separate arguments.
        const DemuxTrack first{4, 0xE0, -1, c.video.c_str(), nullptr};
        const DemuxTrack second{4, 0xC0, c.substream ? std::stoi(c.substream) : -1, c.audio.c_str(), nullptr};
        int results[2];
        std::filesystem::copy_file(program, out("input.mpg"), std::filesystem::copy_options::overwrite_existing);
        testing::internal::CaptureStdout();
        EXPECT_EQ(mpdx::demux::runTwoInOnePass(c.input.c_str(), first, second, results), c.onePass);
        // When runTwoInOnePass declines a case it must have printed nothing, or its text would be
        // added to the report of the two runs made instead.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.onePass ? twoRuns : "");
    }
}

// The program itself passes Windows-form paths; Z: is the root of the Linux file system.
TEST(MpegDemuxExports, WindowsFormPathsOpen) {
    const auto& vcd = mpegtest::sample("pal-vcd");
    // The prefix works because both paths are absolute: /tmp/win.mp2 would become Z:/tmp/win.mp2
    // and, after the loop, Z:\tmp\win.mp2.
    std::string input = "Z:" + vcd.program.string(), output = "Z:" + out("win.mp2");
    // Goes over pointers so that the strings themselves change; a braced list of the strings would
    // hold constant copies.
    for (auto* p : {&input, &output})
        for (char& c : *p)
            if (c == '/')
                c = '\\';
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemux_audio(input.c_str(), output.c_str(), 0xC0, -1), 0);
    testing::internal::GetCapturedStdout();
    // Reads the output under its Linux name, which shows that the drive form led to the same file
    // and not to a new one with backslashes in its name.
    EXPECT_TRUE(mpegtest::readFile(out("win.mp2")) == mpegtest::readFile(vcd.audio));
}

} // namespace

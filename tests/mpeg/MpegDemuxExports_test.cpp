// The demultiplexer as other programs load it: the shared library and its five C functions.
#include "mpeg/mpegdemux.h"
#include "tests/support/TestPaths.h"

#include "MediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using mpegtest::Bytes;

struct Library {
    void* handle = dlopen(MPEGDEMUX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    template <typename F> F get(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

std::string out(const char* name) {
    return (mpegtest::scratchFolder() / name).string();
}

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
    EXPECT_EQ(demuxAudio(dvd.program.c_str(), out("a.ac3").c_str(), 0xBD, 0x80), 0);
    EXPECT_EQ(demuxAudio(vcd.program.c_str(), out("a.mp2").c_str(), 0xC0, -1), 0);
    g_percents.clear();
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
    ASSERT_FALSE(g_percents.empty());
    EXPECT_TRUE(std::is_sorted(g_percents.begin(), g_percents.end()));
    EXPECT_GE(g_percents.front(), 0);
    EXPECT_EQ(g_percents.back(), 100);
}

// The program itself passes Windows-form paths; Z: is the root of the Linux file system.
TEST(MpegDemuxExports, WindowsFormPathsOpen) {
    const auto& vcd = mpegtest::sample("pal-vcd");
    std::string input = "Z:" + vcd.program.string(), output = "Z:" + out("win.mp2");
    for (auto* p : {&input, &output})
        for (char& c : *p)
            if (c == '/')
                c = '\\';
    testing::internal::CaptureStdout();
    EXPECT_EQ(mpegdemux_audio(input.c_str(), output.c_str(), 0xC0, -1), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mpegtest::readFile(out("win.mp2")) == mpegtest::readFile(vcd.audio));
}

} // namespace

// The DV capture program: a DV stream on dvgrab's standard input becomes a DV AVI at the asked
// path; an existing file is never overwritten; without a device nothing is written.
#include "maker/libraries/DvCapture.h"
#include "platform/win32/ChildProcess.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace makertest {
namespace {

namespace fs = std::filesystem;

// The capture program, copied beside the test program by the build.
std::string XdvappPath() {
    return std::string(TLX_TEST_BINARY_DIR) + "/xdvapp";
}

// Exit code of a program (-1 when it cannot start or ends on a signal), its standard input from `in`
// when given.
int Run(const std::vector<std::string>& argv, const std::string& in = "") {
    const int fd = in.empty() ? -1 : open(in.c_str(), O_RDONLY | O_CLOEXEC);
    tlx::win32::ChildOptions options;
    options.searchPath = true;
    if (fd >= 0) {
        options.input = tlx::win32::ChildStream::Descriptor;
        options.inputFd = fd;
    }
    const tlx::win32::ChildExit exit = tlx::win32::RunChild(argv, options);
    if (fd >= 0)
        close(fd);
    return exit.how == tlx::win32::ChildExit::Exited ? exit.code : -1;
}

// ffprobe's value of one entry (e.g. "stream=width") of the first stream of a file.
std::string Probe(const std::string& path, const std::string& entry) {
    std::string out = tool({"ffprobe", "-v", "error", "-select_streams", "0", "-show_entries", entry, "-of",
                            "default=noprint_wrappers=1:nokey=1", path});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    return testsupport::readBytes(path);
}

class Xdvapp : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = scratch() / (std::string("xdvapp ") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // No window: the capture ends with its input.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    std::string Scratch(const std::string& name) { return (m_dir / name).string(); }
    // Nothing but the expected files stays in the scratch folder.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Scratch("")))
            if (e.path().filename().string().rfind(".dvcapture", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }

    fs::path m_dir;
};

TEST_F(Xdvapp, CapturesAStreamFromStandardInputWithoutOverwriting) {
    const std::string dv = Scratch("camera.dv"), target = Scratch("capture 1.avi");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t",
            "2", "-target", "pal-dv", "-f", "dv", dv});
    EXPECT_EQ(makertest::Run({"timeout", "60", XdvappPath(), "--stdin", target}, dv), 0);
    EXPECT_EQ(Probe(target, "format=format_name"), "avi");
    EXPECT_EQ(Probe(target, "stream=codec_name"), "dvvideo");
    EXPECT_TRUE(Leftovers().empty());

    // A second capture to the same path leaves the first one as it was.
    const auto first = ReadFile(target);
    EXPECT_NE(makertest::Run({"timeout", "60", XdvappPath(), "--stdin", target}, dv), 0);
    EXPECT_TRUE(ReadFile(target) == first);
    EXPECT_TRUE(Leftovers().empty());
}

// dvgrab can miss the end of its input and wait for ever: a capture that holds all it was given is
// then told to close, and is kept.
TEST_F(Xdvapp, ACaptureThatMissesTheEndOfItsInputIsClosedOnceItHoldsItAll) {
    const fs::path bin = m_dir / "bin";
    fs::create_directories(bin);
    {
        std::ofstream fake(bin / "dvgrab");
        fake << "#!/bin/sh\n"
                "for last; do :; done\n"
                "trap 'exit 0' INT\n"
                "cat > \"$last\"\n"
                "while :; do sleep 0.1; done\n";
    }
    fs::permissions(bin / "dvgrab", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const std::string input = Scratch("input.dv"), target = Scratch("held.avi");
    { std::ofstream(input, std::ios::binary) << std::string(300000, 'x'); }
    const auto began = std::chrono::steady_clock::now();
    const int code = makertest::Run({"timeout", "30", XdvappPath(), "--stdin", target}, input);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_EQ(ReadFile(target), ReadFile(input));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Xdvapp, WithoutADeviceFailsAndWritesNothing) {
    if (maker::HasDvDevice())
        GTEST_SKIP() << "a FireWire device is present";
    const std::string target = Scratch("nodevice.avi");
    EXPECT_EQ(makertest::Run({"timeout", "60", XdvappPath(), target}), maker::kCaptureExitNoDevice);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Leftovers().empty());
}

} // namespace
} // namespace makertest

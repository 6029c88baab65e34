// The DV capture program: a DV stream on dvgrab's standard input becomes a DV AVI at the asked
// path; an existing file is never overwritten; without a device nothing is written.
#include "MakerTestSupport.h"

#include "platform/maker/DvCapture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace makertest {
namespace {

namespace fs = std::filesystem;

class Xdvapp : public MakerGraphTest {
protected:
    void SetUp() override {
        MakerGraphTest::SetUp();
        // No window: the capture ends with its input.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    // Nothing but the expected files stays in the scratch folder.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Scratch("")))
            if (e.path().filename().string().rfind(".dvcapture", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(Xdvapp, CapturesAStreamFromStandardInputWithoutOverwriting) {
    const std::string dv = Scratch("camera.dv"), target = Scratch("capture 1.avi");
    Make({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
          "sine=sample_rate=48000", "-t", "2", "-target", "pal-dv", "-f", "dv", dv});
    EXPECT_EQ(makertest::Run({"timeout", "60", XdvappPath(), "--stdin", target}, nullptr, dv), 0);
    EXPECT_EQ(Probe(target, "format=format_name"), "avi");
    EXPECT_EQ(Probe(target, "stream=codec_name"), "dvvideo");
    EXPECT_TRUE(Leftovers().empty());

    // A second capture to the same path leaves the first one as it was.
    const auto first = ReadFile(target);
    EXPECT_NE(makertest::Run({"timeout", "60", XdvappPath(), "--stdin", target}, nullptr, dv), 0);
    EXPECT_TRUE(ReadFile(target) == first);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Xdvapp, WithoutADeviceFailsAndWritesNothing) {
    if (tlx::maker::HasDvDevice())
        GTEST_SKIP() << "a FireWire device is present";
    const std::string target = Scratch("nodevice.avi");
    EXPECT_EQ(makertest::Run({"timeout", "60", XdvappPath(), target}), tlx::maker::kCaptureExitNoDevice);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(Leftovers().empty());
}

} // namespace
} // namespace makertest

// A title's sound converted into the disc's kind: its channels, and Stop while it runs.
#include "maker/filters/DvdSound.h"

#include "MakerTestSupport.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using makertest::Make;
using makertest::Probe;

// A 5.1 sound is made AC-3 with its six channels; Stop asked while it runs ends the
// conversion with its own answer and leaves no file behind.
TEST(DvdSound, ConvertsWithAllChannelsAndStopLeavesNoFile) {
    testsupport::ScratchFolder folder;
    const std::string source = folder / "surround.wav";
    Make({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "2", "-ac",
          "6", "-c:a", "pcm_s16le", source});
    ASSERT_EQ(Probe(source, "stream=channels"), "6");
    struct Row {
        bool stop;
        const char* answer;
    } rows[] = {{false, ""}, {true, maker::filters::kDvdSoundStopped}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stop ? "stopped" : "whole");
        const std::string destination = folder / (r.stop ? "stopped.ac3" : "whole.ac3");
        int asked = 0;
        const std::string answer = maker::filters::ConvertDvdSound(source, destination, maker::filters::kAc3Sound, [&] {
            ++asked;
            return r.stop;
        });
        EXPECT_EQ(answer, r.answer);
        EXPECT_GE(asked, 1) << "Stop was never asked";
        EXPECT_EQ(std::filesystem::exists(destination), !r.stop);
        if (!r.stop) {
            EXPECT_EQ(Probe(destination, "stream=codec_name"), "ac3");
            EXPECT_EQ(Probe(destination, "stream=channels"), "6");
        }
    }
}

} // namespace

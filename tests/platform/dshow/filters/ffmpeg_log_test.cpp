// FFmpeg's own messages reach the log sink, named by the part of FFmpeg that speaks and at its level,
// and nothing of them reaches the standard error.
#include "platform/dshow/filters/FfmpegLog.h"
#include "platform/win32/LogSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps a copy of each log line it receives, so that the test can compare them after the receiver
// is taken out. The test routes FFmpeg's messages, puts this receiver in place, captures the
// standard error around three av_log calls, and then checks both ends.
struct Lines : tlx::iLogReceiver {
    void Receive(const tlx::LogLine& line) override { seen.push_back({line.component, line.level, line.text}); }
    struct Line {
        std::string component;
        tlx::LogLevel level;
        std::string text;
    };
    std::vector<Line> seen;
};

TEST(FfmpegLog, MessagesGoToTheLogNotToTheStandardError) {
    tlx::dshow::RouteFfmpegMessagesToTheLog();
    Lines lines;
    tlx::iLogReceiver* previous = tlx::SetLogReceiver(&lines);
    AVCodecContext* decoder = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO));
    ASSERT_NE(decoder, nullptr);
    testing::internal::CaptureStderr();
    av_log(decoder, AV_LOG_ERROR, "Invalid frame dimensions %dx%d\n", 0, 0);
    av_log(nullptr, AV_LOG_WARNING, "a warning without a part\n");
    av_log(decoder, AV_LOG_VERBOSE, "a note below the warnings\n");
    const std::string terminal = testing::internal::GetCapturedStderr();
    // Put back before the checks, since a failing ASSERT returns early and would leave the log
    // pointing at a dead local.
    tlx::SetLogReceiver(previous);
    avcodec_free_context(&decoder);

    EXPECT_EQ(terminal, "");
    // The verbose message must not arrive, hence two lines from three calls.
    ASSERT_EQ(lines.seen.size(), 2u);
    EXPECT_EQ(lines.seen[0].component, "ffmpeg");
    EXPECT_EQ(lines.seen[0].level, tlx::LogLevel::Error);
    // The prefix comes from the codec context passed to av_log, and the message's closing newline
    // is gone.
    EXPECT_EQ(lines.seen[0].text, "[mpeg2video] Invalid frame dimensions 0x0");
    EXPECT_EQ(lines.seen[1].level, tlx::LogLevel::Warning);
    EXPECT_EQ(lines.seen[1].text, "a warning without a part");
}

} // namespace

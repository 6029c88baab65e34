// The stream-copy decision: which source video is copied or requantised and which audio is
// copied, by target, size, bit rate, sample rate and layer; and the names of the job's streams.
#include "convert/tlxCompressProfile.h"

#include "foundation/Settings.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using P = tlxCompressProfile;
using K = StreamType::Kind;

// Sets only what the video decision is tested on; the audio fields keep their defaults.
StreamType Video(K kind, int w, int h, int bitrate) {
    StreamType t;
    t.kind = kind, t.width = w, t.height = h, t.bitrate = bitrate;
    return t;
}

// Layer 0 stands for a stream without a known layer: the AC-3 and PCM rows use it, and MPEG audio
// with it is encoded rather than copied.
StreamType Audio(K kind, int rate, int layer) {
    StreamType t;
    t.kind = kind, t.sampleRate = rate, t.layer = layer;
    return t;
}

TEST(StreamCopy, VideoByTargetSizeAndBitrate) {
    struct Case {
        const char* what;
        int32_t format;
        StreamType type;
        bool direct, requant;
        int32_t resolutions;
        int32_t mode;
    } cases[] = {
        {"DVD 720x576 at 6M", P::FormatDVD, Video(K::Mpeg2Video, 720, 576, 6000000), true, false, 0, 2},
        {"DVD at 9.5M", P::FormatDVD, Video(K::Mpeg2Video, 720, 576, 9500000), true, false, 0, 1},
        {"DVD at 9.5M, requant", P::FormatDVD, Video(K::Mpeg2Video, 720, 576, 9500000), true, true, 0, 4},
        {"DVD exactly at the top", P::FormatDVD, Video(K::Mpeg2Video, 704, 480, 9000000), true, false, 0, 1},
        {"DVD 640x480", P::FormatDVD, Video(K::Mpeg2Video, 640, 480, 5000000), true, false, 0, 1},
        {"DVD 640x480 allow SVCD", P::FormatDVD, Video(K::Mpeg2Video, 640, 480, 5000000), true, false, 1, 2},
        {"DVD 640x480 allow all", P::FormatDVD, Video(K::Mpeg2Video, 640, 480, 5000000), true, false, 2, 2},
        {"DVD copy not allowed", P::FormatDVD, Video(K::Mpeg2Video, 720, 576, 6000000), false, true, 0, 1},
        {"DVD from MPEG-1", P::FormatDVD, Video(K::Mpeg1Video, 352, 288, 1150000), true, false, 0, 1},
        {"SVCD 480x576 at 2.5M", P::FormatSVCD, Video(K::Mpeg2Video, 480, 576, 2500000), true, false, 0, 2},
        {"SVCD requant", P::FormatSVCD, Video(K::Mpeg2Video, 480, 576, 2500000), true, true, 0, 4},
        {"SVCD above the standard window", P::FormatSVCD, Video(K::Mpeg2Video, 480, 480, 3000000), true, false, 0, 1},
        {"VCD payload 352x240", P::FormatVCD, Video(K::Mpeg1Payload, 352, 240, 1150000), true, false, 0, 2},
        {"VCD 352x288 off-standard rate", P::FormatVCD, Video(K::Mpeg1Video, 352, 288, 1500000), true, false, 0, 1},
        {"no size", P::FormatVCD, Video(K::Mpeg1Video, 0, 288, 1150000), true, true, 0, 1},
        {"AVI target", P::FormatAVI, Video(K::Mpeg2Video, 720, 576, 6000000), true, true, 0, 1},
    };
    // In the expected modes 1 is encode, 2 copy and 4 requantise. DVD video at 6000000 is copied,
    // but at exactly 9000000 it is encoded, so the limit itself is already too high. At 9500000 it
    // is requantised if that is allowed. For SVCD, requantising wins even at 2500000, where the
    // stream could have been copied.
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        // Requantising also depends on the first flag: with copying off and requantising on, the
        // table expects mode 1.
        p.AllowDirectVideo = c.direct, p.AllowRequantVideo = c.requant;
        // 0 accepts the target's own sizes only; 640x480 for DVD is encoded with 0 and copied with
        // 1 or 2.
        p.AllowNonStandardResolutions = c.resolutions;
        StreamCopyInfo info;
        info.videoType = c.type;
        // True in every row, even where the video has to be encoded; the decision is read from the
        // mode, not from the return value.
        EXPECT_TRUE(p.CheckStreamCopy(info));
        EXPECT_EQ(info.videoMode, c.mode) << c.what;
        // The kind follows the target alone, 2 for DVD and 0 for the others, whether or not the
        // video is copied.
        EXPECT_EQ(info.videoKind, c.format == P::FormatDVD ? 2 : 0) << c.what;
    }
}

TEST(StreamCopy, AudioByTargetRateAndLayer) {
    // The process id in the name keeps test programs running at the same time apart. It is set up
    // before the first profile because the 48 kHz setting below is written to the registry.
    ScratchRegistry registry("convert_copy_" + std::to_string(getpid()));
    struct Case {
        const char* what;
        int32_t format;
        StreamType type;
        int32_t mode, kind;
        const char* extension;
    } cases[] = {
        {"DVD MPEG layer II 48k", P::FormatDVD, Audio(K::Mpeg1AudioPayload, 48000, 2), 2, 1, ".mpa"},
        {"DVD AC-3", P::FormatDVD, Audio(K::Ac3, 48000, 0), 2, 3, ".ac3"},
        // Raw PCM is encoded, never copied into an MPEG audio stream.
        {"DVD PCM", P::FormatDVD, Audio(K::Pcm, 48000, 0), 1, 1, ".mpa"},
        {"DVD MPEG at 44.1k", P::FormatDVD, Audio(K::Mpeg2Audio, 44100, 2), 1, 1, ".mpa"},
        {"DVD AC-3 at 44.1k", P::FormatDVD, Audio(K::Ac3, 44100, 0), 1, 1, ".mpa"},
        {"VCD layer II 44.1k", P::FormatVCD, Audio(K::Mpeg1AudioPayload, 44100, 2), 2, 0, ".mpa"},
        {"VCD layer III", P::FormatVCD, Audio(K::Mpeg1AudioPayload, 44100, 3), 1, 0, ".mpa"},
        {"VCD unknown layer", P::FormatVCD, Audio(K::Mpeg2Audio, 44100, 0), 1, 0, ".mpa"},
        {"SVCD layer II 48k", P::FormatSVCD, Audio(K::Mpeg2Audio, 48000, 2), 1, 0, ".mpa"},
        {"SVCD PCM", P::FormatSVCD, Audio(K::Pcm, 44100, 0), 1, 0, ".mpa"},
        {"SVCD AC-3", P::FormatSVCD, Audio(K::Ac3, 48000, 0), 1, 0, ".mpa"},
    };
    // The kind and the extension follow the decision, not just the source: AC-3 for DVD at 48000
    // Hz is copied with kind 3 and ".ac3", while at 44100 Hz it is encoded and gets kind 1 and
    // ".mpa" like any encoded DVD audio.
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        p.AllowDirectAudio = true;
        StreamCopyInfo info;
        info.audioType = c.type;
        // The extra dot checks that only the last ending is replaced: the stem must stay
        // "movie.v1".
        info.destination = "C:\\out\\movie.v1.mpg";
        p.CheckStreamCopy(info);
        EXPECT_EQ(info.audioMode, c.mode) << c.what;
        EXPECT_EQ(info.audioKind, c.kind) << c.what;
        EXPECT_STREQ(info.videoFile.GetPath(), "C:\\out\\movie.v1.mpv") << c.what;
        EXPECT_EQ(std::string(info.audioFile.GetPath()), std::string("C:\\out\\movie.v1") + c.extension) << c.what;
    }
    // 48 kHz layer II is copied to SVCD when the user allows 48 kHz VCDs.
    SetRegDword(HKEY_CURRENT_USER, ProductKey, "Allow48kHzVCD", 1);
    // Made after the registry value is written, so the profile finds the setting in place. The
    // value is written after the table has run, because it would change the result of the "SVCD
    // layer II 48k" row.
    P p{TestConversion()};
    p.VideoFormat = P::FormatSVCD;
    p.AllowDirectAudio = true;
    StreamCopyInfo info;
    info.audioType = Audio(K::Mpeg2Audio, 48000, 2);
    p.CheckStreamCopy(info);
    // The same stream gave mode 1 in the table, so the setting alone makes the difference.
    EXPECT_EQ(info.audioMode, 2);
}

// One decision record used for two jobs in turn: a job with copied AC-3 audio, then one with
// MPEG audio, which writes ".mpa" again.
TEST(StreamCopy, EachJobNamesItsStreamsAfresh) {
    P p{TestConversion()};
    p.VideoFormat = P::FormatDVD;
    p.AllowDirectAudio = true;
    // Kept for all the jobs below, unlike the fresh record per case in the tables, to show that
    // nothing of one job leaks into the next.
    StreamCopyInfo info;
    info.destination = "C:\\a.mpg";
    info.audioType = Audio(K::Ac3, 48000, 0);
    p.CheckStreamCopy(info);
    EXPECT_STREQ(info.audioFile.GetPath(), "C:\\a.ac3");
    // The caller resets the record between jobs, before filling in the next destination and audio
    // type.
    info.Reset();
    info.destination = "C:\\b.mpg";
    info.audioType = Audio(K::Mpeg1AudioPayload, 48000, 2);
    p.CheckStreamCopy(info);
    EXPECT_STREQ(info.audioFile.GetPath(), "C:\\b.mpa");
    // Back from the 3 that the copied AC-3 audio of the first job had.
    EXPECT_EQ(info.audioKind, 1);
    // Without a destination the names stay empty.
    info.Reset();
    // Reset has cleared the destination as well; had "C:\b.mpg" remained, the video stream would
    // have been given a name from it.
    p.CheckStreamCopy(info);
    EXPECT_TRUE(info.videoFile.IsEmpty());
}

} // namespace

// The size and bit-rate arithmetic of a profile: disc sizes by CD type and format, frame sizes
// and rates by target and TV standard, disc ranges, fixed bit rates and automatic fit.
#include "convert/EncoderParams.h"
#include "convert/tlxCompressProfile.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

namespace {

using P = tlxCompressProfile;
constexpr int64_t kSecond = 10000000;
constexpr int64_t kMinute = 60 * kSecond;

TEST(MediaSizes, DiscSizeFollowsCDTypeAndFormat) {
    struct Case {
        int32_t format, type;
        int64_t bytes;
    } cases[] = {
        {P::FormatVCD, 6, 831992000LL},    {P::FormatSVCD, 6, 831992000LL},      {P::FormatDVD, 6, 733184000LL},
        {P::FormatVCD, 1, 20552LL * 2324}, {P::FormatDVD, 14, 2350000LL * 2048}, {P::FormatDVD, 15, 3850000LL * 2048},
        {P::FormatVCD, 17, 4500LL * 2324}, {P::FormatAVI, 5, 331000LL * 2048},   {P::FormatVCD, 16, 20971520LL},
        {P::FormatDVD, 16, 20971520LL},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        p.SetCDType(c.type);
        EXPECT_EQ(p.GetMediaSize(), c.bytes) << "format " << c.format << " type " << c.type;
    }
    // A type outside 1..17 is kept but leaves the size alone.
    P p{TestConversion()};
    for (int32_t bad : {0, 18, -1}) {
        p.SetCDType(bad);
        EXPECT_EQ(p.GetCDType(), bad);
        EXPECT_EQ(p.GetMediaSize(), 831992000LL);
        EXPECT_EQ(p.GetCDTypeName(), "");
    }
}

TEST(MediaSizes, FrameSizeAndRateByTargetAndStandard) {
    struct Case {
        int32_t format, standard, sourceLines, dvdWidth;
        int32_t width, height;
        double rate;
    } cases[] = {
        {P::FormatVCD, P::TvPal, 0, 704, 352, 288, 25.0},
        {P::FormatVCD, P::TvNtsc, 0, 704, 352, 240, 29.97},
        {P::FormatSVCD, P::TvPal, 0, 704, 480, 576, 25.0},
        {P::FormatSVCD, P::TvNtsc, 0, 704, 480, 480, 29.97},
        {P::FormatDVD, P::TvPal, 0, 720, 720, 576, 25.0},
        {P::FormatDVD, P::TvNtsc, 0, 704, 704, 480, 29.97},
        {P::FormatAVI, P::TvPal, 0, 704, 0, 0, 25.0},
        {P::FormatWMV, P::TvNtsc, 0, 704, 0, 0, 29.97},
        // Following the source: an NTSC line count gives NTSC size and rate, anything else PAL.
        {P::FormatDVD, P::TvFromSource, 480, 720, 720, 480, 29.97},
        {P::FormatVCD, P::TvFromSource, 240, 704, 352, 240, 29.97},
        {P::FormatDVD, P::TvFromSource, 0, 720, 720, 576, 25.0},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format, p.TVStandard = c.standard, p.sourceLines = c.sourceLines;
        p.DVDImageWidth = c.dvdWidth;
        int32_t w = -1, h = -1;
        p.GetFrameSize(w, h);
        EXPECT_EQ(w, c.width) << c.format << "/" << c.standard;
        EXPECT_EQ(h, c.height) << c.format << "/" << c.standard;
        EXPECT_DOUBLE_EQ(p.GetFrameRate(), c.rate) << c.format << "/" << c.standard;
        // The encoder is told the same rate as the size implies.
        EXPECT_EQ(MakeEncoderParams(p, 0).at(68), c.rate == 25.0 ? 25000 : 29970);
    }
}

TEST(MediaSizes, BitratesByFormat) {
    P p{TestConversion()};
    struct Case {
        int32_t format, video, audio;
    } cases[] = {{P::FormatVCD, 1150000, 224000},  // MPEG-1 Layer II as VCD players take it
                 {P::FormatSVCD, 2500000, 224000}, // what the SVCD rate leaves beside the video
                 {P::FormatDVD, 4500000, 384000},
                 {P::FormatAVI, 0, 0},
                 {P::FormatWMV, 0, 384000}};
    for (const Case& c : cases) {
        p.VideoFormat = c.format;
        EXPECT_EQ(p.GetBitrate(false), c.video) << c.format;
        EXPECT_EQ(p.GetBitrate(true), c.audio) << c.format;
    }
    // The window a bit rate may take: standard unless non-standard rates are allowed.
    int32_t low, high;
    p.svcdProfile.GetRange(low, high);
    EXPECT_EQ(low, 1600000);
    EXPECT_EQ(high, 2700000);
    p.AllowNonStandardBitrates = true;
    p.svcdProfile.GetRange(low, high);
    EXPECT_EQ(low, 1000000);
    EXPECT_EQ(high, 4000000);
}

// One hour, fixed bit rates: the discs each format needs, and the ranges every format could use.
TEST(MediaSizes, DiscCountsAndRangesForFixedBitrates) {
    struct Case {
        int32_t format, cdType;
        int64_t time;
        int32_t vcd, svcd, dvd;                 // discs at the default bit rates
        int32_t vcdMin, vcdMax, dvdMin, dvdMax; // ranges
    } cases[] = {
        // 60 min VCD on 700 MB: 100,800,000 + 569,250,000 bytes -> 1 disc; range 1..2.
        {P::FormatVCD, 6, 60 * kMinute, 1, 2, 3, 1, 2, 2, 5},
        // Each format counts its own audio: 1270 s of DVD with 384 kbit/s audio take 846,772,500
        // bytes, 2 discs, even while VCD (224 kbit/s audio) is the target.
        {P::FormatVCD, 6, 1270 * kSecond, 1, 1, 2, 1, 1, 1, 1},
        // The same hour fits one 4.7 GB disc at any rate.
        {P::FormatDVD, 14, 60 * kMinute, 1, 1, 1, 1, 1, 1, 1},
        // 150 min at 4.5 Mbit/s: 1.25 discs -> 2; the range at 2..9 Mbit/s is 1..2.
        {P::FormatDVD, 14, 150 * kMinute, 1, 1, 2, 1, 1, 1, 2},
        // No time yet: every count is 1.
        {P::FormatSVCD, 6, 0, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        p.SetCDType(c.cdType);
        p.TotalMediaTime = c.time;
        EXPECT_TRUE(p.CalcMedia());
        SCOPED_TRACE(testing::Message() << "format " << c.format << " time " << c.time);
        EXPECT_EQ(p.vcdProfile.discs, c.vcd);
        EXPECT_EQ(p.svcdProfile.discs, c.svcd);
        EXPECT_EQ(p.dvdProfile.discs, c.dvd);
        EXPECT_EQ(p.vcdProfile.minDiscs, c.vcdMin);
        EXPECT_EQ(p.vcdProfile.maxDiscs, c.vcdMax);
        EXPECT_EQ(p.dvdProfile.minDiscs, c.dvdMin);
        EXPECT_EQ(p.dvdProfile.maxDiscs, c.dvdMax);
        EXPECT_FALSE(p.AllowNonStandardBitrates);
        EXPECT_EQ(p.vcdProfile.bitrate, 1150000); // untouched without automatic fit
    }
}

TEST(MediaSizes, AutoFitDerivesBitrateFromDiscs) {
    struct Case {
        int32_t format, cdType;
        int64_t time;
        int32_t askedDiscs;
        int32_t discs, bitrate; // of the target's MPEG profile
    } cases[] = {
        // (2 x 831,992,000 - 100,800,000) / 1.1 / 3600 x 8, the VCD audio at 224 kbit/s
        {P::FormatVCD, 6, 60 * kMinute, 2, 2, 3157947},
        // Asking more discs than the range allows is clamped to the range (2).
        {P::FormatVCD, 6, 60 * kMinute, 5, 2, 3157947},
        // One disc: (831,992,000 - 100,800,000) / 1.1 / 3600 x 8 = 1,477,155 (inside 500k..3.5M).
        {P::FormatVCD, 6, 60 * kMinute, 1, 1, 1477155},
        // 90 min DVD on one 4.7 GB disc: (4,812,800,000 - 259,200,000) / 1.1 / 5400 x 8.
        {P::FormatDVD, 14, 90 * kMinute, 1, 1, 6132794},
        // Ten minutes SVCD on a 700 MB disc: the result is above the window and clamped to its top.
        {P::FormatSVCD, 6, 10 * kMinute, 1, 1, 4000000},
        // Under one second of playing time gives the bottom of the window.
        {P::FormatDVD, 14, 5000000, 1, 1, 2000000},
    };
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format;
        p.SetCDType(c.cdType);
        p.TotalMediaTime = c.time;
        p.AutoFitToMediaSize = true;
        p.CurrentMPEGProfile()->discs = c.askedDiscs;
        p.CalcMedia();
        SCOPED_TRACE(testing::Message() << "format " << c.format << " time " << c.time << " discs " << c.askedDiscs);
        EXPECT_EQ(p.CurrentMPEGProfile()->discs, c.discs);
        EXPECT_EQ(p.CurrentMPEGProfile()->bitrate, c.bitrate);
        EXPECT_TRUE(p.AllowNonStandardBitrates);
    }
}

TEST(MediaSizes, EncoderSpeedFlagsByQuality) {
    const uint32_t expected[] = {0x1, 0x15, 0x30015, 0x32015, 0x32035, 0x32035, 0x32075, 0x320F5, 0x321F5};
    for (int q = 0; q <= 8; ++q)
        EXPECT_EQ(P::EncoderSpeedFlags(q), expected[q]) << q;
    EXPECT_EQ(P::EncoderSpeedFlags(-1), 0u);
    EXPECT_EQ(P::EncoderSpeedFlags(9), 0u);
}

} // namespace

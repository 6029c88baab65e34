/*
 * Checks the MPEG probe functions at two levels. Whole files, made by FFmpeg or taken from sample
 * programs, go through the calls that take a path; byte arrays built by hand go through the calls
 * that take a buffer and a length, where exact boundaries can be set. Both levels expect kind 1
 * for MPEG-1, 2 for MPEG-2 and 0 for neither.
 */
#include "mpeg/MpegProbe.h"

#include "MediaFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace mpdx;

namespace {

using mpegtest::Bytes;

// A sequence header for the given picture, aspect code 3 (16:9), 25 frames per second.
Bytes sequenceHeader(int width, int height, int aspect = 3) {
    // Width and height are 12 bits each and share the middle byte: 720x576 (0x2D0, 0x240) becomes
    // 2D 02 40. A height above 4095 would spill into the width bits.
    return {0,
            0,
            1,
            0xB3,
            uint8_t(width >> 4),
            uint8_t((width << 4) | (height >> 8)),
            uint8_t(height),
            uint8_t((aspect << 4) | 3),
            0x24,
            0x9F,
            0x23,
            0x83};
}

std::string video(const std::string& name, const std::string& options) {
    // The caller's options follow the input, so they apply to the output: "-s 352x288" scales the
    // 720x576 test picture.
    return mpegtest::ffmpegMade(name, "-f lavfi -i testsrc=size=720x576:rate=25 -t 1 " + options).string();
}

TEST(MpegProbe, RealStreams) {
    // The expected `wide` is 3 for aspect code 3 and 0 for codes 1, 2 and 9; it is not a plain 0
    // or 1.
    const struct {
        std::string path;
        int kind, wide, width, height, aspect;
    } cases[] = {
        {video("wide.m2v", "-c:v mpeg2video -aspect 16:9 -f mpeg2video"), 2, 3, 720, 576, 3},
        {video("narrow.m2v", "-c:v mpeg2video -aspect 4:3 -f mpeg2video"), 2, 0, 720, 576, 2},
        {video("m1.m1v", "-c:v mpeg1video -s 352x288 -g 3 -f mpeg1video"), 1, 0, 352, 288, 9},
        {mpegtest::sample("pal-dvd").program.string(), 2, 0, 720, 576, 1},
        {mpegtest::sample("pal-vcd").program.string(), 1, 0, 352, 288, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mpegFileKind(c.path.c_str()), c.kind);
        EXPECT_EQ(isMpeg16by9(c.path.c_str()), c.wide);
        SequenceHeaderInfo s{};
        EXPECT_EQ(readSequenceHeader(c.path.c_str(), s), c.kind);
        EXPECT_EQ(s.horizontalSize, c.width);
        EXPECT_EQ(s.verticalSize, c.height);
        EXPECT_EQ(s.aspectRatio, c.aspect);
        EXPECT_EQ(s.frameRateCode, 3); // 25 frames per second
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.marker, 1);
        EXPECT_GT(s.bitRate, 0);
    }
}

TEST(MpegProbe, UnreadableAndTinyFiles) {
    const auto missing = (mpegtest::scratchFolder() / "missing.m2v").string();
    EXPECT_EQ(mpegFileKind(missing.c_str()), ProbeCannotOpen);
    SequenceHeaderInfo s{};
    EXPECT_EQ(readSequenceHeader(missing.c_str(), s), ProbeCannotOpen);
    // Here a missing file gives the same 0 as a picture that is not 16:9, unlike the two calls
    // above.
    EXPECT_EQ(isMpeg16by9(missing.c_str()), 0);
    const auto tiny = mpegtest::scratchFolder() / "tiny.m2v";
    // A start code prefix without the byte that tells its type.
    mpegtest::writeFile(tiny, {0, 0, 1});
    EXPECT_EQ(mpegFileKind(tiny.c_str()), 0);
    EXPECT_EQ(isMpeg16by9(tiny.c_str()), 0);
}

TEST(MpegProbe, ParsesTheHeadersBeforeTheFirstExtension) {
    const Bytes ext = {0, 0, 1, 0xB5, 0x14};
    const Bytes narrow = sequenceHeader(10, 576), edge = sequenceHeader(11, 576), big = sequenceHeader(4095, 4095);
    const auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // `result` needs a whole header or an extension, while `kind` needs only a start code: a
    // header one byte short gives 0 and 1. In the extension case the 720 after `ext` is ignored,
    // so the width stays 11.
    const struct {
        const char* name;
        Bytes bytes;
        int result, width;
        bool valid;
        int kind;
    } cases[] = {
        {"10 pixels wide is not valid", narrow, 1, 10, false, 1},
        {"11 pixels wide is", edge, 1, 11, true, 1},
        {"4095 is the largest size", big, 1, 4095, true, 1},
        {"a later header counts", cat({sequenceHeader(352, 288), edge}), 1, 11, true, 1},
        {"and so does its validity", cat({edge, narrow}), 1, 10, false, 1},
        {"the extension ends the search", cat({edge, ext, sequenceHeader(720, 576)}), 2, 11, true, 2},
        {"an extension first", cat({ext, edge}), 2, 0, false, 2},
        {"a header cut short is not read", Bytes(narrow.begin(), narrow.end() - 1), 0, 0, false, 1},
        {"only the start code", Bytes{0, 0, 1, 0xB3}, 0, 0, false, 1},
        {"no start code", Bytes(100, 0), 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy, so that reading past the end would be caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        // Zeroed first, so the cases that expect width 0 show that no size was stored.
        SequenceHeaderInfo s{};
        EXPECT_EQ(parseSequenceHeader(exact.get(), int(c.bytes.size()), s), c.result);
        EXPECT_EQ(s.horizontalSize, c.width);
        EXPECT_EQ(bool(s.valid), c.valid);
        EXPECT_EQ(mpegStreamKind(exact.get(), int(c.bytes.size())), c.kind);
    }
    const Bytes three = {0, 0, 1};
    EXPECT_EQ(mpegStreamKind(three.data(), 3), 0);
}

} // namespace

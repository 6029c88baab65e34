// A source already at the disc's frame rate keeps every picture: each picture of a 29.97 source lands
// once in its NTSC DVD, in its place, whether the container keeps its times in its own units (AVI,
// rounded to 100 ns on the way) or in whole milliseconds (Matroska).
#include "convert/tlxCompressProfile.h"

#include "tests/convert/ConversionEngineTest.h"
#include "tests/convert/SourceRecipe.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;
using convtest::Quoted;

constexpr int kWidth = 720, kHeight = 480;
constexpr size_t kPictureBytes = size_t(kWidth) * kHeight;

// The luma of every picture of the file's video in decoding order, at the disc's size, one after another.
std::string Pictures(const fs::path& file) {
    return Capture("ffmpeg -nostdin -v error -i " + Quoted(file) + " -map 0:v -fps_mode passthrough -s " +
                   std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -pix_fmt gray -f rawvideo -");
}

double Psnr(const char* a, const char* b) {
    double squares = 0;
    for (size_t i = 0; i < kPictureBytes; ++i) {
        const double d = double(static_cast<unsigned char>(a[i])) - double(static_cast<unsigned char>(b[i]));
        squares += d * d;
    }
    return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(kPictureBytes) / squares);
}

class SameRatePictures : public ConversionEngineTest {
protected:
    testsupport::ScratchFolder scratch;
};

TEST_F(SameRatePictures, EachPictureOfANtscSourceIsInItsPlaceOnTheDvd) {
    const struct {
        const char* file;
        const char* codecs;
    } cases[] = {
        {"ntsc43.avi", "-c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le"},
        {"ntsc43.mkv", "-c:v mpeg4 -q:v 3 -aspect 4:3 -c:a pcm_s16le"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = convtest::MadeSource(
            {c.file, "testsrc2=size=720x480:rate=30000/1001", "frequency=440:sample_rate=48000", 2, c.codecs});
        P p{TestConversion()};
        p.VideoFormat = P::FormatDVD;
        p.TVStandard = P::TvNtsc;
        const fs::path out = ConvertOne(p, source, scratch.path() / (std::string(c.file) + ".mpg"));
        ASSERT_FALSE(out.empty());
        const std::string made = Pictures(out), original = Pictures(source);
        ASSERT_EQ(original.size() % kPictureBytes, 0u);
        ASSERT_GE(original.size() / kPictureBytes, 59u);
        ASSERT_EQ(made.size() / kPictureBytes, original.size() / kPictureBytes) << "pictures";
        // A picture shown twice in place of the next one (the picture moves each frame) measures
        // under 30 dB; the encoder's own loss leaves about 50.
        for (size_t at = 0; at < original.size(); at += kPictureBytes)
            if (const double psnr = Psnr(made.data() + at, original.data() + at); psnr < 40.0) {
                ADD_FAILURE() << "picture " << at / kPictureBytes << " measures " << psnr << " dB";
                break;
            }
    }
}

} // namespace

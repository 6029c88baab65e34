// Sources of every shape people bring (4:3, 16:9 stored in narrower pixels, a portrait phone clip
// stored on its side with a turn in its metadata, 3:2), converted to VCD and DVD: the picture is
// shown in its own shape, whole and upright, with black bars where the frame is left over. Checked
// by ffprobe (display aspect, the stream's aspect code) and by the pixels of a decoded frame: the
// bars, the picture's place, a circle drawn in the source still round, a mark at its top still
// at the top. In an AVI file, which carries no turn, the phone's clip stands upright too.
#include "convert/tlxCompressProfile.h"

#include "foundation/wnd/xDib.h"
#include "media/des/xMediaDetEx.h"
#include "platform/win32/DrivePaths.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/convert/SourceRecipe.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;
using convtest::Quoted;

// Grey 110, a circle of 235 round on the screen, a mark of 170 at the top centre.
constexpr const char* kPicture = "geq=lum='if(lt(hypot(X-W/2\\,Y-H/2)\\,min(W\\,H)/3)\\,235\\,"
                                 "if(lt(Y\\,H/10)*lt(abs(X-W/2)\\,W/10)\\,170\\,110))':cb=128:cr=128";

struct Shape {
    const char* name;
    int width, height;  // as shown, square pixels
    const char* stored; // filters from the shown picture to the stored one
    bool turned;        // stored on its side, the turn in the metadata
};

const Shape kShapes[] = {
    {"FourByThree", 240, 180, "", false},
    {"SixteenByNineNarrowPixels", 320, 180, ",scale=240:180,setsar=4/3", false},
    {"PortraitPhoneClip", 180, 320, ",transpose=clock", true},
    {"ThreeByTwo", 270, 180, "", false},
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

fs::path Source(const Shape& s) {
    return convtest::MadeSource({"source.mp4",
                                 "color=c=black:s=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                     ":r=25,format=yuv420p," + kPicture + s.stored,
                                 "frequency=440:sample_rate=48000", 1, "-c:v mpeg4 -q:v 2 -c:a aac", s.turned});
}

std::string Probe(const fs::path& file, const std::string& entries) {
    return Capture("ffprobe -v error -select_streams v -show_entries " + entries + " -of default=nw=1:nk=1 " +
                   Quoted(file));
}

// The aspect_ratio_information of the first MPEG sequence header of a file; -1 without one.
int AspectCode(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3)
            return bytes[i + 7] >> 4;
    return -1;
}

struct Frame {
    int width = 0, height = 0;
    std::string luma;
    int at(int x, int y) const { return static_cast<unsigned char>(luma[size_t(y) * size_t(width) + size_t(x)]); }
};

// The first and last index along a line where the test holds; {-1, -1} when it never does.
template <typename Test> std::pair<int, int> Extent(int count, Test test) {
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (test(i)) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

class PictureShapes : public ConversionEngineTest, public testing::WithParamInterface<Shape> {
protected:
    testsupport::ScratchFolder scratch;
};

TEST_P(PictureShapes, KeepTheirShapeOnVcdAndDvd) {
    const Shape& s = GetParam();
    const fs::path source = Source(s);
    const double shown = double(s.width) / s.height;
    struct Target {
        const char* name;
        int32_t format;
    } targets[] = {{"VCD", P::FormatVCD}, {"DVD", P::FormatDVD}};
    for (const Target& t : targets) {
        SCOPED_TRACE(std::string(s.name) + " to " + t.name);
        P p{TestConversion()};
        p.VideoFormat = t.format;
        p.TVStandard = P::TvPal;
        const fs::path out = ConvertOne(p, source, scratch.path() / (std::string(t.name) + ".mpg"));
        ASSERT_FALSE(out.empty());

        // Only a 16:9 source makes a 16:9 DVD; VCD is always 4:3.
        const bool wide = t.format == P::FormatDVD && shown > 1.7;
        const double frameAspect = wide ? 16.0 / 9 : 4.0 / 3;
        std::istringstream dar(Probe(out, "stream=display_aspect_ratio"));
        int darX = 0, darY = 0;
        char colon = 0;
        dar >> darX >> colon >> darY;
        ASSERT_GT(darY, 0);
        EXPECT_NEAR(double(darX) / darY, frameAspect, 0.01);
        if (t.format == P::FormatDVD) {
            EXPECT_EQ(AspectCode(out), wide ? 3 : 2);
        }

        Frame f;
        std::istringstream size(Probe(out, "stream=width,height"));
        size >> f.width >> f.height;
        f.luma = Capture("ffmpeg -nostdin -v error -i " + Quoted(out) +
                         " -vf 'select=eq(n\\,12)' -frames:v 1 -f rawvideo -pix_fmt gray -");
        ASSERT_EQ(f.luma.size(), size_t(f.width) * size_t(f.height));

        // The picture's place: the frame's width or height, the other fitted to the source's shape.
        const int midX = f.width / 2, midY = f.height / 2;
        const auto across = Extent(f.width, [&](int x) { return f.at(x, midY) > 60; });
        const auto down = Extent(f.height, [&](int y) { return f.at(midX, y) > 60; });
        const double fit = shown / frameAspect;
        const double wantWidth = f.width * std::min(1.0, fit), wantHeight = f.height * std::min(1.0, 1 / fit);
        EXPECT_NEAR(across.second - across.first + 1, wantWidth, 5);
        EXPECT_NEAR(down.second - down.first + 1, wantHeight, 5);
        // Black bars around it.
        for (int x = 0; x < across.first - 2; ++x)
            ASSERT_LT(f.at(x, midY), 40) << "bar column " << x;
        for (int x = across.second + 3; x < f.width; ++x)
            ASSERT_LT(f.at(x, midY), 40) << "bar column " << x;
        for (int y = 0; y < down.first - 2; ++y)
            ASSERT_LT(f.at(midX, y), 40) << "bar line " << y;
        for (int y = down.second + 3; y < f.height; ++y)
            ASSERT_LT(f.at(midX, y), 40) << "bar line " << y;

        // The circle is round as shown: its width in pixels times their shown width against its height.
        const auto circleX = Extent(f.width, [&](int x) { return f.at(x, midY) > 205; });
        const auto circleY = Extent(f.height, [&](int y) { return f.at(midX, y) > 205; });
        const double pixelWidth = frameAspect * f.height / f.width;
        const double roundness =
            (circleX.second - circleX.first + 1) * pixelWidth / (circleY.second - circleY.first + 1);
        EXPECT_NEAR(roundness, 1.0, 0.03);
        // Upright: the mark stands at the picture's top.
        const int markLine = down.first + (down.second - down.first) / 20;
        EXPECT_NEAR(f.at(midX, markLine), 170, 25) << "line " << markLine;
        const int bottomLine = down.second - (down.second - down.first) / 20;
        EXPECT_NEAR(f.at(midX, bottomLine), 110, 25) << "line " << bottomLine;
    }
}

// The track's thumbnail, grabbed as the conversion list and the archive grab it, shows the picture
// in its shape and upright: the menus draw it into their buttons as it is.
TEST_P(PictureShapes, ThumbnailsShowTheShapeUpright) {
    const Shape& s = GetParam();
    DES::xMediaDetEx grabber;
    DES::xMediaDetEx::GrabRequest request;
    request.file = WindowsPathFromLinux(Source(s).string()).c_str();
    request.time = 5000000;
    request.width = 360;
    request.height = 288;
    xDib picture;
    request.picture = &picture;
    ASSERT_TRUE(grabber.GrabFrame(request));
    const int width = picture.Header().biWidth, height = std::abs(picture.Header().biHeight);
    EXPECT_NEAR(double(width) / height, double(s.width) / s.height, 0.03) << width << "x" << height;
    EXPECT_TRUE(width == 360 || height == 288) << width << "x" << height;
    // The mark at the top centre (rows are stored bottom-up, blue-green-red).
    const long long row = xDib::ImageSize(width, 1, 24);
    auto green = [&](int x, int y) { return int(picture.Bits()[row * (height - 1 - y) + x * 3 + 1]); };
    EXPECT_NEAR(green(width / 2, height / 40), 170, 30);
    EXPECT_NEAR(green(width / 2, height - 1 - height / 40), 110, 30);
}

// An AVI file keeps the picture's own pixels and carries no turn, so a phone's clip is turned upright
// before it is compressed: the file's frame is the picture as shown, the mark at its top.
TEST_P(PictureShapes, StandUprightInAnAviFile) {
    const Shape& s = GetParam();
    if (std::string(s.stored).find("setsar") != std::string::npos)
        GTEST_SKIP() << "the AVI file keeps the stored pixels";
    P p{TestConversion()};
    p.VideoFormat = P::FormatAVI;
    const fs::path out = ConvertOne(p, Source(s), scratch.path() / "shape.avi");
    ASSERT_FALSE(out.empty());
    Frame f;
    std::istringstream size(Probe(out, "stream=width,height"));
    size >> f.width >> f.height;
    EXPECT_EQ(f.width, s.width);
    EXPECT_EQ(f.height, s.height);
    f.luma = Capture("ffmpeg -nostdin -v error -i " + Quoted(out) +
                     " -vf 'select=eq(n\\,12)' -frames:v 1 -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(f.luma.size(), size_t(f.width) * size_t(f.height));
    EXPECT_NEAR(f.at(f.width / 2, f.height / 40), 170, 25) << "the mark at the top";
    EXPECT_NEAR(f.at(f.width / 2, f.height - 1 - f.height / 40), 110, 25) << "grey at the bottom";
    const auto circleX = Extent(f.width, [&](int x) { return f.at(x, f.height / 2) > 205; });
    const auto circleY = Extent(f.height, [&](int y) { return f.at(f.width / 2, y) > 205; });
    EXPECT_NEAR(double(circleX.second - circleX.first + 1) / (circleY.second - circleY.first + 1), 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sources, PictureShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

} // namespace

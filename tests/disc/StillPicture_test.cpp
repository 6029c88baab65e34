/*
 * Checks a picture held either as a bottom-up RGB bitmap or as separate Y, Cb and Cr planes. The
 * tests go from sizes and initial contents through colour conversion and loading an image file to
 * drawing text, and judge the results by single samples read back from memory. The helpers fill
 * and at hide the stored B, G, R byte order and the reversed rows, so expected colours can be
 * written as r, g, b at positions counted from the top.
 */
#include "disc/StillPicture.h"
#include "platform/gdi/Surface.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>

using namespace makertest;

namespace {

void fill(StillPicture& p, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // Rows lie Stride() bytes apart, which can be more than Width() * 3: DIB rows are
            // padded to four bytes, so two pixels take 6 bytes of an 8-byte row.
            uint8_t* px = p.Bits() + size_t(y) * p.Stride() + x * 3;
            px[0] = b, px[1] = g, px[2] = r;
        }
}

// The colour at (x, y) counted from the top, as r, g, b.
std::array<int, 3> at(const StillPicture& p, int x, int y) {
    // In a picture 100 rows high, y = 20 is stored row 100 - 1 - 20 = 79.
    const uint8_t* px = p.Bits() + size_t(p.Height() - 1 - y) * p.Stride() + x * 3;
    return {px[2], px[1], px[0]};
}

TEST(StillPicture, SizesAndInitialContentsFollowTypeAndKind) {
    const std::pair<int, int> heights[] = {{1, 576}, {2, 480}, {3, 576}, {4, 480}, {5, 576}, {6, 480}, {9, 576}};
    for (const auto& [type, lines] : heights) {
        StillPicture p(type);
        EXPECT_EQ(p.Width(), 704);
        EXPECT_EQ(p.Height(), lines) << "type " << type;
        EXPECT_EQ(p.Kind(), StillPicture::KindRgb);
        EXPECT_EQ(at(p, 5, 5), (std::array<int, 3>{0, 0, 0}));
    }
    StillPicture planes(6, 4, StillPicture::KindYCbCr);
    // Index 23 is the last sample of a 6 x 4 plane, so the initial value must reach the plane's
    // end.
    EXPECT_EQ(planes.YPlane()[23], 250);
    EXPECT_EQ(planes.CbPlane()[0], 128);
    EXPECT_EQ(planes.CrPlane()[23], 128);
}

TEST(StillPicture, RgbToYCbCrGivesTheStudioRangeValues) {
    struct Case {
        uint8_t r, g, b;
        int y, cb, cr;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 234, 128, 128}, {255, 0, 0, 81, 90, 239}, {0, 0, 255, 40, 239, 109}};
    for (const Case& c : cases) {
        StillPicture rgb(4, 2, StillPicture::KindRgb);
        fill(rgb, c.r, c.g, c.b);
        StillPicture ycc(rgb, StillPicture::KindYCbCr);
        // In a picture 4 wide, sample 5 is x = 1 of the second row. The chroma planes are read at
        // the same index, as they hold one sample for each pixel.
        EXPECT_EQ(ycc.YPlane()[5], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(ycc.CbPlane()[5], c.cb);
        EXPECT_EQ(ycc.CrPlane()[5], c.cr);
    }
    // Row order: the top image row (the DIB's last stored row) is the first plane row.
    StillPicture rgb(2, 2, StillPicture::KindRgb);
    fill(rgb, 0, 0, 0);
    uint8_t* top = rgb.Bits() + rgb.Stride(); // bottom-up: stored row 1 is the top row
    // Just the top left pixel turns white. Plane index 2 starts the second row, and would be the
    // white one if the conversion kept the stored row order.
    top[0] = top[1] = top[2] = 255;
    StillPicture ycc(rgb, StillPicture::KindYCbCr);
    EXPECT_EQ(ycc.YPlane()[0], 234);
    EXPECT_EQ(ycc.YPlane()[2], 16);
}

TEST(StillPicture, LoadImageStretchesTheFileIntoTheRectangle) {
    // Left half red, right half blue.
    const std::string png = (scratch() / "halves.png").string();
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=20x10", "-f", "lavfi", "-i", "color=c=blue:size=20x10",
                        "-filter_complex", "[0][1]hstack", "-frames:v", "1", png}));
    StillPicture p(200, 100, StillPicture::KindRgb);
    // The last two numbers are the right and bottom edges, so red fills x from 100 to 149 and blue
    // from 150 to 199. Taken as a width, 200 would leave x = 190 red.
    ASSERT_EQ(p.LoadImage(png.c_str(), 100, 0, 200, 50), 0);
    const auto left = at(p, 110, 20), right = at(p, 190, 20);
    EXPECT_TRUE(left[0] > 240 && left[1] < 16 && left[2] < 16) << testing::PrintToString(left);
    EXPECT_TRUE(right[0] < 16 && right[1] < 16 && right[2] > 240) << testing::PrintToString(right);
    EXPECT_EQ(at(p, 50, 20), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(at(p, 150, 80), (std::array<int, 3>{0, 0, 0}));

    const std::string junk = (scratch() / "junk.png").string();
    std::ofstream(junk) << "not a picture";
    // A failed load must leave the picture as it was, so its bytes are kept here and compared
    // after the four failures.
    const std::vector<uint8_t> before(p.Bits(), p.Bits() + p.Stride() * p.Height());
    EXPECT_EQ(p.LoadImage("", 0, 0, 10, 10), -1);
    EXPECT_EQ(p.LoadImage(nullptr, 0, 0, 10, 10), -1);
    EXPECT_EQ(p.LoadImage(junk.c_str(), 0, 0, 10, 10), -1);
    EXPECT_EQ(p.LoadImage((scratch() / "missing.png").c_str(), 0, 0, 10, 10), -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p.Bits()));
}

// Rows that hold any pixel of the colour.
std::pair<int, int> inkRows(const StillPicture& p, std::array<int, 3> colour, int* count = nullptr) {
    // Without a match both rows stay -1. The colour must match exactly, so the blended edge pixels
    // of smoothed text do not count.
    int first = -1, last = -1, n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (at(p, x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
                ++n;
            }
    if (count)
        *count = n;
    return {first, last};
}

TEST(StillPicture, DrawTextUsesTheSizeInPointsAndTheChosenWeightWithoutChangingTheFont) {
    LOGFONT font{};
    font.lfWeight = FW_BOLD;
    font.lfHeight = 99;
    // 900 tenths of a degree would stand the text upright and spread it over far more than 21
    // rows, so the height check also shows that this field and lfHeight are ignored.
    font.lfEscapement = 900;
    std::strcpy(font.lfFaceName, "Arial");
    const LOGFONT before = font;
    StillPicture bold(400, 100, StillPicture::KindRgb);
    bold.DrawText(RECT{0, 0, 400, 100}, 20, "HHHH", font, RGB(255, 255, 255), DT_SINGLELINE | DT_TOP | DT_LEFT);
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
    int boldInk = 0, normalInk = 0;
    const auto [top, bottom] = inkRows(bold, {255, 255, 255}, &boldInk);
    // 20 points at 96 dots per inch: a capital H of a 27-pixel font stands about 19 pixels high.
    EXPECT_GE(bottom - top + 1, 17);
    EXPECT_LE(bottom - top + 1, 21);
    font.lfWeight = FW_NORMAL;
    StillPicture normal(400, 100, StillPicture::KindRgb);
    normal.DrawText(RECT{0, 0, 400, 100}, 20, "HHHH", font, RGB(255, 255, 255), DT_SINGLELINE | DT_TOP | DT_LEFT);
    inkRows(normal, {255, 255, 255}, &normalInk);
    EXPECT_GT(boldInk, normalInk * 5 / 4) << "the bold weight was not used";
}

} // namespace

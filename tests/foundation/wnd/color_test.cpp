// The RGB and HSV conversions as tables.
#include "foundation/wnd/ColorConversion.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of whole-number colours through HsvToRgb and RgbToHsv and expects exact results. Hue
// is in degrees, saturation and value go up to 255, and fractions are cut off, not rounded:
// saturation 128 at value 200 leaves a blue of 200 * 127 / 255 = 99.6, expected as 99.
TEST(ColorConversion, HsvToRgb) {
    struct Case {
        int h, s, v;
        COLORREF rgb;
    } cases[] = {
        {0, 255, 255, RGB(255, 0, 0)},     {30, 255, 255, RGB(255, 127, 0)},  {60, 255, 255, RGB(255, 255, 0)},
        {90, 128, 200, RGB(149, 200, 99)}, {120, 255, 255, RGB(0, 255, 0)},   {200, 100, 50, RGB(30, 43, 50)},
        {240, 255, 255, RGB(0, 0, 255)},   {300, 255, 255, RGB(255, 0, 255)}, {330, 255, 255, RGB(255, 0, 127)},
        {359, 255, 255, RGB(255, 0, 4)},   {0, 0, 77, RGB(77, 77, 77)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HsvToRgb(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
}

TEST(ColorConversion, RgbToHsv) {
    // A negative hue wraps round: RGB(200, 100, 150) gives 60 * (100 - 150) / 100 = -30, expected
    // as 330.
    struct Case {
        COLORREF rgb;
        int h, s, v;
    } cases[] = {
        {RGB(255, 0, 0), 0, 255, 255},   {RGB(255, 255, 0), 60, 255, 255}, {RGB(0, 0, 255), 240, 255, 255},
        {RGB(255, 0, 1), 359, 255, 255}, {RGB(10, 20, 30), 210, 170, 30},  {RGB(200, 100, 150), 330, 127, 200},
        {RGB(128, 128, 128), 0, 0, 128}, {RGB(0, 0, 0), 0, 0, 0},          {RGB(255, 255, 255), 0, 0, 255},
    };
    for (const Case& c : cases) {
        // No row expects -1, so an output left unwritten fails.
        int h = -1, s = -1, v = -1;
        RgbToHsv(c.rgb, &h, &s, &v);
        EXPECT_EQ(h, c.h) << std::hex << c.rgb;
        EXPECT_EQ(s, c.s) << std::hex << c.rgb;
        EXPECT_EQ(v, c.v) << std::hex << c.rgb;
    }
}

} // namespace

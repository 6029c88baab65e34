// Tiling one picture into another: every pixel of the area comes from the tile at its place modulo the
// tile size (offsets of either sign and beyond a tile, partial tiles at the edges, an area reaching
// past the target), nothing outside the area changes, and a mask blends by its level.
#include "platform/imaging/CxImage.h"

#include <gtest/gtest.h>

namespace {

int Wrap(int v, int size) {
    return ((v % size) + size) % size;
}

// A 3 x 2 tile of distinct colours; the unused top byte is set to show it never reaches the target.
void MakeTile(CxImage& tile) {
    ASSERT_TRUE(tile.Create(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.Row(y)[x] = 0xFF000000u | (DWORD)(0x100000 * (y + 1) + 0x10 * (x + 1));
}

constexpr DWORD kUntouched = 0x5A5A5A;

void MakeTarget(CxImage& target, int w, int h) {
    ASSERT_TRUE(target.Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            target.SetPixel(x, y, kUntouched);
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

TEST(TileInto, EveryPixelComesFromTheTileAtItsPlace) {
    struct Case {
        RECT area;
        int dx, dy;
    };
    const Case cases[] = {
        {{0, 0, 11, 7}, 0, 0},    // whole target, partial tiles at the right and bottom
        {{2, 1, 9, 6}, 0, 0},     // inner area: tiling starts at its corner, the rest is kept
        {{2, 1, 9, 6}, 1, 1},     // positive offsets: the first tile starts left of and above the area
        {{2, 1, 9, 6}, -4, -3},   // negative offsets beyond a tile
        {{2, 1, 9, 6}, 7, 5},     // positive offsets beyond a tile
        {{-5, -3, 4, 3}, 2, 0},   // area starting outside the target
        {{8, 5, 20, 12}, -1, 1},  // area reaching past the target's right and bottom
        {{4, 2, 5, 3}, 0, 0},     // a single pixel
        {{20, 20, 30, 30}, 0, 0}, // wholly outside: nothing changes
    };
    CxImage tile;
    MakeTile(tile);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.area.left << "," << c.area.top << "-" << c.area.right << ","
                                        << c.area.bottom << " offset " << c.dx << "," << c.dy);
        CxImage target;
        MakeTarget(target, 11, 7);
        ASSERT_TRUE(tile.TileInto(target, c.area, c.dx, c.dy));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x) {
                const DWORD expected =
                    Inside(c.area, x, y)
                        ? tile.Row(Wrap(y - c.area.top - c.dy, 2))[Wrap(x - c.area.left - c.dx, 3)] & 0xFFFFFF
                        : kUntouched;
                ASSERT_EQ(target.Row(y)[x], expected) << "at " << x << "," << y;
            }
    }
}

// The mask is the area's size: 255 shows the tile, 0 keeps the target, levels between mix; where a
// smaller mask has no pixel the target is kept.
TEST(TileInto, MaskBlendsByItsLevel) {
    CxImage tile;
    MakeTile(tile);
    const RECT area{1, 1, 8, 5};
    CxImage mask;
    ASSERT_TRUE(mask.Create(5, 3)); // smaller than the 7 x 4 area
    const BYTE levels[] = {255, 0, 128, 255, 64};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            mask.SetPixel(x, y, levels[x] * 0x010101u);
    mask.GrayScale();
    CxImage target;
    MakeTarget(target, 10, 6);
    ASSERT_TRUE(tile.TileInto(target, area, 2, 0, &mask));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const int mx = x - area.left, my = y - area.top;
            const int level = Inside(area, x, y) && mx < 5 && my < 3 ? levels[mx] : 0;
            const DWORD s = tile.Row(Wrap(my, 2))[Wrap(mx - 2, 3)];
            DWORD expected = kUntouched;
            if (level == 255)
                expected = s & 0xFFFFFF;
            else if (level > 0)
                for (int shift = 0; shift < 24; shift += 8)
                    expected = (expected & ~(0xFFu << shift)) |
                               ((((s >> shift) & 0xFF) * level + ((kUntouched >> shift) & 0xFF) * (255 - level)) / 256)
                                   << shift;
            ASSERT_EQ(target.Row(y)[x], expected) << "at " << x << "," << y;
        }
}

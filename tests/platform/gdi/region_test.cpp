// Regions: combination modes, queries, round trips through region data, regions from masks.
#include "GdiTestSupport.h"

#include <vector>

namespace {

// Regions are checked mostly by probing: a shape is built, then points, small rectangles and the
// bounding box are asked for. Region data is written out and read back, including data assembled
// by hand from a pixel mask, and the result must match the source exactly. Right and bottom edges
// are exclusive throughout, which the expected numbers depend on.
TEST(Region, CombineModes) {
    // The four flags belong to fixed probes: (2, 2) is only in a, (7, 7) in both squares, (12, 12)
    // only in b. (12, 2) is in neither, though inside their common bounding box.
    struct Case {
        int mode;
        int kind;
        bool inA, inBoth, inB, outside;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false, false}, {RGN_OR, COMPLEXREGION, true, true, true, false},
        {RGN_XOR, COMPLEXREGION, true, false, true, false}, {RGN_DIFF, COMPLEXREGION, true, false, false, false},
        {RGN_COPY, SIMPLEREGION, true, true, false, false},
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The result region is reused, so each call must replace what the previous mode left.
        // RGN_COPY takes a alone and ignores b.
        EXPECT_EQ(c.kind, CombineRgn(r, a, b, c.mode));
        // PtInRegion promises only nonzero for a hit, so !! reduces it to a bool that can be
        // compared.
        EXPECT_EQ(c.inA, !!PtInRegion(r, 2, 2));
        EXPECT_EQ(c.inBoth, !!PtInRegion(r, 7, 7));
        EXPECT_EQ(c.inB, !!PtInRegion(r, 12, 12));
        EXPECT_EQ(c.outside, !!PtInRegion(r, 12, 2));
    }
    EXPECT_EQ(NULLREGION, CombineRgn(r, a, a, RGN_DIFF));
    RECT box;
    EXPECT_EQ(NULLREGION, GetRgnBox(r, &box));
    EXPECT_EQ(ERROR, CombineRgn(r, a, nullptr, RGN_OR));
    for (HRGN h : {a, b, r})
        DeleteObject(h);
}

TEST(Region, OffsetBoxAndRectQueries) {
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    HRGN hole = CreateRectRgn(3, 3, 6, 6);
    // The region is both source and target. Cutting before the offset makes the hole move along,
    // from 3..6 to 103..106 across and 53..56 down.
    CombineRgn(r, r, hole, RGN_DIFF);
    OffsetRgn(r, 100, 50);
    RECT box;
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(r, &box));
    EXPECT_EQ(100, box.left);
    EXPECT_EQ(50, box.top);
    EXPECT_EQ(110, box.right);
    EXPECT_EQ(60, box.bottom);
    // The edge rectangle starts outside but covers pixel (100, 50), and any overlap counts as a
    // hit.
    RECT inHole{104, 54, 105, 55}, edge{99, 49, 101, 51};
    EXPECT_FALSE(RectInRegion(r, &inHole));
    EXPECT_TRUE(RectInRegion(r, &edge));
    EXPECT_FALSE(PtInRegion(r, 110, 55)); // right edge is outside
    DeleteObject(r);
    DeleteObject(hole);
}

TEST(Region, RegionDataRoundTrip) {
    HRGN r = CreateEllipticRgn(0, 0, 30, 20);
    // Without a buffer the call only reports the bytes needed.
    DWORD size = GetRegionData(r, 0, nullptr);
    ASSERT_GT(size, sizeof(RGNDATAHEADER));
    std::vector<BYTE> buf(size);
    ASSERT_EQ(size, GetRegionData(r, size, reinterpret_cast<RGNDATA*>(buf.data())));
    // One byte too few gives 0, not partial data.
    EXPECT_EQ(0u, GetRegionData(r, size - 1, reinterpret_cast<RGNDATA*>(buf.data())));
    HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(buf.data()));
    EXPECT_TRUE(EqualRgn(r, copy));
    // A count of rectangles larger than the data passed is refused.
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, size - sizeof(RECT), reinterpret_cast<RGNDATA*>(buf.data())));
    DeleteObject(r);
    DeleteObject(copy);
    // An empty region (a mask without a single opaque pixel) goes both ways too.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    RGNDATA header;
    // With no rectangles to store, the data is the header alone.
    ASSERT_EQ(sizeof(RGNDATAHEADER), GetRegionData(none, sizeof header, &header));
    EXPECT_EQ(0u, header.rdh.nCount);
    HRGN empty = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER), &header);
    ASSERT_TRUE(empty);
    RECT box;
    EXPECT_EQ(NULLREGION, GetRgnBox(empty, &box));
    DeleteObject(none);
    DeleteObject(empty);
}

// The way a skin makes a window shape: one rectangle per run of opaque mask pixels.
TEST(Region, RegionFromMaskHoldsExactlyTheMaskPixels) {
    const char* mask[] = {"..####..", ".######.", "###..###", "###..###", ".######.", "..####.."};
    std::vector<RECT> runs;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8;) {
            if (mask[y][x] != '#') {
                ++x;
                continue;
            }
            // Right is exclusive, so row 2, "###..###", gives {0, 2, 3, 3} and {5, 2, 8, 3}. Rows
            // are scanned from top to bottom and each from left to right, so the rectangles come
            // out sorted.
            int start = x;
            while (x < 8 && mask[y][x] == '#')
                ++x;
            runs.push_back(RECT{start, y, x, y + 1});
        }
    // The mask has 1 + 1 + 2 + 2 + 1 + 1 = 8 runs, so the buffer holds the header and eight
    // rectangles.
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, (DWORD)runs.size(), 0, {0, 0, 8, 6}};
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
    HRGN r = ExtCreateRegion(nullptr, (DWORD)data.size(), rd);
    ASSERT_TRUE(r);
    // The loops go one pixel beyond the mask on every side to catch a region that is too large.
    // The range checks come first, so the mask is not read at -1.
    for (int y = -1; y < 7; ++y)
        for (int x = -1; x < 9; ++x) {
            bool in = y >= 0 && y < 6 && x >= 0 && x < 8 && mask[y][x] == '#';
            EXPECT_EQ(in, !!PtInRegion(r, x, y)) << x << "," << y;
        }
    // Painted through the region, only mask pixels change.
    TestCanvas c(8, 6);
    FillRgn(c.dc, r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mask[y][x] == '#' ? kBlack : kWhite, c.At(x, y));
    DeleteObject(r);
}

TEST(Region, PolygonFillModes) {
    // A five-pointed star: its centre is a hole with ALTERNATE and filled with WINDING.
    POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alt, 50, 50));
    EXPECT_TRUE(PtInRegion(wind, 50, 50));
    EXPECT_TRUE(PtInRegion(alt, 50, 10));
    DeleteObject(alt);
    DeleteObject(wind);
}

} // namespace

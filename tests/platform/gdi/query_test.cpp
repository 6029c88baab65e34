// DC queries and the less common clip and region calls.
#include "GdiTestSupport.h"

namespace {

// Each test draws on or queries a small canvas with its own device context, then checks return
// codes as well as the resulting state. Clip regions are combined, moved and read back, and
// logical points are mapped to device points and back. Frames are checked by the pixels they
// leave, and bitmaps by a round trip of their raw bytes. Handles are created by the test and
// deleted at its end, bitmaps only after the old one is selected back.
TEST(Queries, ClipModesVisibilityAndCoordinates) {
    TestCanvas c(20, 20);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    SelectClipRgn(c.dc, a);
    // The two squares overlap only in part, so their union is no rectangle. (12, 2) lies in its
    // bounding box but in neither square.
    EXPECT_EQ(COMPLEXREGION, ExtSelectClipRgn(c.dc, b, RGN_OR));
    EXPECT_TRUE(PtVisible(c.dc, 12, 12));
    EXPECT_FALSE(PtVisible(c.dc, 12, 2));
    EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(c.dc, a, RGN_AND));
    RECT r{8, 8, 9, 9}, out{12, 12, 13, 13};
    EXPECT_TRUE(RectVisible(c.dc, &r));
    EXPECT_FALSE(RectVisible(c.dc, &out));
    // The clip 0..10 becomes 10..20, so (12, 12), hidden a moment ago, is visible.
    OffsetClipRgn(c.dc, 10, 10);
    EXPECT_TRUE(PtVisible(c.dc, 12, 12));
    // GetClipRgn fills an existing region and creates none, so the target must be made first.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(1, GetClipRgn(c.dc, copy));
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(10, box.left);
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(0, GetClipRgn(c.dc, copy));
    // A null region means "no clip" only with RGN_COPY; other modes need a real one.
    EXPECT_EQ(ERROR, ExtSelectClipRgn(c.dc, nullptr, RGN_AND));

    SetWindowOrgEx(c.dc, 5, 0, nullptr);
    SetViewportOrgEx(c.dc, 0, 3, nullptr);
    // Device = logical - window origin + viewport origin: x = 5 - 5 + 0 = 0, y = 0 - 0 + 3 = 3.
    POINT p{5, 0};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(3, p.y);
    DPtoLP(c.dc, &p, 1);
    EXPECT_EQ(5, p.x);
    EXPECT_EQ(0, p.y);
    EXPECT_EQ(20, GetDeviceCaps(c.dc, HORZRES));
    EXPECT_EQ(96, GetDeviceCaps(c.dc, LOGPIXELSY));
    EXPECT_EQ(c.bmp, GetCurrentObject(c.dc, OBJ_BITMAP));
    for (HRGN h : {a, b, copy})
        DeleteObject(h);
}

TEST(Queries, RegionShapesAndFrames) {
    HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(round, 0, 0)); // the corner is cut off
    EXPECT_TRUE(PtInRegion(round, 10, 0));
    EXPECT_TRUE(PtInRegion(round, 0, 10));
    TestCanvas c(20, 20);
    HRGN square = CreateRectRgn(2, 2, 18, 18);
    // The frame lies inside the region: columns 2 and 3 at the left, only row 2 at the top.
    FrameRgn(c.dc, square, (HBRUSH)GetStockObject(BLACK_BRUSH), 2, 1);
    EXPECT_EQ(kBlack, c.At(3, 10)); // two pixels wide at the sides
    EXPECT_EQ(kWhite, c.At(4, 10));
    EXPECT_EQ(kBlack, c.At(10, 2)); // one pixel high at the top
    EXPECT_EQ(kWhite, c.At(10, 3));
    EXPECT_EQ(kWhite, c.At(1, 10));
    DeleteObject(round);
    DeleteObject(square);
}

TEST(Queries, DeviceBitmapBitsAndColourTables) {
    const BYTE rows[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}; // blue, green (BGRA)
    HBITMAP b = CreateBitmap(2, 1, 1, 32, rows);
    BYTE back[8] = {};
    EXPECT_EQ(8, GetBitmapBits(b, sizeof back, back));
    EXPECT_EQ(0, memcmp(rows, back, 8));
    const BYTE changed[] = {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00};
    EXPECT_EQ(8, SetBitmapBits(b, sizeof changed, changed));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(kRed, GetPixel(dc, 1, 0));
    SelectObject(dc, old);
    DeleteObject(b);

    // An 8-bit section's colour table can be read and changed; its pixels follow.
    struct {
        // BITMAPINFO declares a single colour, so this struct places both entries directly behind
        // the header.
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    void* bits;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<BYTE*>(bits)[0] = 1;
    SelectObject(dc, dib);
    EXPECT_EQ(kWhite, GetPixel(dc, 0, 0));
    RGBQUAD table[2];
    EXPECT_EQ(2u, GetDIBColorTable(dc, 0, 2, table));
    RGBQUAD red{0, 0, 255, 0};
    // Only entry 1 is replaced. The pixel still holds index 1, so it turns from white to red
    // without being written.
    EXPECT_EQ(1u, SetDIBColorTable(dc, 1, 1, &red));
    EXPECT_EQ(kRed, GetPixel(dc, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

} // namespace

// Fills, frames and shapes under origins and clip regions, on memory DCs and window surfaces.
#include "GdiTestSupport.h"
#include "platform/gdi/Surface.h"

namespace {

TEST(Fill, FillRectHonoursViewportOriginAndClipRegion) {
    TestCanvas c(20, 20);
    HBRUSH red = CreateSolidBrush(kRed);
    SetViewportOrgEx(c.dc, 5, 5, nullptr);
    // The clip region is in device coordinates: the origin does not move it.
    HRGN clip = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(c.dc, clip));
    RECT rc{0, 0, 20, 20};
    FillRect(c.dc, &rc, red);
    EXPECT_EQ(kRed, c.At(5, 5));
    EXPECT_EQ(kRed, c.At(9, 9));
    EXPECT_EQ(kWhite, c.At(4, 4));   // left of the origin
    EXPECT_EQ(kWhite, c.At(10, 10)); // outside the clip
    RECT box;
    EXPECT_EQ(SIMPLEREGION, GetClipBox(c.dc, &box));
    EXPECT_EQ((RECT{-5, -5, 5, 5}).left, box.left);
    EXPECT_EQ(5, box.right);
    DeleteObject(clip);
    DeleteObject(red);
}

TEST(Fill, ExcludeAndIntersectClipRectsCombine) {
    TestCanvas c(20, 20);
    IntersectClipRect(c.dc, 2, 2, 18, 18);
    EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(c.dc, 8, 8, 12, 12));
    RECT all{0, 0, 20, 20};
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(kWhite, c.At(1, 1));
    EXPECT_EQ(kBlack, c.At(2, 2));
    EXPECT_EQ(kWhite, c.At(10, 10));
    EXPECT_EQ(kBlack, c.At(17, 12));
    EXPECT_EQ(16 * 16 - 16, c.CountNot(kWhite, all));
    // Removing the clip region lets everything through again.
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(0, c.CountNot(kBlack, all));
}

TEST(Fill, SurfaceDcKeepsToItsVisibleRegionWhateverTheProgramClips) {
    HBITMAP surface = CreateSurfaceBitmap(40, 30);
    HRGN visible = CreateRectRgn(10, 10, 30, 30); // a child window at (10, 10)...
    HRGN sibling = CreateRectRgn(20, 10, 30, 20); // ...partly covered by a sibling
    CombineRgn(visible, visible, sibling, RGN_DIFF);
    HDC dc = CreateSurfaceDC(surface, POINT{10, 10}, visible);
    ASSERT_TRUE(dc);
    HRGN programClip = CreateRectRgn(0, 0, 15, 100); // client coordinates
    SelectClipRgn(dc, programClip);
    RECT rc{-10, -10, 100, 100};
    FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    GdiSurface s;
    ASSERT_TRUE(GetSurface(surface, &s));
    auto white = [&](int x, int y) { return (s.pixels[y * s.pitch + x] & 0xFFFFFF) == 0xFFFFFF; };
    EXPECT_TRUE(white(10, 10));
    EXPECT_TRUE(white(24, 25));
    EXPECT_FALSE(white(25, 25)); // outside the program's clip
    EXPECT_FALSE(white(22, 12)); // under the sibling
    EXPECT_FALSE(white(9, 15));  // outside the window
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(0, box.top);
    EXPECT_EQ(15, box.right);
    EXPECT_EQ(20, box.bottom);
    EXPECT_EQ(surface, GetDCBitmap(dc));
    DeleteDC(dc);
    for (HGDIOBJ o : {(HGDIOBJ)visible, (HGDIOBJ)sibling, (HGDIOBJ)programClip, (HGDIOBJ)surface})
        DeleteObject(o);
}

TEST(Fill, FrameRectAndRectangleDrawTheirBordersInside) {
    TestCanvas c(12, 12);
    RECT rc{1, 1, 11, 11};
    FrameRect(c.dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(kBlack, c.At(1, 1));
    EXPECT_EQ(kBlack, c.At(10, 10));
    EXPECT_EQ(kWhite, c.At(2, 2));
    EXPECT_EQ(kWhite, c.At(11, 11));
    EXPECT_EQ(36, c.CountNot(kWhite, RECT{0, 0, 12, 12}));

    c.Fill(kWhite);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    Rectangle(c.dc, 1, 1, 11, 11);
    EXPECT_EQ(kBlack, c.At(1, 1));
    EXPECT_EQ(kBlack, c.At(10, 5));
    EXPECT_EQ(kRed, c.At(2, 2));
    EXPECT_EQ(kRed, c.At(9, 9));
    // Without a pen the shape is one pixel smaller at the right and bottom.
    c.Fill(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 1, 1, 11, 11);
    EXPECT_EQ(kRed, c.At(1, 1));
    EXPECT_EQ(kRed, c.At(9, 9));
    EXPECT_EQ(kWhite, c.At(10, 10));
    SelectObject(c.dc, oldBrush);
    DeleteObject(red);
}

TEST(Fill, EllipseIsSymmetricAndFilled) {
    TestCanvas c(21, 21);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, 0, 0, 21, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            EXPECT_EQ(c.At(x, y), c.At(20 - x, y)) << x << "," << y;
            EXPECT_EQ(c.At(x, y), c.At(y, x)) << x << "," << y;
        }
    EXPECT_EQ(kBlack, c.At(10, 10));
    EXPECT_EQ(kWhite, c.At(0, 0));
    EXPECT_EQ(kBlack, c.At(10, 0));
}

TEST(Fill, LinesLeaveOutTheirEndPointAndFollowRop2) {
    TestCanvas c(10, 10);
    MoveToEx(c.dc, 0, 5, nullptr);
    LineTo(c.dc, 9, 5);
    EXPECT_EQ(kBlack, c.At(0, 5));
    EXPECT_EQ(kBlack, c.At(8, 5));
    EXPECT_EQ(kWhite, c.At(9, 5));
    POINT pos;
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(9, pos.x);
    // R2_NOT inverts what lies under the line: twice restores it.
    SetROP2(c.dc, R2_NOT);
    MoveToEx(c.dc, 0, 2, nullptr);
    LineTo(c.dc, 0, 8);
    EXPECT_EQ(kBlack, c.At(0, 2));
    EXPECT_EQ(kWhite, c.At(0, 5));
    MoveToEx(c.dc, 0, 2, nullptr);
    LineTo(c.dc, 0, 8);
    EXPECT_EQ(kWhite, c.At(0, 2));
}

TEST(Fill, HatchedBrushAndFocusRect) {
    TestCanvas c(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
    SetBkMode(c.dc, TRANSPARENT);
    RECT all{0, 0, 16, 16};
    FillRect(c.dc, &all, hatch);
    int ink = c.CountNot(kWhite, all);
    EXPECT_GT(ink, 16);
    EXPECT_LT(ink, 128);
    DeleteObject(hatch);

    c.Fill(kBlue);
    RECT rc{2, 2, 14, 14};
    DrawFocusRect(c.dc, &rc);
    EXPECT_GT(c.CountNot(kBlue, all), 10);
    EXPECT_EQ(0, c.CountNot(kBlue, RECT{3, 3, 13, 13}));
    DrawFocusRect(c.dc, &rc);
    EXPECT_EQ(0, c.CountNot(kBlue, all));
}

TEST(Fill, PatternBrushesAndInversion) {
    // A monochrome pattern paints its 0 bits in the text colour and its 1 bits in the background.
    HBITMAP pattern = CreateBitmap(2, 2, 1, 1, "\x40\x00\x80\x00"); // a 2 x 2 checker
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern); // the brush keeps its own copy
    TestCanvas c(4, 4);
    SetTextColor(c.dc, kRed);
    SetBkColor(c.dc, kBlue);
    RECT all{0, 0, 4, 4};
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(kRed, c.At(0, 0));
    EXPECT_EQ(kBlue, c.At(1, 0));
    EXPECT_EQ(kBlue, c.At(0, 1));
    EXPECT_EQ(kRed, c.At(3, 3));
    // The brush origin shifts the pattern.
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(kBlue, c.At(0, 0));
    DeleteObject(brush);

    c.Fill(kWhite);
    RECT part{0, 0, 2, 4};
    InvertRect(c.dc, &part);
    EXPECT_EQ(kBlack, c.At(1, 1));
    EXPECT_EQ(kWhite, c.At(2, 1));
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    PatBlt(c.dc, 0, 0, 4, 1, PATINVERT);     // pattern XOR destination
    EXPECT_EQ(kRed, c.At(0, 0));             // black ^ red
    EXPECT_EQ(RGB(0, 255, 255), c.At(3, 0)); // white ^ red
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(Fill, EdgesUseLightAndShadowSides) {
    TestCanvas c(10, 10, RGB(1, 2, 3));
    RECT rc{0, 0, 10, 10};
    DrawEdge(c.dc, &rc, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(2, rc.left);
    EXPECT_EQ(8, rc.bottom);
    COLORREF topLeft = c.At(0, 5), bottomRight = c.At(9, 5);
    EXPECT_NE(topLeft, bottomRight);
    EXPECT_GT(GetRValue(topLeft), GetRValue(bottomRight)); // light above and left, dark below and right
    EXPECT_EQ(topLeft, c.At(5, 0));
    EXPECT_EQ(bottomRight, c.At(5, 9));
    EXPECT_EQ(RGB(1, 2, 3), c.At(5, 5)); // no BF_MIDDLE: the inside stays
    RECT sunken{0, 0, 10, 10};
    DrawEdge(c.dc, &sunken, EDGE_SUNKEN, BF_RECT);
    EXPECT_LT(GetRValue(c.At(0, 5)), GetRValue(c.At(9, 5)));
    // A checked box shows a mark; an unchecked one does not.
    TestCanvas box(13, 13), empty(13, 13);
    RECT b{0, 0, 13, 13};
    DrawFrameControl(box.dc, &b, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    DrawFrameControl(empty.dc, &b, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_GT(box.CountNot(kWhite, RECT{3, 3, 10, 10}), 5);
    EXPECT_EQ(0, empty.CountNot(kWhite, RECT{3, 3, 10, 10}));
}

TEST(Fill, SaveAndRestoreBringBackStateAndClip) {
    TestCanvas c(10, 10);
    int id = SaveDC(c.dc);
    SetTextColor(c.dc, kRed);
    IntersectClipRect(c.dc, 0, 0, 2, 2);
    SetViewportOrgEx(c.dc, 3, 3, nullptr);
    EXPECT_TRUE(RestoreDC(c.dc, id));
    EXPECT_EQ(kBlack, GetTextColor(c.dc));
    POINT org;
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(0, org.x);
    RECT box;
    EXPECT_EQ(SIMPLEREGION, GetClipBox(c.dc, &box));
    EXPECT_EQ(10, box.right);
    EXPECT_FALSE(RestoreDC(c.dc, 1)); // already restored
}

TEST(Handles, DeletedObjectsStayInvalidAndSelectedOnesCannotBeDeleted) {
    HBRUSH b = CreateSolidBrush(kRed);
    EXPECT_EQ((DWORD)OBJ_BRUSH, GetObjectType(b));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(0u, GetObjectType(b));
    EXPECT_FALSE(DeleteObject(b));
    // Thousands of objects later the old handle still names nothing: a reused slot carries a new
    // generation.
    for (int i = 0; i < 10000; ++i) {
        HBRUSH other = CreateSolidBrush(kRed);
        ASSERT_NE(b, other);
        DeleteObject(other);
    }
    EXPECT_EQ(0u, GetObjectType(b));

    TestCanvas c(4, 4);
    EXPECT_FALSE(DeleteObject(c.bmp)); // selected
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(nullptr, SelectObject(other, c.bmp)); // a bitmap lives in one DC at a time
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ((DWORD)OBJ_BRUSH, GetObjectType(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(nullptr, SelectObject(c.dc, (HGDIOBJ)(ULONG_PTR)0x12345));
}

} // namespace

// Drawing through the wrappers into memory bitmaps and windows, checked pixel by pixel.
#include "tests/platform/mfc/wnd/WndTest.h"

#include <gtest/gtest.h>

namespace {

using tlx::test::TopWindow;

// A memory DC with a 32-bit bitmap selected.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    // The bitmap is made compatible with the screen DC, not with the new memory DC: a fresh memory
    // DC holds a one-pixel monochrome bitmap, and a bitmap compatible with that would be
    // monochrome too.
    Canvas(int w, int h) {
        CClientDC screen(nullptr);
        EXPECT_TRUE(dc.CreateCompatibleDC(&screen));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, w, h));
        old = dc.SelectObject(&bitmap);
    }
    // Members are destroyed in reverse order, so the bitmap goes before the DC. GDI does not
    // delete a bitmap that is still selected, so the original one has to go back in first.
    ~Canvas() { dc.SelectObject(old); }
};

TEST(DcTest, ShapesAndFillsLandOnTheRightPixels) {
    Canvas c(20, 20);
    CDC& dc = c.dc;
    dc.FillSolidRect(0, 0, 20, 20, RGB(10, 20, 30));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255)); // FillSolidRect leaves the background colour alone

    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&red);
    ASSERT_NE(oldPen, nullptr);
    LOGPEN lp{};
    EXPECT_EQ(oldPen->GetLogPen(&lp), (int)sizeof lp); // the replaced pen comes back as a pen
    // With the null brush, Rectangle draws only its border, which is why (5,5) still shows the
    // fill colour below.
    dc.SelectStockObject(NULL_BRUSH);
    // Right and bottom are exclusive: the one-pixel border runs from 2 to 9, so (9,9) is red and
    // (10,10) is not.
    dc.Rectangle(2, 2, 10, 10);
    dc.SelectObject(oldPen);
    EXPECT_EQ(dc.GetCurrentPen()->m_hObject, oldPen->m_hObject);

    // The rectangle covers pixels 12 to 17. The second colour takes the whole right and bottom
    // edges, including the shared corners, so (17,12) and (12,17) are black and only (12,12) of
    // the tested corners is white.
    dc.Draw3dRect(CRect(12, 12, 18, 18), RGB(255, 255, 255), RGB(0, 0, 0));
    struct {
        int x, y;
        COLORREF expect;
    } pixels[] = {
        {2, 2, RGB(255, 0, 0)},    {9, 9, RGB(255, 0, 0)},       {5, 5, RGB(10, 20, 30)},
        {10, 10, RGB(10, 20, 30)}, {12, 12, RGB(255, 255, 255)}, {17, 12, RGB(0, 0, 0)},
        {12, 17, RGB(0, 0, 0)},    {17, 17, RGB(0, 0, 0)},       {14, 14, RGB(10, 20, 30)},
    };
    for (auto& p : pixels)
        EXPECT_EQ(dc.GetPixel(p.x, p.y), p.expect) << p.x << "," << p.y;

    // Blits between wrappers, and clipping through a region wrapper.
    Canvas d(20, 20);
    d.dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 0));
    CRgn clip;
    // Columns 0 to 9 stay open. The source has the fill colour at (14,14) as well, so black there
    // after the blit can only come from the clipping.
    ASSERT_TRUE(clip.CreateRectRgn(0, 0, 10, 20));
    d.dc.SelectClipRgn(&clip);
    d.dc.BitBlt(0, 0, 20, 20, &dc, 0, 0, SRCCOPY);
    // The clipping has to go before the pixels are read, because GetPixel returns CLR_INVALID for
    // a point outside the clip region.
    d.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(d.dc.GetPixel(5, 5), RGB(10, 20, 30));
    EXPECT_EQ(d.dc.GetPixel(14, 14), RGB(0, 0, 0));
}

TEST(DcTest, TextExtentGrowsWithTheText) {
    Canvas c(10, 10);
    CFont font;
    // The size is in tenths of a point, so 100 asks for ten points.
    ASSERT_TRUE(font.CreatePointFont(100, "Arial", &c.dc));
    CFont* old = c.dc.SelectObject(&font);
    CSize one = c.dc.GetTextExtent("W");
    CSize three = c.dc.GetTextExtent(CString("WWW"));
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(three.cx, 2 * one.cx);
    EXPECT_EQ(three.cy, one.cy);
    // The height is 10 * 96 / 72 = 13.3, rounded to 13. The minus sign means character height
    // without internal leading.
    LOGFONT lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -13); // ten points at 96 pixels per inch
    // The font is destroyed before the canvas, so it must be out of the DC by then.
    c.dc.SelectObject(old);
}

class Painter : public CWnd {
public:
    int paints = 0;
    void OnPaint() {
        // Constructing the paint DC calls BeginPaint, which validates the update region. Without
        // it the second UpdateWindow would paint again.
        CPaintDC dc(this);
        ++paints;
        CRect rc;
        GetClientRect(&rc);
        CBrush green(RGB(0, 200, 0));
        dc.FillRect(&rc, &green);
    }
    // TRUE reports the background as erased, so the green pixels come from OnPaint alone.
    BOOL OnEraseBkgnd(CDC* pDC) {
        EXPECT_NE(pDC->m_hDC, nullptr);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Painter, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(DcTest, PaintDcDrawsIntoTheWindowAndValidatesIt) {
    TopWindow parent;
    Painter p;
    ASSERT_TRUE(p.Create(nullptr, "p", WS_VISIBLE, CRect(10, 10, 40, 30), &parent, 1));
    p.Invalidate();
    // UpdateWindow sends WM_PAINT straight to the procedure while an update region exists, so the
    // count can be checked without running a message loop.
    p.UpdateWindow();
    EXPECT_EQ(p.paints, 1);
    p.UpdateWindow(); // nothing left to paint
    EXPECT_EQ(p.paints, 1);
    CClientDC dc(&p);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 200, 0));
    // The child is 40 - 10 = 30 wide and 30 - 10 = 20 high, which makes (29,19) its last pixel.
    EXPECT_EQ(dc.GetPixel(29, 19), RGB(0, 200, 0));
}

} // namespace

namespace {

TEST(DcTest, MemoryDcCopiesItsDrawingToTheTargetAtTheEnd) {
    Canvas target(30, 30);
    target.dc.FillSolidRect(0, 0, 30, 30, RGB(0, 0, 255));
    target.dc.SetBkColor(RGB(255, 255, 0));
    CRect area(10, 10, 20, 20);
    {
        // The inner scope matters: the copy to the target happens when this object is destroyed,
        // so the checks after the brace see the finished drawing.
        CMemDC mem(&target.dc, &area);
        EXPECT_EQ(mem->GetPixel(15, 15), RGB(255, 255, 0));    // starts as the target's background
        mem->FillSolidRect(10, 10, 5, 10, RGB(255, 0, 0));     // target coordinates
        EXPECT_EQ(target.dc.GetPixel(12, 12), RGB(0, 0, 255)); // nothing shows before the end
    }
    // The red fill covers columns 10 to 14 of the area and the background colour fills 15 to 19.
    // Column 20 is already outside, as the right edge is exclusive.
    EXPECT_EQ(target.dc.GetPixel(12, 12), RGB(255, 0, 0));
    EXPECT_EQ(target.dc.GetPixel(17, 12), RGB(255, 255, 0));
    EXPECT_EQ(target.dc.GetPixel(5, 5), RGB(0, 0, 255)); // outside the area: untouched
    EXPECT_EQ(target.dc.GetPixel(20, 20), RGB(0, 0, 255));
}

} // namespace

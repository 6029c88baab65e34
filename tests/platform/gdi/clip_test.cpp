// Every drawing call keeps to the clip region, with the clip set in logical coordinates under a
// viewport origin: nothing outside the clip changes, and the part inside is drawn.
#include "GdiTestSupport.h"
#include "platform/gdi/Icon.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A table of named calls is run one by one, each on its own white canvas with the same brush, pen,
// origin and clip. Afterwards the changed pixels are counted separately inside and outside the
// clip square. The outside count must be zero, and the inside count must not be, since a call that
// drew nothing would otherwise pass. A new drawing function is covered by adding an entry that
// paints something other than white within logical 4 to 8 in both directions.
TEST(Clip, EveryDrawingCallKeepsToTheClipRegion) {
    // Blue throughout, so a copied pixel always differs from the white canvas, and the white key
    // of TransparentBlt skips nothing.
    TestCanvas src(20, 20, kBlue);
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD dib[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    const POINT square[] = {{0, 0}, {19, 0}, {19, 19}, {0, 19}};
    // The first segment lies at logical y = 7, which is pixel row 8 and so runs through the clip.
    const POINT across[] = {{0, 7}, {19, 7}, {7, 19}};
    HRGN whole = CreateRectRgn(0, 0, 20, 20), small = CreateRectRgn(3, 3, 8, 8);
    HBRUSH red = CreateSolidBrush(kRed);
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    // With the origin at (1, 1) the left and top borders fall on pixel 4, just outside the clip,
    // and the right and bottom borders on pixel 8, inside it.
    RECT all{0, 0, 20, 20}, crossing{3, 3, 8, 8}; // the second one's border runs through the clip
    const BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    // The lambdas capture by reference, so the handles, rectangles and source canvas must outlive
    // the loop that runs them.
    std::vector<std::pair<std::string, std::function<void(HDC)>>> calls = {
        {"FillRect", [&](HDC dc) { FillRect(dc, &all, red); }},
        {"FrameRect", [&](HDC dc) { FrameRect(dc, &crossing, red); }},
        {"InvertRect", [&](HDC dc) { InvertRect(dc, &all); }},
        {"Rectangle", [&](HDC dc) { Rectangle(dc, 0, 0, 20, 20); }},
        {"RoundRect", [&](HDC dc) { RoundRect(dc, 0, 0, 20, 20, 5, 5); }},
        {"Ellipse", [&](HDC dc) { Ellipse(dc, -5, -5, 25, 25); }},
        {"Polygon", [&](HDC dc) { Polygon(dc, square, 4); }},
        {"Polyline", [&](HDC dc) { Polyline(dc, across, 3); }},
        {"LineTo", [&](HDC dc) { MoveToEx(dc, 0, 0, nullptr), LineTo(dc, 20, 20); }},
        {"SetPixel",
         [&](HDC dc) {
             // Point i lands on pixel i + 1, so only i = 4 to 8 may leave a mark.
             for (int i = 0; i < 20; ++i)
                 SetPixel(dc, i, i, kRed);
         }},
        {"PatBlt", [&](HDC dc) { PatBlt(dc, 0, 0, 20, 20, PATCOPY); }},
        {"BitBlt", [&](HDC dc) { BitBlt(dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY); }},
        {"StretchBlt", [&](HDC dc) { StretchBlt(dc, 0, 0, 20, 20, src.dc, 0, 0, 10, 10, SRCCOPY); }},
        {"AlphaBlend", [&](HDC dc) { AlphaBlend(dc, 0, 0, 20, 20, src.dc, 0, 0, 20, 20, half); }},
        {"TransparentBlt", [&](HDC dc) { TransparentBlt(dc, 0, 0, 20, 20, src.dc, 0, 0, 20, 20, kWhite); }},
        {"StretchDIBits",
         [&](HDC dc) { StretchDIBits(dc, 0, 0, 20, 20, 0, 0, 2, 2, dib, &bmi, DIB_RGB_COLORS, SRCCOPY); }},
        {"SetDIBitsToDevice",
         [&](HDC dc) {
             // This call does not stretch, so two 2 x 2 blocks are placed: one on pixels 4 and 5,
             // across the clip's corner, and one on pixels 8 and 9, wholly inside.
             for (int at : {3, 7})
                 SetDIBitsToDevice(dc, at, at, 2, 2, 0, 0, 0, 2, dib, &bmi, DIB_RGB_COLORS);
         }},
        {"FillRgn", [&](HDC dc) { FillRgn(dc, whole, red); }},
        {"FrameRgn", [&](HDC dc) { FrameRgn(dc, small, red, 2, 2); }},
        {"InvertRgn", [&](HDC dc) { InvertRgn(dc, whole); }},
        {"DrawEdge", [&](HDC dc) { DrawEdge(dc, &all, EDGE_SUNKEN, BF_RECT | BF_MIDDLE); }},
        {"DrawFocusRect", [&](HDC dc) { DrawFocusRect(dc, &crossing); }},
        {"DrawFrameControl", [&](HDC dc) { DrawFrameControl(dc, &all, DFC_BUTTON, DFCS_BUTTONPUSH); }},
        {"DrawIconEx", [&](HDC dc) { DrawIconEx(dc, -6, -6, icon, 32, 32, 0, red, DI_NORMAL); }},
        {"TextOut",
         [&](HDC dc) {
             // An opaque background colours the whole character cells, so the result does not
             // depend on where the glyph strokes fall.
             SetBkMode(dc, OPAQUE);
             SetBkColor(dc, kRed);
             TextOut(dc, 0, 0, "WWWWWWWW", 8);
         }},
        {"ExtTextOut", [&](HDC dc) { ExtTextOut(dc, 0, 0, ETO_OPAQUE, &all, "WW", 2, nullptr); }},
        {"DrawText",
         [&](HDC dc) {
             // DrawText takes a writable rectangle, so it gets a copy. DT_NOCLIP turns off its own
             // clipping to that rectangle and leaves the DC's clip region as the limit.
             RECT r = all;
             DrawText(dc, "WWW WWW WWW", -1, &r, DT_WORDBREAK | DT_NOCLIP);
         }},
    };
    for (auto& [name, call] : calls) {
        // A new canvas for each call keeps colours, background mode and clip of one entry from
        // reaching the next.
        TestCanvas c(20, 20, kWhite);
        SelectObject(c.dc, red);
        SelectObject(c.dc, pen);
        SetViewportOrgEx(c.dc, 1, 1, nullptr);
        // The origin has to be set before this line, because the rectangle is converted to device
        // coordinates when the clip is made: 4 + 1 = 5 up to, but not including, 9 + 1 = 10.
        IntersectClipRect(c.dc, 4, 4, 9, 9); // pixels 5 to 9 of the bitmap
        call(c.dc);
        int outside = 0, inside = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                (x >= 5 && x < 10 && y >= 5 && y < 10 ? inside : outside) += c.At(x, y) != kWhite;
        EXPECT_EQ(0, outside) << name;
        EXPECT_GT(inside, 0) << name;
    }
    // The icon is not in this list: LoadIcon returns a shared one, which its caller does not
    // destroy.
    for (HGDIOBJ o : {(HGDIOBJ)whole, (HGDIOBJ)small, (HGDIOBJ)red, (HGDIOBJ)pen})
        DeleteObject(o);
}

} // namespace

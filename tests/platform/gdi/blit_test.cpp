// Block transfers: raster operations, monochrome conversions, stretching modes, alpha blending.
#include "GdiTestSupport.h"

namespace {

// Each test prepares small canvases, makes one or more transfers between their DCs and compares
// single pixels with colours worked out by hand. Source pixels are often stored straight into the
// canvas memory, row by row, while results are read back as COLORREF values. The two orders
// differ: a stored pixel has blue in its lowest byte and a COLORREF has red there, so 0x00FF0000
// in memory reads back as kRed. DC state such as origins, colours and stretching mode must be set
// before the transfer that is to use it.
void Put(TestCanvas& c, int x, int y, DWORD argb) {
    c.px[y * c.w + x] = argb;
}

TEST(Blit, RasterOperations) {
    // The expected values follow byte by byte from source F0 0F 55 and destination AA AA 00.
    // SRCAND gives F0 & AA = A0, 0F & AA = 0A and 55 & 00 = 00, and SRCINVERT gives F0 ^ AA = 5A.
    struct Case {
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x55)},
        {SRCAND, RGB(0xA0, 0x0A, 0x00)},
        {SRCPAINT, RGB(0xFA, 0xAF, 0x55)},
        {SRCINVERT, RGB(0x5A, 0xA5, 0x55)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
        {DSTINVERT, RGB(0x55, 0x55, 0xFF)},
        {BLACKNESS, kBlack},
        {WHITENESS, kWhite},
        {PATCOPY, kRed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rop);
        // The destination is an operand of several operations, so each case needs a fresh one, not
        // the result of the case before.
        TestCanvas src(2, 2, RGB(0xF0, 0x0F, 0x55)), dst(2, 2, RGB(0xAA, 0xAA, 0x00));
        HBRUSH red = CreateSolidBrush(kRed);
        // PATCOPY takes its colour from the brush selected here and ignores the source.
        SelectObject(dst.dc, red);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, k.rop));
        EXPECT_EQ(k.expected, dst.At(1, 1));
        // GDI does not delete a brush that is still selected, so a stock brush takes its place
        // first.
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(red);
    }
}

TEST(Blit, SourceAndDestinationOrigins) {
    TestCanvas src(4, 4, kWhite), dst(4, 4, kWhite);
    Put(src, 3, 3, 0x00FF0000);
    SetWindowOrgEx(src.dc, -1, -1, nullptr); // logical (2, 2) is pixel (3, 3)
    // The viewport origin moves logical (0, 0) of the destination to pixel (1, 0).
    SetViewportOrgEx(dst.dc, 1, 0, nullptr);
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 2, 2, SRCCOPY);
    EXPECT_EQ(kRed, dst.At(1, 0));
    // Exactly one changed pixel shows that the transfer kept to its 1 x 1 size as well as hitting
    // the right place.
    EXPECT_EQ(1, dst.CountNot(kWhite, RECT{0, 0, 4, 4}));
}

// Source and destination share a bitmap and overlap by four pixels. A plain left-to-right copy
// would read pixels it had just written and smear the first one along the row.
TEST(Blit, OverlappingCopyWithinOneBitmapScrolls) {
    TestCanvas c(6, 1);
    // The reds are 0, 40, 80, 120, 160 and 200, all different, so each pixel shows where it came
    // from. After the shift pixel 5 must hold 160, the old value of pixel 4.
    for (int x = 0; x < 6; ++x)
        Put(c, x, 0, (DWORD)(x * 40) << 16);
    BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(RGB((x - 1) * 40, 0, 0), c.At(x, 0));
}

TEST(Blit, MonochromeConversionsUseTheDcColours) {
    // Monochrome to colour: 0 bits take the destination's text colour, 1 bits its background.
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, "\x40\x00"); // pixel 0 black(0)... bit 6 set: pixel 1 white
    HDC mdc = CreateCompatibleDC(nullptr);
    SelectObject(mdc, mono);
    TestCanvas c(2, 1);
    // The colours belong to the DC being drawn on, not to the monochrome one.
    SetTextColor(c.dc, kRed);
    SetBkColor(c.dc, kBlue);
    BitBlt(c.dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(kRed, c.At(0, 0));
    EXPECT_EQ(kBlue, c.At(1, 0));
    // Colour to monochrome: the source's background colour becomes 1 (white), the rest 0.
    Put(c, 0, 0, 0x0000FF00);
    Put(c, 1, 0, 0x00FF0000);
    // The same DC is now the source, and its background colour picks the pixels that become 1:
    // green at x = 0 matches, red at x = 1 does not.
    SetBkColor(c.dc, kGreen);
    BitBlt(mdc, 0, 0, 2, 1, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(kWhite, GetPixel(mdc, 0, 0));
    EXPECT_EQ(kBlack, GetPixel(mdc, 1, 0));
    // A compatible bitmap of a fresh memory DC is monochrome, as documented.
    HBITMAP compat = CreateCompatibleBitmap(mdc, 4, 4);
    BITMAP bm;
    // CreateCompatibleBitmap on a memory DC follows the bitmap selected into it, here the one-bit
    // mono.
    GetObject(compat, sizeof bm, &bm);
    EXPECT_EQ(1, bm.bmBitsPixel);
    DeleteObject(compat);
    // The DC goes first, so that mono is no longer selected when it is deleted.
    DeleteDC(mdc);
    DeleteObject(mono);
}

// BLACKONWHITE combines the merged pixels with AND, so one black pixel wins, and WHITEONBLACK uses
// OR, so one white pixel wins. HALFTONE averages: (0 + 255 + 255 + 0) / 4 = 127.5, expected as
// 128.
TEST(Blit, StretchModes) {
    // A 2 x 2 checker of black and white shrunk to one pixel.
    struct Case {
        int mode;
        COLORREF expected;
    } cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kWhite}, {HALFTONE, RGB(128, 128, 128)}};
    TestCanvas src(2, 2, kWhite);
    Put(src, 0, 0, 0);
    Put(src, 1, 1, 0);
    for (const Case& k : cases) {
        TestCanvas dst(1, 1, kRed);
        SetStretchBltMode(dst.dc, k.mode);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(k.expected, dst.At(0, 0)) << k.mode;
    }
    TestCanvas dst(1, 1, kRed);
    // COLORONCOLOR drops pixels without combining them. Which one survives is left open, so the
    // check only rules out a mixed colour and the red fill.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_TRUE(dst.At(0, 0) == kBlack || dst.At(0, 0) == kWhite);
}

TEST(Blit, StretchEnlargesAndMirrors) {
    TestCanvas src(2, 1);
    Put(src, 0, 0, 0x00FF0000);
    Put(src, 1, 0, 0x000000FF);
    TestCanvas dst(4, 2);
    // Both directions double: source pixel 0 covers columns 0 and 1, source pixel 1 covers columns
    // 2 and 3, in both rows.
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(kRed, dst.At(0, 0));
    EXPECT_EQ(kRed, dst.At(1, 1));
    EXPECT_EQ(kBlue, dst.At(2, 0));
    EXPECT_EQ(kBlue, dst.At(3, 1));
    // A negative destination width mirrors: the right edge is the starting point.
    StretchBlt(dst.dc, 3, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    // Starting at x = 3 with width -4 the target still covers columns 0 to 3, but red now fills 3
    // and 2, and blue 1 and 0.
    EXPECT_EQ(kBlue, dst.At(0, 0));
    EXPECT_EQ(kRed, dst.At(3, 0));
}

TEST(Blit, HalftoneEnlargesSmoothly) {
    TestCanvas src(2, 1);
    Put(src, 0, 0, 0);
    Put(src, 1, 0, 0x00FFFFFF);
    TestCanvas sharp(8, 1), smooth(8, 1);
    // This canvas keeps its default stretching mode, which repeats each source pixel four times
    // and leaves a hard edge between x = 3 and x = 4.
    StretchBlt(sharp.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    SetStretchBltMode(smooth.dc, HALFTONE);
    StretchBlt(smooth.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(kBlack, sharp.At(3, 0));
    EXPECT_EQ(kWhite, sharp.At(4, 0));
    EXPECT_EQ(kBlack, smooth.At(0, 0)); // the ends keep the source colours
    EXPECT_EQ(kWhite, smooth.At(7, 0));
    // Starting below 0 lets the first black pixel pass the comparison.
    int previous = -1;
    for (int x = 0; x < 8; ++x) { // and the ramp between them rises steadily
        int v = GetRValue(smooth.At(x, 0));
        EXPECT_GE(v, previous);
        previous = v;
    }
    // A hard edge would give 0 or 255 here. The wide bounds demand a mixed value without fixing
    // the exact interpolation.
    EXPECT_GT(GetRValue(smooth.At(3, 0)), 40);
    EXPECT_LT(GetRValue(smooth.At(3, 0)), 215);
}

TEST(Blit, AlphaBlendConstantAndPerPixel) {
    TestCanvas src(3, 1), dst(3, 1, kBlue);
    // Premultiplied source pixels: opaque red, half-transparent red, fully transparent.
    Put(src, 0, 0, 0xFFFF0000);
    Put(src, 1, 0, 0x80800000);
    Put(src, 2, 0, 0x00000000);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, perPixel));
    EXPECT_EQ(kRed, dst.At(0, 0));
    // The source red is already multiplied by its alpha 128, so it is added as it stands, and the
    // blue keeps 255 * (255 - 128) / 255 = 127.
    EXPECT_EQ(RGB(128, 0, 127), dst.At(1, 0));
    EXPECT_EQ(kBlue, dst.At(2, 0));

    dst.Fill(kBlue);
    // Without AC_SRC_ALPHA only the constant counts: red 255 * 64 / 255 = 64 and blue 255 * 191 /
    // 255 = 191.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 64, 0};
    AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, constant);
    EXPECT_EQ(RGB(64, 0, 191), dst.At(0, 0));

    // Both: the pixel's alpha scaled by the constant.
    dst.Fill(kBlue);
    // The opaque source pixel scaled by 128 / 255 has alpha 128 and red 128, which gives the same
    // mix as the half-transparent pixel above.
    BLENDFUNCTION both{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, both);
    EXPECT_EQ(RGB(128, 0, 127), dst.At(0, 0));

    // Refused: a source rectangle outside the source, negative sizes.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 2, 0, 2, 1, perPixel));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1, perPixel));
}

TEST(Blit, AlphaBlendStretchesUnderClipping) {
    TestCanvas src(1, 1), dst(4, 4, kBlue);
    Put(src, 0, 0, 0xFFFF0000);
    IntersectClipRect(dst.dc, 0, 0, 2, 4);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 1, 1, bf));
    // One source pixel is stretched over 16, and the clip leaves columns 0 and 1 of four rows: 2 *
    // 4 = 8.
    EXPECT_EQ(8, dst.CountNot(kBlue, RECT{0, 0, 4, 4}));
    EXPECT_EQ(kRed, dst.At(1, 3));
    EXPECT_EQ(kBlue, dst.At(2, 0));
}

TEST(Blit, TransparentBltSkipsTheKeyColour) {
    // The source starts out filled with the key colour, so only the pixel stored next is drawn.
    TestCanvas src(2, 1, RGB(255, 0, 255)), dst(4, 2, kWhite);
    Put(src, 1, 0, 0x000000FF);
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    // The key pixel is stretched over columns 0 and 1 in both rows, and all of that area must keep
    // the white below it.
    EXPECT_EQ(kWhite, dst.At(0, 0));
    EXPECT_EQ(kWhite, dst.At(1, 1));
    EXPECT_EQ(kBlue, dst.At(2, 0));
    EXPECT_EQ(kBlue, dst.At(3, 1));
}

} // namespace

// DIB sections of every depth and both row orders, DIB transfers and PNG output.
#include "GdiTestSupport.h"
#include "tests/support/TestPaths.h"
#include "platform/gdi/Surface.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct DibInfo {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

// A 4 x 2 DIB section: red at (0, 0), blue at (3, 1), white elsewhere, written through a DC.
TEST(Dib, EveryDepthAndRowOrder) {
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(std::to_string(bpp) + (topDown ? " top-down" : " bottom-up"));
            DibInfo info{};
            info.h = {sizeof(BITMAPINFOHEADER), 4, topDown ? -2 : 2, 1, (WORD)bpp, BI_RGB, 0, 0, 0, 0, 0};
            // Palettes: black, white, red, blue (a 1-bit picture cannot hold the colours).
            RGBQUAD pal[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
            std::memcpy(info.colors, pal, sizeof pal);
            if (bpp <= 8)
                info.h.biClrUsed = bpp == 1 ? 2 : 4;
            void* bits = nullptr;
            HBITMAP dib =
                CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_TRUE(dib);
            ASSERT_TRUE(bits);
            DIBSECTION ds;
            ASSERT_EQ((int)sizeof ds, GetObject(dib, sizeof ds, &ds));
            EXPECT_EQ(bpp, ds.dsBm.bmBitsPixel);
            int stride = ((4 * bpp + 31) / 32) * 4;
            EXPECT_EQ((DWORD)(stride * 2), ds.dsBmih.biSizeImage);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, dib);
            RECT all{0, 0, 4, 2};
            FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
            SetPixel(dc, 0, 0, kRed);
            SetPixel(dc, 3, 1, kBlue);
            COLORREF red = bpp == 1 ? kBlack : kRed, blue = bpp == 1 ? kBlack : kBlue;
            EXPECT_EQ(red, GetPixel(dc, 0, 0));
            EXPECT_EQ(blue, GetPixel(dc, 3, 1));
            EXPECT_EQ(kWhite, GetPixel(dc, 1, 0));
            // The first row in memory is the top row only for a top-down section.
            const BYTE* firstRow = static_cast<const BYTE*>(bits);
            const BYTE* topRow = topDown ? firstRow : firstRow + stride;
            if (bpp == 24) {
                EXPECT_EQ(0, topRow[0]);
                EXPECT_EQ(0, topRow[1]);
                EXPECT_EQ(255, topRow[2]);
            } else if (bpp == 8) {
                EXPECT_EQ(2, topRow[0]);
            } else if (bpp == 4) {
                EXPECT_EQ(0x21, topRow[0]); // red, then white in the low nibble
            }
            // Drawn onto a 32-bit canvas the section shows its colours.
            TestCanvas c(4, 2, kGreen);
            BitBlt(c.dc, 0, 0, 4, 2, dc, 0, 0, SRCCOPY);
            EXPECT_EQ(red, c.At(0, 0));
            EXPECT_EQ(blue, c.At(3, 1));
            EXPECT_EQ(kWhite, c.At(2, 1));
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(dib);
        }
}

TEST(Dib, BitFields565) {
    struct {
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), 2, -1, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib);
    WORD* p = static_cast<WORD*>(bits);
    p[0] = 0xF800; // red
    p[1] = 0x07E0; // green
    TestCanvas c(2, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, dib);
    BitBlt(c.dc, 0, 0, 2, 1, dc, 0, 0, SRCCOPY);
    EXPECT_EQ(kRed, c.At(0, 0));
    EXPECT_EQ(kGreen, c.At(1, 0));
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(Dib, GetDIBitsAndStretchDIBitsKeepRowOrder) {
    TestCanvas c(3, 2, kWhite);
    c.px[0] = 0x00FF0000;      // top-left red
    SelectObject(c.dc, c.old); // GetDIBits reads a bitmap that is not selected
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_TRUE(GetDIBits(c.dc, c.bmp, 0, 0, nullptr, &bmi, DIB_RGB_COLORS));
    EXPECT_EQ(3, bmi.bmiHeader.biWidth);
    EXPECT_EQ(2, bmi.bmiHeader.biHeight);
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biHeight = 2; // bottom-up
    std::vector<BYTE> bits(12 * 2);
    EXPECT_EQ(2, GetDIBits(c.dc, c.bmp, 0, 2, bits.data(), &bmi, DIB_RGB_COLORS));
    // The top row comes second in a bottom-up DIB; 3 pixels of 3 bytes padded to 12.
    EXPECT_EQ(255, bits[12 + 2]);
    EXPECT_EQ(0, bits[12 + 0]);
    EXPECT_EQ(255, bits[0]);
    SelectObject(c.dc, c.bmp);

    TestCanvas d(3, 2, kBlack);
    EXPECT_EQ(2, StretchDIBits(d.dc, 0, 0, 3, 2, 0, 0, 3, 2, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(kRed, d.At(0, 0));
    EXPECT_EQ(kWhite, d.At(0, 1));
    // Doubled with HALFTONE, the way pictures are fitted into boxes.
    TestCanvas e(6, 4, kBlack);
    SetStretchBltMode(e.dc, HALFTONE);
    StretchDIBits(e.dc, 0, 0, 6, 4, 0, 0, 3, 2, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(kRed, e.At(0, 0));
    EXPECT_EQ(kWhite, e.At(5, 3));

    // Bands: scan line 1 of a bottom-up DIB is its top row, alone in a buffer of one line.
    std::vector<BYTE> band(12);
    EXPECT_EQ(1, GetDIBits(d.dc, c.bmp, 1, 1, band.data(), &bmi, DIB_RGB_COLORS));
    EXPECT_EQ(std::vector<BYTE>(bits.begin() + 12, bits.end()), band);
    TestCanvas f(3, 2, kBlack);
    SelectObject(f.dc, f.old);
    EXPECT_EQ(1, SetDIBits(f.dc, f.bmp, 1, 1, band.data(), &bmi, DIB_RGB_COLORS));
    SelectObject(f.dc, f.bmp);
    EXPECT_EQ(kRed, f.At(0, 0));
    EXPECT_EQ(kWhite, f.At(1, 0));
    EXPECT_EQ(kBlack, f.At(0, 1)); // the other line is left alone
}

TEST(Dib, SetDIBitsToDeviceDrawsAtTheOrigin) {
    // A 2 x 2 bottom-up 32-bit DIB: the first row in memory is the bottom row.
    DWORD bits[4] = {0x000000FF, 0x000000FF, 0x00FF0000, 0x0000FF00};
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    TestCanvas c(4, 4);
    SetViewportOrgEx(c.dc, 1, 1, nullptr);
    EXPECT_EQ(2, SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &bmi, DIB_RGB_COLORS));
    EXPECT_EQ(kRed, c.At(1, 1));
    EXPECT_EQ(kGreen, c.At(2, 1));
    EXPECT_EQ(kBlue, c.At(1, 2));
    EXPECT_EQ(kWhite, c.At(0, 0));
    // Malformed headers are refused.
    bmi.bmiHeader.biBitCount = 7;
    EXPECT_EQ(0, SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &bmi, DIB_RGB_COLORS));
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biWidth = -2;
    EXPECT_EQ(0, StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY));
    void* none = nullptr;
    EXPECT_FALSE(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &none, nullptr, 0));
    EXPECT_EQ(nullptr, none);
}

TEST(Dib, PngOfABitmapReadsBack) {
    TestCanvas c(5, 3, kBlue);
    c.px[2 * 5 + 4] = 0x0000FF00; // bottom-right green
    std::string path = std::string(TLX_TEST_BINARY_DIR) + "/dib_png_test.png";
    ASSERT_TRUE(WriteBitmapPng(c.bmp, path.c_str()));
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path.c_str()));
    img.format = PNG_FORMAT_RGB;
    std::vector<BYTE> rgb(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(5u, img.width);
    EXPECT_EQ(3u, img.height);
    EXPECT_EQ(255, rgb[2]); // top-left blue
    EXPECT_EQ(255, rgb[(2 * 5 + 4) * 3 + 1]);
    EXPECT_FALSE(WriteBitmapPng(c.bmp, "/nonexistent-folder/x.png"));
    EXPECT_FALSE(WriteBitmapPng(nullptr, path.c_str()));
    std::remove(path.c_str());
}

} // namespace

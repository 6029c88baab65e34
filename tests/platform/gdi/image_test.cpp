// Pictures from files (.bmp, .ico, .cur) by Windows-form path, and icons made from bitmaps.
#include "GdiTestSupport.h"
#include "tests/support/TestPaths.h"
#include "platform/gdi/Icon.h"
#include "platform/win32/DrivePaths.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Pictures are loaded from fixture files, from damaged copies written to the test's output folder
// and from bitmaps built in memory, then checked by drawing them or by their refusal. Two kinds of
// path are in use: the image functions receive the Windows form made here, while the C++ streams
// open the Linux form directly. Damaged copies must be written and closed before they are loaded,
// and are removed at the end of their test. Handles that were created are released by the test
// that made them.
std::string Fixture(const char* name) {
    return WindowsPathFromLinux(std::string(TLX_RC_FIXTURES) + "/" + name);
}

TEST(Image, LoadImageReadsBmpFilesByWindowsPath) {
    std::string path = Fixture("demo.bmp");
    // No slash may be left, which shows that the loads below really go through the Windows form.
    ASSERT_EQ(std::string::npos, path.find('/'));
    HBITMAP ddb = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    HBITMAP dib = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_TRUE(ddb);
    ASSERT_TRUE(dib);
    BITMAP bm;
    GetObject(ddb, sizeof bm, &bm);
    EXPECT_EQ(32, bm.bmBitsPixel); // a device bitmap has the screen's depth
    DIBSECTION ds;
    ASSERT_EQ((int)sizeof ds, GetObject(dib, sizeof ds, &ds));
    EXPECT_EQ(24, ds.dsBm.bmBitsPixel);
    EXPECT_EQ(2, ds.dsBmih.biHeight); // bottom-up, as in the file
    // The device bitmap and the DIB section differ in depth but must show the same picture.
    for (HBITMAP b : {ddb, dib}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        EXPECT_EQ(kRed, GetPixel(dc, 0, 0));
        EXPECT_EQ(kGreen, GetPixel(dc, 1, 0));
        EXPECT_EQ(kWhite, GetPixel(dc, 2, 1));
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(b);
    }
    EXPECT_FALSE(LoadImage(nullptr, "Z:\\no\\such\\file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // A file that is not a picture, and one cut short, are refused.
    EXPECT_FALSE(LoadImage(nullptr, Fixture("demo.rc").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    std::string cut = std::string(TLX_TEST_BINARY_DIR) + "/cut.bmp";
    {
        std::ifstream in(std::string(TLX_RC_FIXTURES) + "/demo.bmp", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadImage reads it. The missing 10 bytes come off the end of the pixel
        // data.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 10);
    }
    EXPECT_FALSE(LoadImage(nullptr, WindowsPathFromLinux(cut).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    std::remove(cut.c_str());
}

TEST(Image, IconAndCursorFilesPickTheirBestImage) {
    HICON small = (HICON)LoadImage(nullptr, Fixture("demo.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    HICON large =
        (HICON)LoadImage(nullptr, Fixture("demo.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_TRUE(small);
    ASSERT_TRUE(large);
    TestCanvas c(40, 40);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, so the 16-pixel picture
    // must leave x = 16 untouched.
    DrawIconEx(c.dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(kWhite, c.At(1, 0));
    EXPECT_EQ(kRed, c.At(2, 0));
    EXPECT_EQ(kWhite, c.At(16, 0));
    // The large icon is drawn over the small one without clearing. Its checks are in row 31, which
    // the small one never reached.
    DrawIconEx(c.dc, 0, 0, large, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(kBlue, c.At(31, 31));
    EXPECT_EQ(kWhite, c.At(1, 31)); // the transparent columns keep what lay under them
    HBRUSH green = CreateSolidBrush(kGreen);
    DrawIconEx(c.dc, 0, 0, small, 0, 0, 0, green, DI_NORMAL);
    EXPECT_EQ(kGreen, c.At(1, 0)); // drawn over the given background instead
    EXPECT_EQ(kRed, c.At(2, 0));
    DeleteObject(green);
    HCURSOR cur = LoadCursorFromFile(Fixture("demo.cur").c_str());
    ASSERT_TRUE(cur);
    ICONINFO info;
    // GetIconInfo hands out new bitmaps that belong to the caller, hence the two deletions below.
    ASSERT_TRUE(GetIconInfo(cur, &info));
    EXPECT_EQ(6u, info.xHotspot); // scaled with the picture to the standard size
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (HICON h : {small, large, (HICON)cur})
        EXPECT_TRUE(DestroyIcon(h));
    EXPECT_FALSE(LoadImage(nullptr, Fixture("demo.bmp").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so
// callers have to check the size before indexing.
std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(TLX_RC_FIXTURES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every prefix of a picture is refused or read without touching bytes beyond it.
TEST(Image, CutPicturesAreRefusedSafely) {
    std::string ico = ReadFixture("demo.ico");
    // An .ico file starts with a 6-byte header and a 16-byte entry for its first image, and the
    // fields read next lie within these 22 bytes.
    ASSERT_GT(ico.size(), 22u);
    // Size and offset are little-endian fields of four bytes, of which the lower two are read, so
    // the fixture must keep both below 65536. The BYTE casts stop bytes from 0x80 up from being
    // sign-extended.
    uint32_t size = (BYTE)ico[14] | ((BYTE)ico[15] << 8), offset = (BYTE)ico[18] | ((BYTE)ico[19] << 8);
    std::string image = ico.substr(offset, size);
    for (size_t n = 0; n < image.size(); ++n) {
        std::vector<BYTE> part(image.begin(), image.begin() + n); // exact size, so overreads show
        HICON h = CreateIconFromResourceEx(part.data(), (DWORD)n, TRUE, 0x30000, 0, 0, 0);
        if (h)
            DestroyIcon(h);
        // Below 40 bytes of header plus 16 * 16 * 4 bytes of colour, 1064 in all, the load must
        // fail. From there on only part of the mask can be missing, and either outcome is
        // accepted.
        EXPECT_TRUE(n >= 40 + 16 * 16 * 4 || !h) << n;
    }
    std::string bmp = ReadFixture("demo.bmp");
    std::string path = std::string(TLX_TEST_BINARY_DIR) + "/cut_picture.bmp";
    for (size_t n = 0; n < bmp.size(); ++n) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bmp.substr(0, n);
        EXPECT_FALSE(LoadImage(nullptr, WindowsPathFromLinux(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) << n;
    }
    // Only survival is tested here: a shortened file may still hold one complete image, so a
    // handle is allowed and just released.
    for (size_t n = 0; n < ico.size(); n += 7) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << ico.substr(0, n);
        HICON h = (HICON)LoadImage(nullptr, WindowsPathFromLinux(path).c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
        if (h)
            DestroyIcon(h);
    }
    std::remove(path.c_str());
}

// Header values no picture can have are refused before any size is computed from them.
TEST(Image, ImpossibleHeaderValuesAreRefused) {
    // Each case breaks a different calculation. The height 0x80000000 has no positive counterpart
    // in a LONG, 65536 * 0xFFFF bits exceed a signed 32-bit value, 2 is not among the accepted
    // depths, and 0x7FFFFFFF pixels of 32 bits overflow the row size.
    struct Case {
        LONG width, height;
        WORD bitCount;
    } cases[] = {{1, (LONG)0x80000000, 24}, {65536, 1, 0xFFFF}, {1, 1, 2}, {0x7FFFFFFF, 1, 32}};
    std::string path = std::string(TLX_TEST_BINARY_DIR) + "/odd_header.bmp";
    for (const Case& k : cases) {
        // A 14-byte file header and a 40-byte info header make 54, followed by 64 bytes of pixels.
        std::vector<BYTE> f(54 + 64, 0);
        // Writes a value lowest byte first, the order BMP headers use, whatever the byte order of
        // the machine.
        auto put32 = [&](size_t at, DWORD v) {
            for (int i = 0; i < 4; ++i)
                f[at + i] = (BYTE)(v >> (8 * i));
        };
        f[0] = 'B', f[1] = 'M';
        put32(2, (DWORD)f.size());
        // The pixels start right after both headers, so the file is well formed apart from the
        // values under test.
        put32(10, 54);
        put32(14, 40);
        put32(18, (DWORD)k.width);
        put32(22, (DWORD)k.height);
        f[26] = 1;
        f[28] = (BYTE)k.bitCount, f[29] = (BYTE)(k.bitCount >> 8);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*)f.data(), (std::streamsize)f.size());
        EXPECT_FALSE(LoadImage(nullptr, WindowsPathFromLinux(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
            << k.width << " x " << k.height << " x " << k.bitCount;
        // The same values go straight to CreateDIBSection, which must refuse them without help
        // from the file reader.
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), k.width, k.height, 1, k.bitCount, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        EXPECT_FALSE(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
        EXPECT_FALSE(bits);
    }
    std::remove(path.c_str());
    // Sizes no memory holds fail like any refused bitmap instead of throwing.
    HDC dc = CreateCompatibleDC(nullptr);
    // This asks for 2^40 pixels. The next call asks for 2^32 pixels, a count that would wrap to 0
    // in 32 bits and look harmless.
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 1 << 20, 1 << 20));
    EXPECT_FALSE(CreateBitmap(1 << 16, 1 << 16, 1, 32, nullptr));
    DeleteDC(dc);
}

TEST(Image, IconFromBitmapsWithMaskOrAlpha) {
    // Colour picture without alpha: the mask decides (1 = transparent).
    HBITMAP colour = CreateBitmap(2, 1, 1, 32, "\x00\x00\xFF\x00\x00\xFF\x00\x00");
    // The top bit belongs to pixel 0 and is 0, so red is drawn. The next bit is 1, so the green
    // pixel stays hidden and the blue canvas shows.
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, "\x40\x00");
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_TRUE(icon);
    TestCanvas c(2, 1, kBlue);
    DrawIcon(c.dc, 0, 0, icon);
    EXPECT_EQ(kRed, c.At(0, 0));
    EXPECT_EQ(kBlue, c.At(1, 0));
    // A half-transparent 32-bit picture blends.
    HBITMAP alpha = CreateBitmap(1, 1, 1, 32, "\x00\x00\xFF\x80");
    ICONINFO ai{TRUE, 0, 0, mask, alpha};
    HICON blended = CreateIconIndirect(&ai);
    c.Fill(kBlue);
    DrawIconEx(c.dc, 0, 0, blended, 1, 1, 0, nullptr, DI_NORMAL);
    // Icon colours are not premultiplied: full red with alpha 0x80 gives 255 * 128 / 255 = 128,
    // and the blue below keeps 127.
    EXPECT_EQ(RGB(128, 0, 127), c.At(0, 0));
    HICON copy = CopyIcon(icon);
    EXPECT_NE(icon, copy);
    for (HICON h : {icon, blended, copy})
        DestroyIcon(h);
    // CreateIconIndirect copies its bitmaps, so the originals still belong to the test, and one
    // mask could serve both icons.
    for (HBITMAP b : {colour, mask, alpha})
        DeleteObject(b);
}

} // namespace

// Pictures: the .bmp file form, both stored forms and the checks on loading, placing and drawing in a
// box, resampling; the off-screen buffer's gradient.
#include "foundation/wnd/xBmpDC.h"
#include "foundation/wnd/xDib.h"

#include "foundation/xArchive.h"
#include "tests/foundation/TestStreams.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include "platform/win32/Kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>

namespace {

// Takes xDib from creation through saving, storing, drawing and resizing, then checks the
// off-screen xBmpDC. The picture tests start from Create, with known pixels or none, and read the
// outcome back through Header and Bits. The two stored forms fail differently: a bad keyed archive
// turns the target into an empty picture, while a bad CArchive stream raises a failure and leaves
// the target as it was.
typedef std::array<LONG, 4> Box;
// RECT has no comparison operator; as an array, EXPECT_EQ can compare and print it.
Box B(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A 2 x 2, 24-bit picture: rows of 6 bytes padded to 8, bottom row first.
const BYTE kPixels[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};

TEST(xDibFile, SaveBmpWritesTheSeventyByteFileByteForByte) {
    xDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 24, kPixels));
    std::string folder = ScratchFolder("dib out.d");
    std::string path = folder + "\\pic.bmp";
    ASSERT_EQ(dib.SaveBmp(path.c_str()), 1);
    // Numbers are stored low byte first. The file size 70 is 14 + 40 + 16 for the two headers and
    // the pixels, and the pixels start at 54 = 14 + 40.
    Bytes expected = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
                      40,  0,   0,  0, 2, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
                      16,  0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0}; // info header
    expected.insert(expected.end(), std::begin(kPixels), std::end(kPixels));
    EXPECT_EQ(FileBytes(path), expected);

    EXPECT_EQ(dib.SaveBmp(nullptr), 0);
    std::string missing = folder + "\\no such folder\\pic.bmp";
    EXPECT_EQ(dib.SaveBmp(missing.c_str()), 0);
}

TEST(xDibCreate, HeaderAndRowPadding) {
    xDib dib;
    EXPECT_EQ(dib.Header().biSize, 0u); // nothing until created
    EXPECT_EQ(dib.Bits(), nullptr);
    // Rows are rounded up to 4 bytes: three 24-bit pixels take 9 bytes, padded to 12, and two rows
    // make 24; 33 one-bit pixels need 5 bytes, padded to 8. A width of 0 is accepted and gives
    // size 0.
    struct Case {
        int w, h, bits;
        DWORD size;
    } cases[] = {{3, 2, 24, 24}, {1, 1, 32, 4}, {5, 3, 8, 24}, {33, 1, 1, 8}, {0, 4, 24, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dib.Create(c.w, c.h, c.bits, nullptr)) << c.w;
        EXPECT_EQ(dib.Header().biSizeImage, c.size) << c.w << "x" << c.h;
        EXPECT_EQ(dib.Header().biPlanes, 1);
        EXPECT_EQ(dib.Header().biCompression, DWORD(BI_RGB));
    }
    // The bits would take 100000 * 100000 * 4 = 40,000,000,000 bytes, more than the 32-bit
    // biSizeImage can express, so Create has to refuse.
    EXPECT_FALSE(dib.Create(100000, 100000, 32, nullptr)); // far more than can be held
}

// Stores a picture's header and bits in a keyed archive, with the bits entry given explicitly.
std::unique_ptr<xArchive> KeyedForm(const BITMAPINFOHEADER& header, const Bytes& bits) {
    std::unique_ptr<xArchive> a(xArchive::Open(nullptr));
    BYTE raw[xDib::kHeaderSize];
    xDib::EncodeHeader(header, raw);
    a->SetDataAt(0, raw, sizeof raw);
    a->SetDataAt(1, bits.data(), int(bits.size()));
    // Switches the archive to loading, so that the next Serialize reads entries 0 and 1 instead of
    // writing them.
    a->SetStoring(0);
    return a;
}

TEST(xDibArchive, BothStoredFormsRoundTrip) {
    xDib dib;
    dib.Create(2, 2, 24, kPixels);
    std::unique_ptr<xArchive> a(xArchive::Open(nullptr));
    a->SetStoring(1);
    dib.Serialize(a.get());
    a->SetStoring(0);
    xDib keyed;
    keyed.Serialize(a.get());
    EXPECT_EQ(keyed.Header().biWidth, 2);
    ASSERT_NE(keyed.Bits(), nullptr);
    EXPECT_EQ(Bytes(keyed.Bits(), keyed.Bits() + 16), Bytes(std::begin(kPixels), std::end(kPixels)));

    // With no length in the stream, the loader has to work out the size of the bits from the
    // header: 40 + 16 = 56 bytes in all.
    Bytes stream = StoreBytes([&](CArchive& ar) { dib.Serialize(ar); });
    EXPECT_EQ(stream.size(), 56u); // header then bits, no length
    xDib loaded;
    LoadBytes(stream, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(Bytes(loaded.Bits(), loaded.Bits() + 16), Bytes(std::begin(kPixels), std::end(kPixels)));

    xDib copy;
    copy.CopyFrom(&dib);
    EXPECT_EQ(copy.Header().biSizeImage, 16u);
}

TEST(xDibArchive, ABitsEntryThatDoesNotMatchTheHeaderLoadsAnEmptyPicture) {
    BITMAPINFOHEADER good = {40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    // The size is judged from the dimensions, not from what is stored. In "stored size lies" the
    // header and the entry agree on 4 bytes, yet 2 x 2 at 24 bits needs 16; in "width grown" 200
    // pixels need 600 bytes a row, 1200 in all, against 16 held.
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        size_t bits;
    } cases[] = {
        {"bits entry short", good, 12},
        {"bits entry long", good, 20},
        {"stored size lies", {40, 2, 2, 1, 24, BI_RGB, 4, 0, 0, 0, 0}, 4},
        {"width grown", {40, 200, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0}, 16},
        {"negative height", {40, 2, -2, 1, 24, BI_RGB, 16, 0, 0, 0, 0}, 16},
        {"bit count", {40, 2, 2, 1, 23, BI_RGB, 16, 0, 0, 0, 0}, 16},
        {"header size", {64, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0}, 16},
    };
    for (const Case& c : cases) {
        xDib dib;
        // The target starts with a picture, so the empty result below proves that the failed load
        // cleared it.
        dib.Create(1, 1, 32, nullptr);
        // The temporary archive lives until the end of this statement, so the raw pointer stays
        // valid throughout Serialize.
        dib.Serialize(KeyedForm(c.header, Bytes(c.bits, 0x55)).get());
        EXPECT_EQ(dib.Header().biWidth, 0) << c.what;
        EXPECT_EQ(dib.Header().biSizeImage, 0u) << c.what;
        EXPECT_EQ(dib.Bits(), nullptr) << c.what;
        dib.Draw(nullptr, 0, 0, 10, 10, kDibFitCentred, nullptr); // an empty picture is still usable
    }
    // The unchanged header with a matching entry does load, so the rejections above come from the
    // altered values.
    xDib dib;
    dib.Serialize(KeyedForm(good, Bytes(16, 0x55)).get());
    EXPECT_EQ(dib.Header().biSizeImage, 16u);
    EXPECT_EQ(dib.Bits()[15], 0x55);
}

TEST(xDibArchive, ABadStreamFailsAndLeavesThePicture) {
    xDib dib;
    dib.Create(2, 2, 24, kPixels);
    Bytes stream = StoreBytes([&](CArchive& ar) { dib.Serialize(ar); });
    Bytes truncated(stream.begin(), stream.end() - 1);
    Bytes hugeWidth = stream;
    // Bytes 4 to 7 hold the width, low byte first, so 2 becomes 0x7F000002, far more than the
    // stream has bits for.
    hugeWidth[7] = 0x7F;
    // The truncated stream lacks just its last padding byte; the 20-byte one ends inside the
    // 40-byte header.
    for (const Bytes& bad : {truncated, hugeWidth, Bytes(stream.begin(), stream.begin() + 20)}) {
        xDib target;
        target.Create(1, 1, 32, nullptr);
        EXPECT_TRUE(LoadFails(bad, [&](CArchive& ar) { target.Serialize(ar); }));
        EXPECT_EQ(target.Header().biWidth, 1);
        EXPECT_NE(target.Bits(), nullptr);
    }
}

TEST(xDibDraw, PlacementInTheBoxPerMode) {
    xDib dib;
    dib.Create(400, 300, 24, nullptr);
    // The 400 x 300 picture is halved to 200 x 150 to fit the 200 x 200 box. Centring leaves (200
    // - 150) / 2 = 25 above it, so top is 10 + 25 = 35 and bottom 185. For kDibFitTopLeft the last
    // two numbers are width and height, not right and bottom.
    struct Case {
        int mode;
        Box out;
    } cases[] = {
        {kDibFitCentred, {10, 35, 210, 185}},
        {kDibFitOnBlack, {10, 35, 210, 185}},
        {kDibFitTopLeft, {10, 10, 200, 150}}, // position and size
        {kDibStretch, {10, 10, 210, 210}},
    };
    for (const Case& c : cases) {
        RECT out = {};
        EXPECT_TRUE(dib.Draw(nullptr, 10, 10, 200, 200, c.mode, &out)) << c.mode;
        EXPECT_EQ(B(out), c.out) << c.mode;
    }
    RECT out;
    // A null DC with a rectangle asks for the placement alone. Height 100 gives width 400 * 100 /
    // 300 = 133, left (300 - 133) / 2 = 83 and right 83 + 133 = 216.
    EXPECT_TRUE(dib.Draw(nullptr, 0, 0, 300, 100, kDibFitCentred, &out)); // a wide box: full height, centred
    EXPECT_EQ(B(out), (Box{83, 0, 216, 100}));
    // With neither a DC nor a rectangle to fill in, Draw answers false.
    EXPECT_FALSE(dib.Draw(nullptr, 0, 0, 300, 100, kDibFitCentred, nullptr));
}

TEST(xDibDraw, PixelsLandInTheFittedRectangleOnBlack) {
    Bytes red(4 * 4 * 2);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i + 2] = 0xFF; // blue, green, red, unused
    xDib dib;
    dib.Create(4, 2, 32, red.data());
    TestCanvas canvas(20, 20, RGB(255, 255, 255));
    EXPECT_TRUE(dib.Draw(canvas.dc, 0, 0, 20, 20, kDibFitOnBlack, nullptr));
    // The 4 x 2 picture grows to 20 x 10 in the box, which leaves bars of 5 rows above and below.
    EXPECT_EQ(canvas.CountNot(RGB(255, 0, 0), RECT{0, 5, 20, 15}), 0);
    EXPECT_EQ(canvas.CountNot(RGB(0, 0, 0), RECT{0, 0, 20, 5}), 0);
    EXPECT_EQ(canvas.CountNot(RGB(0, 0, 0), RECT{0, 15, 20, 20}), 0);
    canvas.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(dib.Draw(canvas.dc, 0, 0, 20, 20, kDibFitCentred, nullptr));
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255)); // no black fill without mode 0
}

TEST(xDibResize, FittedOrStretchedIntoANewOrThisPicture) {
    Bytes green(4 * 4 * 2);
    for (size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = 0xFF;
    xDib dib;
    dib.Create(4, 2, 32, green.data());
    iDib* made = nullptr;
    // With an output pointer the result is a new picture, which the caller has to end with Delete.
    // Fitting 4 x 2 into 10 x 10 gives 10 x 5.
    EXPECT_TRUE(dib.Resize(10, 10, kDibFitCentred, &made));
    ASSERT_NE(made, nullptr);
    auto* resized = static_cast<xDib*>(made);
    EXPECT_EQ(resized->Header().biWidth, 10);
    EXPECT_EQ(resized->Header().biHeight, 5);
    // Pixel 12 is the third one in the second stored row; offset 1 is its green byte and offset 2
    // its red.
    EXPECT_EQ(resized->Bits()[4 * 12 + 1], 0xFF); // still green
    EXPECT_EQ(resized->Bits()[4 * 12 + 2], 0x00);
    EXPECT_EQ(dib.Header().biWidth, 4); // the original is untouched
    made->Delete();

    // A null output pointer makes Resize replace this picture's own contents; 6 * 6 * 4 gives the
    // 144 bytes below.
    EXPECT_TRUE(dib.Resize(6, 6, kDibStretch, nullptr));
    EXPECT_EQ(dib.Header().biWidth, 6);
    EXPECT_EQ(dib.Header().biHeight, 6);
    EXPECT_EQ(dib.Header().biSizeImage, 144u);
    EXPECT_EQ(dib.Bits()[4 * 20 + 1], 0xFF);
}

TEST(xBmpDC, GradientRingsFromTheOuterColourInward) {
    HDC screen = GetDC(nullptr);
    xBmpDC buffer;
    ASSERT_TRUE(buffer.Create(10, 6, screen));
    ReleaseDC(nullptr, screen);
    RECT r = {0, 0, 10, 6};
    // Each of the three rings moves a third of the way: red by 85, green by 10, blue by -66.7.
    // Blue therefore runs 200, 133, 66 with the fraction cut off, and the innermost ring stops
    // short of the second colour.
    EXPECT_TRUE(buffer.FillGradient(RGB(0, 0, 200), RGB(255, 30, 0), &r, 0)); // steps: half of 6
    struct Probe {
        int x, y;
        COLORREF c;
    } probes[] = {{0, 0, RGB(0, 0, 200)},   {9, 5, RGB(0, 0, 200)},   {1, 1, RGB(85, 10, 133)},
                  {8, 4, RGB(85, 10, 133)}, {2, 2, RGB(170, 20, 66)}, {7, 3, RGB(170, 20, 66)}};
    for (const Probe& p : probes)
        EXPECT_EQ(GetPixel(buffer, p.x, p.y), p.c) << p.x << "," << p.y;

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ before = buffer.SelectObject(brush);
    // This puts the brush out of the DC but leaves a stock object in, so Release still has the
    // original to restore.
    buffer.SelectObject(GetStockObject(WHITE_BRUSH));
    buffer.Release(); // selects the first replaced object back before the DC goes
    EXPECT_EQ(buffer.GetDC(), nullptr);
    EXPECT_NE(before, nullptr);
    EXPECT_TRUE(DeleteObject(brush)); // no longer selected anywhere
}

} // namespace

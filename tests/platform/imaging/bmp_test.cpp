// BMP files as outside input: real pictures of every depth decode exactly; every damaged or hostile
// file is refused with a reason and never read past its end (each case is decoded from a heap block
// of exactly its size, so the sanitizer sees any over-read).
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/CxImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace tlx::imaging;

namespace {

void Put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = (BYTE)(x >> (8 * i));
}
void Put16(std::vector<BYTE>& v, size_t at, uint32_t x) {
    v[at] = (BYTE)x;
    v[at + 1] = (BYTE)(x >> 8);
}

// A bottom-up 8-bit file with `colours` palette entries and the given pixel rows (top-down).
std::vector<BYTE> Indexed8(int w, int h, const std::vector<DWORD>& palette, const std::vector<BYTE>& topDown) {
    const size_t stride = ((size_t)w + 3) & ~(size_t)3, off = 54 + palette.size() * 4;
    std::vector<BYTE> f(off + stride * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, (uint32_t)f.size());
    Put32(f, 10, (uint32_t)off);
    Put32(f, 14, 40);
    Put32(f, 18, (uint32_t)w);
    Put32(f, 22, (uint32_t)h);
    Put16(f, 26, 1);
    Put16(f, 28, 8);
    Put32(f, 46, (uint32_t)palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(f, 54 + 4 * i, palette[i]);
    for (int y = 0; y < h; ++y)
        std::memcpy(&f[off + stride * (h - 1 - y)], &topDown[(size_t)y * w], w);
    return f;
}

// An 8-bit run-length file of `w` x `h` with a two-entry palette and the given run data.
std::vector<BYTE> Rle8(int w, int h, const std::vector<BYTE>& runs) {
    std::vector<BYTE> f = Indexed8(w, h, {0x000000, 0xFFFFFF}, std::vector<BYTE>((size_t)w * h, 0));
    f.resize(54 + 8);
    f.insert(f.end(), runs.begin(), runs.end());
    Put32(f, 30, 1);
    Put32(f, 2, (uint32_t)f.size());
    return f;
}

bool DecodeExact(const std::vector<BYTE>& file, BmpPixels& out, std::string& why) {
    std::unique_ptr<BYTE[]> block(new BYTE[file.size() ? file.size() : 1]);
    if (!file.empty())
        std::memcpy(block.get(), file.data(), file.size());
    return DecodeBmp(block.get(), file.size(), out, why);
}

} // namespace

TEST(Bmp, RealPicturesOfEveryDepthDecodeExactly) {
    // 24 bits through the kit's own encoder, with a width whose rows need padding.
    std::vector<DWORD> px = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    BmpPixels p;
    std::string why;
    ASSERT_TRUE(DecodeExact(EncodeBmp24(3, 2, px.data()), p, why)) << why;
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.bgrx, px);

    // 8-bit grey, top row first after decoding.
    std::vector<BYTE> levels = {0, 36, 225, 255, 7, 160};
    ASSERT_TRUE(DecodeExact(EncodeBmp8Grey(2, 3, levels.data()), p, why)) << why;
    EXPECT_TRUE(p.greyPalette);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(p.bgrx[i], levels[i] * 0x010101u) << i;

    // Run-length data with a delta and an absolute run.
    std::vector<BYTE> runs = {3, 1, 0, 0, 0, 2, 1, 0, 0, 3, 1, 0, 1, 0, 0, 1};
    ASSERT_TRUE(DecodeExact(Rle8(4, 3, runs), p, why)) << why;
    const std::vector<DWORD> expect = {0,        0,        0,        0,        // row 2: nothing written
                                       0,        0xFFFFFF, 0,        0xFFFFFF, // row 1: delta, then 1 0 1
                                       0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0};       // row 0: run of 3
    EXPECT_EQ(p.bgrx, expect);
}

TEST(Bmp, HostileFilesAreRefusedWithAReason) {
    const std::vector<BYTE> good = Indexed8(4, 2, {0, 0x808080}, {0, 1, 1, 0, 1, 0, 0, 1});
    using Damage = std::function<void(std::vector<BYTE>&)>;
    const struct {
        const char* name;
        std::vector<BYTE> base;
        Damage damage;
    } cases[] = {
        {"empty", good, [](auto& f) { f.clear(); }},
        {"wrong magic", good, [](auto& f) { f[0] = 'X'; }},
        {"header size 0", good, [](auto& f) { Put32(f, 14, 0); }},
        {"header size huge", good, [](auto& f) { Put32(f, 14, 0x7FFFFFF0); }},
        {"zero width", good, [](auto& f) { Put32(f, 18, 0); }},
        {"negative width", good, [](auto& f) { Put32(f, 18, (uint32_t)-4); }},
        {"huge width", good, [](auto& f) { Put32(f, 18, 1u << 30); }},
        {"huge height", good, [](auto& f) { Put32(f, 22, 0x80000000u); }},
        {"too many pixels", good, [](auto& f) { Put32(f, 18, 16384), Put32(f, 22, 16384); }},
        {"two planes", good, [](auto& f) { Put16(f, 26, 2); }},
        {"32 bits", good, [](auto& f) { Put16(f, 28, 32); }},
        {"palette count above depth", good, [](auto& f) { Put32(f, 46, 257); }},
        {"palette beyond pixel offset", good, [](auto& f) { Put32(f, 46, 200); }},
        {"pixel offset beyond file", good, [](auto& f) { Put32(f, 10, 1u << 20); }},
        {"pixel offset inside header", good, [](auto& f) { Put32(f, 10, 20); }},
        {"pixels truncated", good, [](auto& f) { f.pop_back(); }},
        {"index beyond palette", good, [](auto& f) { f.back() = 5; }},
        {"RLE8 on 24 bits", good, [](auto& f) { Put32(f, 30, 1), Put16(f, 28, 24); }},
        {"RLE top-down", Rle8(4, 3, {0, 1}), [](auto& f) { Put32(f, 22, (uint32_t)-3); }},
        {"RLE run past row", Rle8(4, 3, {5, 1, 0, 1}), [](auto&) {}},
        {"RLE past last row", Rle8(4, 1, {0, 0, 4, 1, 0, 1}), [](auto&) {}},
        {"RLE delta out", Rle8(4, 3, {0, 2, 9, 0, 0, 1}), [](auto&) {}},
        {"RLE absolute cut", Rle8(4, 3, {0, 4, 1, 1}), [](auto&) {}},
        {"RLE no end", Rle8(4, 3, {2, 1}), [](auto&) {}},
        {"RLE bad index", Rle8(4, 3, {2, 9, 0, 1}), [](auto&) {}},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> f = c.base;
        c.damage(f);
        BmpPixels p;
        p.width = 77;
        std::string why;
        EXPECT_FALSE(DecodeExact(f, p, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(p.width, 77) << c.name << ": the output changed";
        // Every prefix of the damaged file is refused too, without reading past it.
        for (size_t n = 0; n + 1 < f.size() && n < 80; ++n) {
            std::vector<BYTE> prefix(f.begin(), f.begin() + n);
            EXPECT_FALSE(DecodeExact(prefix, p, why)) << c.name << " prefix " << n;
        }
    }
}

// The check without decoding says Decodable only where decoding succeeds, and refuses what decoding
// refuses, before any pixel is read.
TEST(Bmp, TheCheckAgreesWithTheDecoding) {
    const std::vector<DWORD> pixels(5 * 3, 0x123456);
    const std::vector<BYTE> good = EncodeBmp24(5, 3, pixels.data());
    using Damage = std::function<void(std::vector<BYTE>&)>;
    const struct {
        const char* name;
        std::vector<BYTE> base;
        Damage damage;
        BmpCheck expected;
    } cases[] = {
        {"24 bits", good, [](auto&) {}, BmpCheck::Decodable},
        {"pixels truncated", good, [](auto& f) { f.pop_back(); }, BmpCheck::Refused},
        {"too many pixels", good, [](auto& f) { Put32(f, 18, 16384), Put32(f, 22, 16384); }, BmpCheck::Refused},
        {"not a BMP file", good, [](auto& f) { f[0] = 'X'; }, BmpCheck::Refused},
        {"RLE on 24 bits", good, [](auto& f) { Put32(f, 30, 1); }, BmpCheck::Refused},
        {"8 bits", Indexed8(4, 2, {0, 0x808080}, {0, 1, 1, 0, 1, 0, 0, 1}), [](auto&) {}, BmpCheck::Other},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> f = c.base;
        c.damage(f);
        BmpInfo info;
        std::string why, decodeWhy;
        EXPECT_EQ(CheckBmp(f.data(), f.size(), info, why), c.expected) << c.name;
        BmpPixels p;
        const bool decoded = DecodeBmp(f.data(), f.size(), p, decodeWhy);
        if (c.expected == BmpCheck::Decodable) {
            EXPECT_TRUE(decoded) << c.name;
            EXPECT_EQ(info.width, 5);
            EXPECT_EQ(info.height, 3);
            EXPECT_TRUE(why.empty()) << c.name;
        } else if (c.expected == BmpCheck::Refused) {
            EXPECT_FALSE(decoded) << c.name;
            EXPECT_EQ(why, decodeWhy) << c.name;
        }
    }
}

TEST(Bmp, RefusedPictureLeavesTheImageEmpty) {
    CxImage img;
    std::vector<BYTE> levels(4, 9);
    const std::vector<BYTE> file = EncodeBmp8Grey(2, 2, levels.data());
    // Refused by its header, and refused only once its pixels are being decoded into the picture.
    std::vector<BYTE> badIndex = Indexed8(4, 2, {0, 0x808080}, {0, 1, 1, 0, 1, 0, 0, 1});
    badIndex.back() = 5;
    for (const std::vector<BYTE>& bad : {std::vector<BYTE>{'B', 'M'}, badIndex}) {
        ASSERT_TRUE(img.Decode(file.data(), file.size()));
        EXPECT_TRUE(img.IsGrayScale());
        EXPECT_FALSE(img.Decode(bad.data(), bad.size()));
        EXPECT_FALSE(img.IsValid());
        EXPECT_EQ(img.GetWidth(), 0);
        EXPECT_FALSE(img.IsGrayScale());
        EXPECT_FALSE(img.GetLastError().empty());
    }
}

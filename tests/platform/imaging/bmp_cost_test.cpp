// Hostile pictures cost what their bytes are worth: a few-KB file that claims a huge run-length
// picture is refused before its pixels are allocated, and what the decoder allocates is counted.
#include "platform/imaging/BmpCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Bytes allocated through operator new on this thread while counting.
thread_local bool t_counting = false;
thread_local size_t t_allocated = 0;

void* Allocate(size_t size) {
    if (t_counting)
        t_allocated += size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

void Put(std::vector<BYTE>& v, size_t at, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + i] = (BYTE)(x >> (8 * i));
}

// A run-length file (compression 1: 8 bits, 2: 4 bits) of w x h with a two-entry palette and `runs`.
std::vector<BYTE> RleFile(int compression, int w, int h, const std::vector<BYTE>& runs) {
    std::vector<BYTE> f(54 + 8, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put(f, 10, 54 + 8, 4);
    Put(f, 14, 40, 4);
    Put(f, 18, (uint32_t)w, 4);
    Put(f, 22, (uint32_t)h, 4);
    Put(f, 26, 1, 2);
    Put(f, 28, compression == 1 ? 8 : 4, 2);
    Put(f, 30, (uint32_t)compression, 4);
    Put(f, 46, 2, 4);
    Put(f, 58, 0xFFFFFF, 4);
    f.insert(f.end(), runs.begin(), runs.end());
    Put(f, 2, (uint32_t)f.size(), 4);
    return f;
}

// `rows` rows of 255-pixel runs ending in end-of-line, then end of picture: about 1 KB for 4 rows.
std::vector<BYTE> Runs(int rows, int runsPerRow) {
    std::vector<BYTE> r;
    for (int y = 0; y < rows; ++y) {
        for (int k = 0; k < runsPerRow; ++k)
            r.insert(r.end(), {255, 1});
        r.insert(r.end(), {0, 0});
    }
    r.insert(r.end(), {0, 1});
    return r;
}

} // namespace

TEST(BmpCost, HostilePicturesAreDecodedWithinTenMegabytes) {
    const struct {
        const char* name;
        std::vector<BYTE> file;
    } cases[] = {
        {"RLE8 16384x4096, end of picture only", RleFile(1, 16384, 4096, {0, 1})},
        {"RLE4 16384x4096, end of picture only", RleFile(2, 16384, 4096, {0, 1})},
        {"RLE8 8192x8192, a jump to the end", RleFile(1, 8192, 8192, {0, 2, 255, 255, 0, 1})},
        {"RLE8 16384x4096, 1 KB of real runs", RleFile(1, 16384, 4096, Runs(4, 64))},
        {"RLE8 4096x4096, end of line on every row", RleFile(1, 4096, 4096, std::vector<BYTE>(2 * 4096, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), 10000u);
        tlx::imaging::BmpPixels pixels;
        std::string why;
        t_allocated = 0;
        t_counting = true;
        const bool decoded = tlx::imaging::DecodeBmp(c.file.data(), c.file.size(), pixels, why);
        t_counting = false;
        EXPECT_LT(t_allocated, 10u << 20);
        EXPECT_FALSE(decoded);
        EXPECT_FALSE(why.empty());
    }

    // A picture whose runs do describe it is still read: 600 x 400, rows of white, black, white.
    std::vector<BYTE> runs;
    for (int y = 0; y < 400; ++y)
        runs.insert(runs.end(), {200, 1, 200, 0, 200, 1, 0, 0});
    runs.insert(runs.end(), {0, 1});
    const std::vector<BYTE> file = RleFile(1, 600, 400, runs);
    tlx::imaging::BmpPixels pixels;
    std::string why;
    ASSERT_TRUE(tlx::imaging::DecodeBmp(file.data(), file.size(), pixels, why)) << why;
    EXPECT_EQ(pixels.bgrx[300], 0u);
    EXPECT_EQ(pixels.bgrx[600 * 400 - 1], 0xFFFFFFu);

    // A caller's own bound refuses what the format allows.
    EXPECT_FALSE(tlx::imaging::DecodeBmp(file.data(), file.size(), pixels, why, 600 * 400 - 1));
    EXPECT_EQ(why, "picture of 600 x 400 pixels is larger than allowed here (239999 pixels)");
}

// Fields written in a fixed byte order: the bytes each writer lays down, whatever this machine's own
// order, and that the readers give the values back.
#include "platform/win32/ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tlx::bytes;

TEST(ByteOrder, WritersLayDownTheirWidthInTheirOrderAndReadersReadItBack) {
    uint8_t b[8];
    const auto bytes = [&](size_t n) { return std::vector<uint8_t>(b, b + n); };

    PutLe16(b, 0xABCD1234); // only the low 16 bits
    EXPECT_EQ(bytes(2), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(Le16(b), 0x1234);
    PutBe16(b, 0x1234);
    EXPECT_EQ(bytes(2), (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(Be16(b), 0x1234);
    PutLe32(b, 0x01020304);
    EXPECT_EQ(bytes(4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(Le32(b), 0x01020304u);
    PutBe32(b, 0x01020304);
    EXPECT_EQ(bytes(4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Be32(b), 0x01020304u);
    PutLe64(b, 0x0102030405060708ull);
    EXPECT_EQ(bytes(8), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Le64(b), 0x0102030405060708ull);
    PutBe64(b, 0x0102030405060708ull);
    EXPECT_EQ(bytes(8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Be64(b), 0x0102030405060708ull);

    std::vector<uint8_t> out{0xEE};
    AppendLe16(out, 0xBEEF);
    AppendLe32(out, 0xFFFFFFFF);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xEE, 0xEF, 0xBE, 0xFF, 0xFF, 0xFF, 0xFF}));
}

/*
 * Writes small files into the test process's scratch folder and reads them back through the
 * stream, checking its counts, positions and end state for an open, a closed and a never-opened
 * file.
 */
#include "mpeg/IFileStream.h"
#include "tests/mpeg/MediaFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path tempFile(const char* name) {
    return mpegtest::scratchFolder() / name;
}

TEST(IFileStream, ReadsSeeksAndReportsTheEnd) {
    const auto path = tempFile("tlx_ifilestream_");
    std::ofstream(path, std::ios::binary) << "0123456789";
    mpdx::IFileStream s(path.c_str());
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(s.size(), 10);
    char buf[16] = {};
    EXPECT_EQ(s.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(s.tell(), 4);
    EXPECT_FALSE(s.atEnd());
    // A seek returns 0 on success and 1 on failure. From 8, two of the ten bytes remain, so asking
    // for 16 returns 2.
    EXPECT_EQ(s.seek(8), 0);
    EXPECT_EQ(s.read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.read(buf, 16), 0);
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.close()); // nothing left to close
    EXPECT_TRUE(s.atEnd());
    std::filesystem::remove(path);
}

TEST(IFileStream, MissingFileIsAClosedEmptyStream) {
    mpdx::IFileStream s(tempFile("tlx_ifilestream_missing_").c_str());
    char buf[4];
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.read(buf, 4), 0);
    EXPECT_EQ(s.seek(0), 1);
    EXPECT_EQ(s.tell(), -1);
    EXPECT_EQ(s.size(), 0);
    EXPECT_TRUE(s.close());
}

// Positions past 4 GiB (a sparse file costs no disk space).
TEST(IFileStream, PositionsPastFourGibibytes) {
    const auto path = tempFile("tlx_ifilestream_big_");
    // 5 GiB needs more than 32 bits: an offset cut to 32 bits would land 3 bytes before 1 GiB and
    // read eight zeros instead of "end".
    const int64_t size = 5LL << 30;
    {
        std::ofstream(path, std::ios::binary).put('\0');
        std::filesystem::resize_file(path, size);
        // Opening with both in and out keeps the resized file; out alone would truncate it to
        // nothing.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(size - 3);
        f << "end";
    }
    mpdx::IFileStream s(path.c_str());
    EXPECT_EQ(s.size(), size);
    EXPECT_EQ(s.seek(size - 3), 0);
    EXPECT_EQ(s.tell(), size - 3);
    char buf[8];
    EXPECT_EQ(s.read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "end");
    EXPECT_TRUE(s.atEnd());
    s.close();
    std::filesystem::remove(path);
}

} // namespace

// The engine's file: sequential and positioned transfers, 64-bit positions, open modes and sharing.
#include "mpeg/File.h"
#include "tests/mpeg/MediaFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using mpdx::File;
using mpdx::FileMode;
using mpdx::FileShare;
using mpegtest::Bytes;

// Only builds the path; nothing is created. Each test uses a name of its own, so tests do not meet
// in one file.
std::filesystem::path tempFile(const char* name) {
    return mpegtest::scratchFolder() / name;
}

TEST(File, ReadsSeeksAndReportsTheEnd) {
    const auto path = tempFile("tlx_file_read");
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before File opens it.
    std::ofstream(path, std::ios::binary) << "0123456789";
    File s(path.c_str(), FileMode::Read, FileShare::Read);
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(s.size(), 10);
    char buf[16] = {};
    EXPECT_EQ(s.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(s.position(), 4);
    EXPECT_FALSE(s.atEnd());
    EXPECT_EQ(s.readAt(1, buf, 3), 3); // positioned: the position stays
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(s.position(), 4);
    EXPECT_TRUE(s.seek(8));
    // Only two bytes lie behind position 8, so a request for 16 gives a short count, and the next
    // read gives 0.
    EXPECT_EQ(s.read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.read(buf, 16), 0);
    EXPECT_EQ(s.readAt(20, buf, 4), 0);
    EXPECT_EQ(s.write("x", 1), 0); // opened for reading
    EXPECT_FALSE(s.seek(-1));
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.close()); // nothing left to close
    // A closed file counts as being at its end, so a read loop on it stops.
    EXPECT_TRUE(s.atEnd());
    std::filesystem::remove(path);
}

TEST(File, MissingFileIsAClosedEmptyFile) {
    File s;
    EXPECT_FALSE(s.open(tempFile("tlx_file_missing").c_str(), FileMode::Read, FileShare::Read));
    EXPECT_NE(s.error(), 0u);
    char buf[4];
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.read(buf, 4), 0);
    EXPECT_FALSE(s.seek(0));
    EXPECT_EQ(s.size(), 0);
    EXPECT_TRUE(s.close());

    // Create makes the file but not the folders above it, so this open fails. Writing and flushing
    // then report failure, whereas close() on a file that is not open succeeds.
    File out((tempFile("no") / "such" / "folder").c_str(), FileMode::Create, FileShare::ReadWrite);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.write(buf, 4), 0);
    EXPECT_FALSE(out.flush());
}

TEST(File, UpdateKeepsTheFileAndCreateReplacesIt) {
    const auto path = tempFile("tlx_file_update");
    mpegtest::writeFile(path, Bytes(3 * 2048, 0x11));
    File file;
    ASSERT_TRUE(file.open(path.c_str(), FileMode::Update, FileShare::ReadWrite));
    EXPECT_EQ(file.size(), 3 * 2048);
    EXPECT_FALSE(file.atEnd());
    const Bytes sector(2048, 0x22);
    EXPECT_EQ(file.write(sector.data(), 2048), 2048);
    // Skips the second sector, which must keep its 0x11 bytes to show that Update neither empties
    // the file nor touches what is not written.
    EXPECT_TRUE(file.seek(2 * 2048));
    EXPECT_EQ(file.write(sector.data(), 2048), 2048);
    EXPECT_EQ(file.position(), 3 * 2048);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.writeAt(4 * 2048, sector.data(), 10), 10); // past the end: a gap of zeros
    // The positioned write has made the file longer, yet the position is still 6144, where the
    // last sequential write ended.
    EXPECT_EQ(file.position(), 3 * 2048);
    EXPECT_TRUE(file.flush());
    EXPECT_TRUE(file.close());
    // Starts with 0x22 everywhere, then corrects the two sectors that differ: the second keeps the
    // old 0x11 and the fourth is the gap of zeros. The last 10 bytes, from 8192 on, stay 0x22.
    Bytes expected(4 * 2048 + 10, 0x22);
    std::fill(expected.begin() + 2048, expected.begin() + 4096, 0x11);
    std::fill(expected.begin() + 3 * 2048, expected.begin() + 4 * 2048, 0x00);
    EXPECT_EQ(mpegtest::readFile(path), expected);

    ASSERT_TRUE(file.open(path.c_str(), FileMode::ReadWrite, FileShare::None));
    EXPECT_TRUE(file.resize(2048));
    EXPECT_EQ(file.size(), 2048);
    // Resizing cut the file to its first sector, which the earlier write had turned to 0x22, and
    // reading begins at position 0.
    Bytes head(4);
    EXPECT_EQ(file.read(head.data(), 4), 4);
    EXPECT_EQ(head, Bytes(4, 0x22));

    // The object is still open with FileShare::None at this point. Opening it again must succeed
    // all the same, and Create leaves the file empty.
    EXPECT_TRUE(file.open(path.c_str(), FileMode::Create, FileShare::ReadWrite));
    EXPECT_EQ(file.size(), 0);
    std::filesystem::remove(path);
}

// The share mode is the caller's choice: a file read with FileShare::Read keeps writers out.
TEST(File, SharingFollowsTheCallersMode) {
    const auto path = tempFile("tlx_file_share");
    mpegtest::writeFile(path, Bytes(16, 1));
    {
        // The block matters: its end closes these files, so their share modes do not reach into
        // the next case.
        File reader(path.c_str(), FileMode::Read, FileShare::Read);
        ASSERT_TRUE(reader.isOpen());
        File writer(path.c_str(), FileMode::Update, FileShare::ReadWrite);
        EXPECT_FALSE(writer.isOpen());
        // A second reader is let in, because FileShare::Read shuts out writers only.
        File second(path.c_str(), FileMode::Read, FileShare::ReadWrite);
        EXPECT_TRUE(second.isOpen());
    }
    {
        File reader(path.c_str(), FileMode::Read, FileShare::ReadWrite);
        // The same open as the one refused above; only the reader's share mode has changed.
        File writer(path.c_str(), FileMode::Update, FileShare::ReadWrite);
        EXPECT_TRUE(writer.isOpen());
    }
    std::filesystem::remove(path);
}

// Positions past 4 GiB (a sparse file costs no disk space).
TEST(File, PositionsPastFourGibibytes) {
    const auto path = tempFile("tlx_file_big");
    // The LL suffix is needed, since 5 << 30 does not fit a 32-bit int. The size is 5368709120;
    // cut to 32 bits it would become 1073741824, so a position that loses its upper half lands in
    // the wrong place.
    const int64_t size = 5LL << 30;
    {
        File f(path.c_str(), FileMode::Create, FileShare::ReadWrite);
        ASSERT_TRUE(f.resize(size));
        // Three bytes before the end, so that the write finishes exactly at the size and does not
        // lengthen the file.
        ASSERT_TRUE(f.seek(size - 3));
        EXPECT_EQ(f.write("end", 3), 3);
        EXPECT_EQ(f.position(), size);
    }
    // The writer was closed by the end of its block, so a share mode that keeps writers out can be
    // granted here.
    File s(path.c_str(), FileMode::Read, FileShare::Read);
    EXPECT_EQ(s.size(), size);
    EXPECT_TRUE(s.seek(size - 3));
    EXPECT_EQ(s.position(), size - 3);
    char buf[8];
    EXPECT_EQ(s.read(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "end");
    EXPECT_TRUE(s.atEnd());
    s.close();
    std::filesystem::remove(path);
}

} // namespace

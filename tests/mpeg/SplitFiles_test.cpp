// Byte streams spread over several files: the split writer and the joined reader.
#include "mpeg/File.h"
#include "mpeg/MultiFileReader.h"
#include "mpeg/SplitFileWriter.h"
#include "tests/mpeg/MediaFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

namespace {

namespace fs = std::filesystem;
using mpdx::MultiFileReader;
using mpdx::SplitFileWriter;
using mpegtest::Bytes;

// Byte i is (first + i) modulo 256, because the 8-bit counter wraps. With first = 100, index 155
// holds 255 and index 156 holds 0. Offsets a multiple of 256 apart therefore look alike.
Bytes counting(size_t n, uint8_t first = 0) {
    Bytes bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A fresh folder for the running test inside the process's scratch folder.
fs::path testFolder() {
    // GoogleTest returns null here when no test is running, so call this only from a test body or
    // a fixture's SetUp.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder = mpegtest::scratchFolder() / (std::string(info->test_suite_name()) + "." + info->name());
    // Clearing first matters because some tests assert that a part does not exist or rely on a gap
    // between parts, and a leftover file would change the outcome.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Builds paths only, numbered from 1; nothing is created on disk, so a caller can name parts that
// are absent.
std::vector<std::string> names(const fs::path& folder, int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(folder / ("VTS_01_" + std::to_string(i) + ".VOB"));
    return list;
}

TEST(SplitFileWriter, PartsFillToTheLimitAndTheLastNeverPassesIt) {
    const auto files = names(testFolder(), 3);
    const Bytes pack = counting(2048);
    {
        // Each part holds exactly four packs, so no write in this test straddles a boundary.
        SplitFileWriter writer(files, 4 * 2048);
        EXPECT_EQ(writer.capacity(), 12 * 2048);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(writer.write(pack.data(), 2048), 2048) << i;
        EXPECT_EQ(writer.write(pack.data(), 2048), 0); // all three parts are full
        EXPECT_EQ(writer.totalWritten(), 12 * 2048);
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(writer.write(pack.data(), 2048), 0);
    }
    // Sizes are checked after the writer has left its scope.
    for (const std::string& file : files)
        EXPECT_EQ(fs::file_size(file), 4u * 2048) << file;
}

TEST(SplitFileWriter, AWriteAcrossTheLimitIsSplit) {
    const auto files = names(testFolder(), 3);
    const Bytes data = counting(3000);
    {
        // The second write is split 2000 + 1000 bytes, the third brings the second part to 4000,
        // and the fourth finds room for only 1000.
        SplitFileWriter writer({files[0], files[1]}, 5000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 1000); // the second part is full at 5000
    }
    Bytes joined = mpegtest::readFile(files[0]);
    const Bytes second = mpegtest::readFile(files[1]);
    EXPECT_EQ(joined.size(), 5000u);
    EXPECT_EQ(second.size(), 5000u);
    joined.insert(joined.end(), second.begin(), second.end());
    // Each write starts again at data[0], hence the modulo. The short last write delivered a
    // prefix, so the pattern holds up to byte 9999.
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_EQ(joined[i], data[i % 3000]) << i;

    // One write larger than two parts fills each in turn.
    const Bytes big = counting(11000);
    {
        // The split is 4000 + 4000 + 3000, so the third part must begin with byte 8000 of the
        // source.
        SplitFileWriter writer(files, 4000);
        EXPECT_EQ(writer.write(big.data(), 11000), 11000);
    }
    EXPECT_EQ(fs::file_size(files[2]), 3000u);
    const Bytes third = mpegtest::readFile(files[2]);
    EXPECT_TRUE(std::equal(third.begin(), third.end(), big.begin() + 8000));
}

TEST(SplitFileWriter, WithoutALimitEverythingGoesToTheFirstFile) {
    const auto files = names(testFolder(), 2);
    const Bytes data = counting(4096);
    {
        // A limit of 0 means unlimited, reported as capacity -1, and the second file is never
        // created.
        SplitFileWriter writer(files, 0);
        EXPECT_EQ(writer.capacity(), -1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(writer.write(data.data(), 4096), 4096);
    }
    EXPECT_EQ(fs::file_size(files[0]), 5u * 4096);
    EXPECT_FALSE(fs::exists(files[1]));
}

// Part 2 is never written, though files() names it, so each test here reads across a gap. In
// joined offsets, part 1 covers 0 to 999 and part 3 covers 1000 to 1499.
class MultiFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testFolder();
        first = counting(1000, 0);
        second = counting(500, 100);
        mpegtest::writeFile(folder / "VTS_01_1.VOB", first);
        mpegtest::writeFile(folder / "VTS_01_3.VOB", second);
        joined = first;
        joined.insert(joined.end(), second.begin(), second.end());
    }
    std::vector<std::string> files() const { return names(folder, 3); }
    fs::path folder;
    Bytes first, second, joined;
};

TEST_F(MultiFileReaderTest, JoinsTheFilesAndSkipsMissingOnes) {
    MultiFileReader reader(files());
    EXPECT_EQ(reader.size(), 1500);
    Bytes buffer(1500);
    // Takes all 1000 bytes of the first part and 200 of the last; the next read gets the remaining
    // 300 and comes back short.
    EXPECT_EQ(reader.read(buffer.data(), 1200), 1200);
    EXPECT_EQ(reader.position(), 1200);
    EXPECT_EQ(reader.read(buffer.data() + 1200, 1200), 300);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.read(buffer.data(), 10), 0);
    EXPECT_EQ(buffer, joined);
}

TEST_F(MultiFileReaderTest, SeeksBackAndForthAcrossMembers) {
    MultiFileReader reader(files());
    Bytes buffer(300);
    // Offset 1000 is the first byte of the later part, not the end of the earlier one.
    ASSERT_TRUE(reader.seek(1000));
    ASSERT_EQ(reader.read(buffer.data(), 100), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, second.begin()));
    // Back into the first member after its stream was read to its end elsewhere.
    ASSERT_EQ(reader.read(buffer.data(), 10), 10);
    // This read crosses the seam, with 50 bytes from each side.
    ASSERT_TRUE(reader.seek(950));
    ASSERT_EQ(reader.read(buffer.data(), 100), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, joined.begin() + 950));
    ASSERT_TRUE(reader.seek(10));
    ASSERT_EQ(reader.read(buffer.data(), 5), 5);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 5, joined.begin() + 10));

    // A place outside the joined stream: reported, the position stays, nothing is delivered.
    EXPECT_FALSE(reader.seek(1500));
    EXPECT_EQ(reader.position(), 15);
    // The position still says 15, yet reads yield nothing until a seek succeeds. Offset 1500, the
    // size itself, already counts as outside.
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);
    ASSERT_TRUE(reader.seek(0));
    EXPECT_EQ(reader.read(buffer.data(), 100), 100);
}

TEST_F(MultiFileReaderTest, AMemberThatShrankEndsTheReadWithWhatWasRead) {
    MultiFileReader reader(files());
    // The reader must exist before this line, so that it has measured 1000 bytes.
    fs::resize_file(folder / "VTS_01_1.VOB", 600); // the file loses bytes after it was measured
    Bytes buffer(1500);
    EXPECT_EQ(reader.read(buffer.data(), 1500), 600);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 600, first.begin()));
    EXPECT_EQ(reader.read(buffer.data(), 1500), 0); // no endless retry
    // Offsets keep to the measured sizes: the later part still starts at 1000, although the first
    // now holds 600 bytes.
    ASSERT_TRUE(reader.seek(1000));
    EXPECT_EQ(reader.read(buffer.data(), 1500), 500);
}

TEST(MultiFileReader, PositionsPastFourGibibytes) {
    const fs::path folder = testFolder();
    const std::string big = folder / "VTS_01_2.VOB";
    mpegtest::writeFile(folder / "VTS_01_1.VOB", counting(1000));
    mpegtest::writeFile(big, {});
    fs::resize_file(big, 5ll << 30);    // sparse: no space is used
    // Cut to 32 bits, this offset would become 536870919, which lies in the hole and reads as
    // zeros. The marker runs from 1 to 64 and contains no zero, so such a wrap would show.
    const int64_t at = (9ll << 29) + 7; // 4.5 GiB and a bit
    const Bytes marker = counting(64, 1);
    {
        mpdx::File file(big.c_str(), mpdx::FileMode::Update, mpdx::FileShare::ReadWrite);
        ASSERT_TRUE(file.isOpen());
        // Opening for update must keep the existing length; a truncated file would fail here.
        EXPECT_EQ(file.size(), 5ll << 30);
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(marker.data(), 64), 64);
        EXPECT_EQ(file.position(), at + 64);
    }
    MultiFileReader reader({folder / "VTS_01_1.VOB", big});
    EXPECT_EQ(reader.size(), 1000 + (5ll << 30));
    // The small first part shifts every offset in the big file by 1000.
    ASSERT_TRUE(reader.seek(1000 + at));
    Bytes got(64);
    ASSERT_EQ(reader.read(got.data(), 64), 64);
    EXPECT_EQ(got, marker);
    EXPECT_EQ(reader.position(), 1000 + at + 64);
    fs::remove_all(folder);
}

} // namespace

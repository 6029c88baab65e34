// The engine's files: output file, split writer, joined reader, whole-file reads and dvdtrackinfo.
#include "DvdTestSupport.h"

#include "dvd/DvdFiles.h"
#include "dvd/IfoWriter.h"
#include "dvd/MultiFileReader.h"
#include "dvd/OutputFile.h"
#include "dvd/SplitFileWriter.h"
#include "dvd/TitleInfo.h"
#include "platform/win32/DrivePaths.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace dvdtest;

namespace {

std::vector<uint8_t> counting(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<std::string> names(const ScratchFolder& folder, int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(folder / ("VTS_01_" + std::to_string(i) + ".VOB"));
    return list;
}

TEST(OutputFileTest, OpenWithoutCreateKeepsTheFile) {
    ScratchFolder folder;
    std::string path = folder / "image.iso";
    writeBytes(path, std::vector<uint8_t>(3 * 2048, 0x11));
    OutputFile file;
    ASSERT_TRUE(file.open(path.c_str(), false).isOpen());
    EXPECT_EQ(file.size(), 3 * 2048);
    EXPECT_FALSE(file.atEnd());
    std::vector<uint8_t> sector(2048, 0x22);
    EXPECT_EQ(file.write(sector.data(), 2048), 2048);
    EXPECT_EQ(file.seek(2 * 2048), 0);
    EXPECT_EQ(file.write(sector.data(), 2048), 2048);
    EXPECT_EQ(file.position(), 3 * 2048);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.close(), 1);
    EXPECT_EQ(file.close(), 1);
    std::vector<uint8_t> expected(3 * 2048, 0x22);
    std::fill(expected.begin() + 2048, expected.begin() + 4096, 0x11);
    EXPECT_EQ(readBytes(path), expected);

    EXPECT_EQ(file.open(path.c_str(), true).size(), 0); // create replaces
    OutputFile missing;
    missing.open((folder / "no/such/folder/file").c_str(), true);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.write(sector.data(), 2048), 0);
    EXPECT_EQ(missing.seek(0), 1);
    EXPECT_EQ(missing.size(), 0);
}

TEST(SplitFileWriterTest, PartsFillToTheLimitAndTheLastNeverPassesIt) {
    ScratchFolder folder;
    std::vector<std::string> files = names(folder, 3);
    std::vector<uint8_t> pack = counting(2048);
    {
        SplitFileWriter writer(files, 4 * 2048);
        EXPECT_EQ(writer.capacity(), 12 * 2048);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(writer.write(pack.data(), 2048), 2048) << i;
        EXPECT_EQ(writer.write(pack.data(), 2048), 0); // all three parts are full
        EXPECT_EQ(writer.totalWritten(), 12 * 2048);
        writer.close();
        EXPECT_EQ(writer.write(pack.data(), 2048), 0);
    }
    for (const std::string& file : files)
        EXPECT_EQ(fs::file_size(file), 4u * 2048) << file;
}

TEST(SplitFileWriterTest, AWriteAcrossTheLimitIsSplit) {
    ScratchFolder folder;
    std::vector<std::string> files = names(folder, 2);
    std::vector<uint8_t> data = counting(3000);
    {
        SplitFileWriter writer(files, 5000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 3000);
        EXPECT_EQ(writer.write(data.data(), 3000), 1000); // the second part is full at 5000
    }
    std::vector<uint8_t> joined = readBytes(files[0]);
    std::vector<uint8_t> second = readBytes(files[1]);
    EXPECT_EQ(joined.size(), 5000u);
    EXPECT_EQ(second.size(), 5000u);
    joined.insert(joined.end(), second.begin(), second.end());
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_EQ(joined[i], data[i % 3000]) << i;
}

TEST(SplitFileWriterTest, WithoutALimitEverythingGoesToTheFirstFile) {
    ScratchFolder folder;
    std::vector<std::string> files = names(folder, 2);
    std::vector<uint8_t> data = counting(4096);
    {
        SplitFileWriter writer(files, 0);
        EXPECT_EQ(writer.capacity(), -1);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(writer.write(data.data(), 4096), 4096);
    }
    EXPECT_EQ(fs::file_size(files[0]), 5u * 4096);
    EXPECT_FALSE(fs::exists(files[1]));
}

class MultiFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = counting(1000, 0);
        second = counting(500, 100);
        writeBytes(folder / "VTS_01_1.VOB", first);
        writeBytes(folder / "VTS_01_3.VOB", second);
        joined = first;
        joined.insert(joined.end(), second.begin(), second.end());
    }
    std::vector<std::string> files() const {
        return {folder / "VTS_01_1.VOB", folder / "VTS_01_2.VOB", folder / "VTS_01_3.VOB"};
    }
    ScratchFolder folder;
    std::vector<uint8_t> first, second, joined;
};

TEST_F(MultiFileReaderTest, JoinsTheFilesAndSkipsMissingOnes) {
    MultiFileReader reader(files());
    EXPECT_EQ(reader.size(), 1500);
    std::vector<uint8_t> buffer(1500);
    EXPECT_EQ(reader.read(buffer.data(), 1200), 1200);
    EXPECT_EQ(reader.position(), 1200);
    EXPECT_EQ(reader.read(buffer.data() + 1200, 1200), 300);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.read(buffer.data(), 10), 0);
    EXPECT_EQ(buffer, joined);
}

TEST_F(MultiFileReaderTest, SeeksBackAndForthAcrossMembers) {
    MultiFileReader reader(files());
    std::vector<uint8_t> buffer(300);
    ASSERT_EQ(reader.seek(1000), 0);
    ASSERT_EQ(reader.read(buffer.data(), 100), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, second.begin()));
    // Back into the first member after its stream was read to its end elsewhere.
    ASSERT_EQ(reader.read(buffer.data(), 10), 10);
    ASSERT_EQ(reader.seek(950), 0);
    ASSERT_EQ(reader.read(buffer.data(), 100), 100);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, joined.begin() + 950));
    ASSERT_EQ(reader.seek(10), 0);
    ASSERT_EQ(reader.read(buffer.data(), 5), 5);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 5, joined.begin() + 10));

    // A place outside the joined stream: reported, the position stays, nothing is delivered.
    EXPECT_EQ(reader.seek(1500), 1);
    EXPECT_EQ(reader.position(), 15);
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);
    ASSERT_EQ(reader.seek(0), 0);
    EXPECT_EQ(reader.read(buffer.data(), 100), 100);
}

TEST_F(MultiFileReaderTest, AMemberThatShrankEndsTheReadWithWhatWasRead) {
    MultiFileReader reader(files());
    fs::resize_file(folder.path() / "VTS_01_1.VOB", 600); // the file loses bytes after it was measured
    std::vector<uint8_t> buffer(1500);
    EXPECT_EQ(reader.read(buffer.data(), 1500), 600);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 600, first.begin()));
    EXPECT_EQ(reader.read(buffer.data(), 1500), 0); // no endless retry
    ASSERT_EQ(reader.seek(1000), 0);
    EXPECT_EQ(reader.read(buffer.data(), 1500), 500);
}

TEST(LargeFileTest, PositionsPastFourGibibytes) {
    ScratchFolder folder;
    std::string big = folder / "VTS_01_2.VOB";
    writeBytes(folder / "VTS_01_1.VOB", counting(1000));
    writeBytes(big, {});
    fs::resize_file(big, 5ll << 30);    // sparse: no space is used
    const int64_t at = (9ll << 29) + 7; // 4.5 GiB and a bit
    std::vector<uint8_t> marker = counting(64, 1);
    {
        OutputFile file;
        ASSERT_TRUE(file.open(big.c_str(), false).isOpen());
        EXPECT_EQ(file.size(), 5ll << 30);
        ASSERT_EQ(file.seek(at), 0);
        ASSERT_EQ(file.write(marker.data(), 64), 64);
        EXPECT_EQ(file.position(), at + 64);
    }
    MultiFileReader reader({folder / "VTS_01_1.VOB", big});
    EXPECT_EQ(reader.size(), 1000 + (5ll << 30));
    ASSERT_EQ(reader.seek(1000 + at), 0);
    std::vector<uint8_t> got(64);
    ASSERT_EQ(reader.read(got.data(), 64), 64);
    EXPECT_EQ(got, marker);
    EXPECT_EQ(reader.position(), 1000 + at + 64);
}

TEST(DvdTrackInfoTest, FileSizeLimitsAndWrongFiles) {
    ScratchFolder folder;
    mpdx::VtsInfo vts;
    vts.parts.push_back({{1, 1}});
    vts.titlesearchpointers.push_back({1, 1, 0, 0, 0});
    vts.titlepgcs.emplace_back();
    std::vector<uint8_t> file;
    ASSERT_TRUE(mpdx::encodeVts(vts, file));

    std::vector<uint8_t> padded = file;
    padded.resize(1000000);
    writeBytes(folder / "VTS_01_0.IFO", padded);
    TitleInfo info;
    std::string windowsForm = WindowsPathFromLinux(folder / "vts_01_0.ifo");
    EXPECT_EQ(dvdtrackinfo(windowsForm.c_str(), info), 0); // found in either letter case
    EXPECT_EQ(info.pgcs.size(), 1u);
    EXPECT_EQ(dvdtrackinfo((folder / "VTS_01_0.IFO").c_str(), info), 0);
    EXPECT_EQ(info.pgcs.size(), 2u); // a second call appends

    padded.push_back(0);
    writeBytes(folder / "VTS_01_0.IFO", padded);
    writeBytes(folder / "EMPTY.IFO", {});
    std::vector<uint8_t> notIfo = file;
    notIfo[11] = 'G';
    writeBytes(folder / "VIDEO_TS.IFO", notIfo);
    std::vector<uint8_t> truncated(file.begin(), file.end() - 1);
    writeBytes(folder / "VTS_02_0.IFO", truncated);
    for (const char* name : {"VTS_01_0.IFO", "EMPTY.IFO", "MISSING.IFO", "VIDEO_TS.IFO", "VTS_02_0.IFO"}) {
        TitleInfo untouched;
        untouched.width = 7;
        EXPECT_EQ(dvdtrackinfo((folder / name).c_str(), untouched), 1) << name;
        EXPECT_EQ(untouched.width, 7) << name;
        EXPECT_TRUE(untouched.pgcs.empty()) << name;
    }
}

} // namespace

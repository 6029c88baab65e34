/*
 * Exercises an in-memory file through both kinds of storage: memory the file allocates itself and
 * a block lent by the caller. The tests follow length and position through writes, seeks and
 * resizes, then compare the whole content through a shared read-back helper. Failures are expected
 * as exceptions thrown by pointer, which the catching code must release.
 */
#include "platform/mfc/CFileException.h"
#include "platform/mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads from the start whatever the position was and leaves the position at the end, so a Write
// that follows appends. Sizing the string first lets Read fill it directly, embedded zero bytes
// included.
std::string ReadAll(CMemFile& f) {
    std::string s(size_t(f.GetLength()), '\0');
    f.SeekToBegin();
    EXPECT_EQ(f.Read(s.data(), UINT(s.size())), s.size());
    return s;
}

TEST(CMemFile, GrowsAndReadsBack) {
    CMemFile f(16);
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += char('a' + i % 26);
    // The first 5 bytes fit in one growth step of 16. The second write has to enlarge the storage
    // and keep them.
    f.Write(data.data(), 5);
    f.Write(data.data() + 5, UINT(data.size() - 5));
    EXPECT_EQ(f.GetLength(), 1000u);
    EXPECT_EQ(f.GetPosition(), 1000u);
    EXPECT_EQ(ReadAll(f), data);

    char c;
    EXPECT_EQ(f.Read(&c, 1), 0u); // at the end
    EXPECT_EQ(f.Seek(-3, CFile::end), 997u);
    EXPECT_EQ(f.Read(&c, 1), 1u);
    EXPECT_EQ(c, data[997]);
    // The one-byte read moved the position from 997 to 998, so two more reach 1000.
    EXPECT_EQ(f.Seek(2, CFile::current), 1000u);
}

TEST(CMemFile, GapsAndLengthChangesReadAsZeros) {
    CMemFile f;
    f.Write("ab", 2);
    f.Seek(6, CFile::begin); // past the end
    f.Write("z", 1);
    EXPECT_EQ(ReadAll(f), std::string("ab\0\0\0\0z", 7));

    f.SetLength(3);
    EXPECT_EQ(f.GetPosition(), 3u); // the position follows a shorter end
    f.SetLength(5);
    EXPECT_EQ(ReadAll(f), std::string("ab\0\0\0", 5)); // the cut-off bytes do not come back

    try {
        f.Seek(-1, CFile::begin);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

TEST(CMemFile, CallersBlockWithoutGrowthIsTheWholeFileAndNeverGrows) {
    BYTE block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CMemFile f(block, sizeof block);
    EXPECT_EQ(f.GetLength(), 8u);
    BYTE b[3];
    EXPECT_EQ(f.Read(b, 3), 3u);
    EXPECT_EQ(b[2], 3);
    // Three bytes from offset 6 would end at 9, one past the block's 8.
    f.Seek(6, CFile::begin);
    try {
        f.Write("xyz", 3);
        ADD_FAILURE() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(block[6], 7); // a refused write changes nothing
    f.Seek(0, CFile::begin);
    f.Write("Q", 1);
    EXPECT_EQ(block[0], 'Q'); // the file works on the caller's block
}

TEST(CMemFile, CallersBlockWithGrowthStartsEmptyAndMovesOut) {
    BYTE block[4] = {9, 9, 9, 9};
    CMemFile f;
    f.Attach(block, sizeof block, 8);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("abcd", 4);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    f.Write("efgh", 4); // beyond the caller's block
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    EXPECT_EQ(ReadAll(f), "abcdefgh");

    // Detach hands the memory to the caller, who releases it with free, and leaves the file empty.
    BYTE* owned = f.Detach();
    ASSERT_NE(owned, block);
    EXPECT_EQ(std::memcmp(owned, "abcdefgh", 8), 0);
    std::free(owned);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("x", 1); // usable again after Detach
    EXPECT_EQ(ReadAll(f), "x");
}

} // namespace

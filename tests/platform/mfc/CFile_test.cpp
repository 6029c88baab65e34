/*
 * Tests CFile, CStdioFile and an archive over a real file, each in a temporary folder that is
 * removed afterwards. The classes under test get paths in Windows form, while the fixture's
 * helpers reach the same files through the standard library by their Linux paths, so the bytes on
 * disk are checked independently of the code that wrote them. Failures are tested in both forms:
 * Open returns false and fills an exception object, while the constructor and the static functions
 * throw a pointer that the catcher must Delete(). Writers are closed before the raw bytes are
 * read.
 */
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFileException.h"
#include "platform/mfc/CStdioFile.h"

#include "platform/win32/DrivePaths.h"
#include "platform/win32/WinError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A fresh folder per test, addressed in the platform's path form.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char tmpl[] = "/tmp/tlx_mfc_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_linux = tmpl;
        m_dir = WindowsPathFromLinux(m_linux);
    }
    void TearDown() override { std::filesystem::remove_all(m_linux); }

    CString Path(const char* name) const { return CString((m_dir + "\\" + name).c_str()); }
    // Binary mode returns the bytes as stored, so line ends written by the tested classes show
    // exactly.
    std::string LinuxBytes(const char* name) const {
        std::ifstream in(m_linux + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes with the statement, so the file is complete before a test opens
    // it.
    void WriteLinux(const char* name, const std::string& bytes) const {
        std::ofstream(m_linux + "/" + name, std::ios::binary) << bytes;
    }

    std::string m_linux, m_dir;
};

TEST_F(FileTest, OpenFailuresReportCauseAndSystemError) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(Path("missing.bin"), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e.m_strFileName, Path("missing.bin"));

    // modeCreate would make a missing file, so only the missing folder can fail here, and it has
    // its own cause, badPath.
    EXPECT_FALSE(f.Open(Path("nodir\\x.bin"), CFile::modeCreate | CFile::modeWrite, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);

    try {
        // The constructor has no way to return a failure, so it throws where Open returns false.
        CFile thrown(Path("missing.bin"), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
        char text[128];
        EXPECT_TRUE(ex->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::string(text).find("missing.bin"), std::string::npos);
        ex->Delete();
    }
}

TEST_F(FileTest, ShareModes) {
    // The modes below do not create the file, so it has to exist first.
    WriteLinux("shared.bin", "x");
    struct Case {
        UINT first, second;
        bool secondOpens;
    } cases[] = {
        {CFile::modeRead, CFile::modeRead, false}, // no share flag: exclusive
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareDenyNone, false},
        {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        // This handle must stay open while the second one tries. Both close at the end of the
        // pass, so no case affects the next.
        CFile a(Path("shared.bin"), c.first);
        CFile b;
        CFileException e;
        // A share flag limits what the other handle may do: with shareDenyWrite first, a second
        // reader gets in, but modeReadWrite is refused even though it denies nothing itself.
        EXPECT_EQ(bool(b.Open(Path("shared.bin"), c.second, &e)), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        }
    }
}

TEST_F(FileTest, ReadWriteSeekLengthAndNames) {
    {
        CFile f(Path("data.bin"), CFile::modeCreate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetFileName(), "data.bin");
        EXPECT_EQ(f.GetFileTitle(), "data");
        EXPECT_EQ(f.GetFilePath(), Path("data.bin"));
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetLength(), 10u);
        // Counted back from the end: 10 - 4 = 6, so four bytes are left to read.
        EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
        char buf[8] = {};
        EXPECT_EQ(f.Read(buf, 8), 4u); // a short read at the end is no error
        EXPECT_EQ(std::string(buf), "6789");
        f.SetLength(4);
        EXPECT_EQ(f.GetLength(), 4u);
        // The next byte has to land at offset 4, directly behind the shortened contents, whatever
        // position the calls before have left.
        f.SeekToEnd();
        f.Write("x", 1);
        f.Close();
    }
    EXPECT_EQ(LinuxBytes("data.bin"), "0123x");

    // modeNoTruncate keeps the contents; plain modeCreate empties the file.
    {
        CFile f(Path("data.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
        // The five bytes are "0123x" from the block above.
        EXPECT_EQ(f.GetLength(), 5u);
    }
    {
        CFile f(Path("data.bin"), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }

    CFile::Rename(Path("data.bin"), Path("moved.bin"));
    // Succeeds only if the rename really moved the file; the second Remove then finds nothing and
    // throws.
    CFile::Remove(Path("moved.bin"));
    try {
        CFile::Remove(Path("moved.bin"));
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST_F(FileTest, ArchiveOverFileRoundTrip) {
    // Long enough to need the 32-bit length form and to be larger than the archive's buffer.
    std::string big(70000, 'q');
    {
        CFile f(Path("arc.bin"), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        EXPECT_EQ(ar.m_strFileName, Path("arc.bin"));
        ar << CString("name") << DWORD(0xDEADBEEF) << CString(big.c_str());
        ar.WriteCount(70000);
        ar.Close();
    }
    const std::string bytes = LinuxBytes("arc.bin");
    // In order: "name" with its one-byte length, the DWORD, the seven-byte prefix of the long
    // text, the text, and the count as a marker word plus 32 bits.
    ASSERT_EQ(bytes.size(), 5u + 4u + 7u + 70000u + 6u);
    EXPECT_EQ(bytes.substr(0, 9), std::string("\x04name\xEF\xBE\xAD\xDE"));
    // The length is passed because the prefix ends in a zero byte, where a plain C string would
    // stop. 70 11 01 00 is 70000.
    EXPECT_EQ(bytes.substr(9, 7), std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7));

    CFile f(Path("arc.bin"), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    CString name, text;
    DWORD magic;
    ar >> name >> magic >> text;
    EXPECT_EQ(name, "name");
    EXPECT_EQ(magic, 0xDEADBEEFu);
    EXPECT_EQ(text.str(), big);
    EXPECT_EQ(ar.ReadCount(), 70000u);
    try {
        BYTE more;
        // The values above used up the file, so even a single byte more must throw.
        ar >> more;
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
}

TEST_F(FileTest, StdioTextModeTranslatesLineEnds) {
    {
        CStdioFile f(Path("lines.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("first\nsecond\n");
        f.WriteString("third");
    }
    EXPECT_EQ(LinuxBytes("lines.txt"), "first\r\nsecond\r\nthird");

    WriteLinux("in.txt", "a\r\nb\rc\n\nlast");
    CStdioFile f(Path("in.txt"), CFile::modeRead);
    CString line;
    // Both "\r\n" and a lone "\n" end a line, and the ending is dropped; a "\r" without "\n" after
    // it stays in the text. The last line counts without an ending.
    const char* expected[] = {"a", "b\rc", "", "last"};
    for (const char* want : expected) {
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, want);
    }
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    // The fixed-size form keeps the "\n" and stops at the buffer's size.
    f.SeekToBegin();
    char buf[8];
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "a\n");
    // "a\r\n" takes three bytes in the file, although the buffer received only two characters.
    EXPECT_EQ(f.GetPosition(), 3u); // the position counts file bytes, the read-ahead excluded
    // A size of 3 leaves room for two characters and the closing zero, so the line is cut after
    // "b\r".
    ASSERT_NE(f.ReadString(buf, 3), nullptr);
    EXPECT_STREQ(buf, "b\r");
}

TEST_F(FileTest, StdioBinaryModeKeepsBytes) {
    {
        CStdioFile f(Path("bin.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("x\ny\r\n");
    }
    EXPECT_EQ(LinuxBytes("bin.txt"), "x\ny\r\n");
    CStdioFile f(Path("bin.txt"), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    ASSERT_TRUE(f.ReadString(line));
    // Without translation only the "\n" is removed, so the "\r" before it remains part of the
    // line.
    EXPECT_EQ(line, "y\r");
}

} // namespace

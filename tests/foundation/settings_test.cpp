/*
 * Checks how settings are read from and written to the registry, how a language code becomes a
 * name, and how raw files are opened, read, measured and positioned. Registry tests first declare
 * a scratch registry, fill it through the helpers and then call the readers. File tests build
 * their input in a scratch folder and compare both return values and the public members of the
 * reader. Offsets beyond 32 bits are reached with files that are resized instead of filled.
 */
#include "foundation/FileHelpers.h"
#include "foundation/LanguageNames.h"
#include "foundation/RawFile.h"
#include "foundation/Settings.h"

#include "platform/win32/FileApi.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const kKey = "SOFTWARE\\Ombrix\\Talvix";

TEST(Settings, IntegerValuesByTypeAndPlace) {
    ScratchRegistry registry("settings_int");
    BYTE blob[4] = {7, 0, 0, 0};
    // Machine values are read only while the user has no product key at all.
    SetRegDword(HKEY_LOCAL_MACHINE, kKey, "LogInfo", 0);
    SetRegText(HKEY_LOCAL_MACHINE, kKey, "Machine", "33");
    // Each default passed here differs from the stored value, so the result shows whether the
    // registry or the default supplied it.
    EXPECT_EQ(ReadSettingInt(kKey, "LogInfo", 1), 0);
    EXPECT_EQ(ReadSettingInt(kKey, "Machine", 1), 33);
    EXPECT_EQ(ReadSettingInt("SOFTWARE\\Nowhere", "LogInfo", 5), 5);

    // An empty user key is enough to hide both machine values: LogInfo turns from 0 into the
    // default 1, Machine from 33 into 9.
    CreateRegKey(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(ReadSettingInt(kKey, "LogInfo", 1), 1) << "the user's key exists, so the machine is not asked";
    EXPECT_EQ(ReadSettingInt(kKey, "Machine", 9), 9);

    // The sizes include the terminating zero, so "12abc" takes 6 bytes. Text converts by its
    // leading digits, which makes "abc" 0 and not the default. The dword bytes 2A 01 00 00 are
    // little-endian 0x12A, or 298. The binary bytes would give 7 if read as a dword, so -1 proves
    // that the type is checked. The 600 digits are refused as a whole, not cut to a shorter
    // number.
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes;
        int expected;
    } cases[] = {
        {"Text0", REG_SZ, std::string("0", 2), 0},
        {"Leading", REG_SZ, std::string("12abc", 6), 12},
        {"NoDigits", REG_SZ, std::string("abc", 4), 0},
        {"Negative", REG_SZ, std::string("-40", 4), -40},
        {"Dword", REG_DWORD, std::string("\x2A\x01\0\0", 4), 298},
        {"Binary", REG_BINARY, std::string(reinterpret_cast<char*>(blob), 4), -1},
        {"Huge", REG_SZ, std::string(600, '7') + '\0', -1},
    };
    for (const Case& c : cases) {
        SetRegValue(HKEY_CURRENT_USER, kKey, c.name, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(ReadSettingInt(kKey, c.name, -1), c.expected) << c.name;
    }
}

TEST(Settings, TextValuesWrittenAndReadBack) {
    ScratchRegistry registry("settings_text");
    char buffer[10];
    // A known filler makes any write by the failing read below visible.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(ReadSettingString(kKey, "LastDir", buffer, sizeof(buffer)), -1);
    EXPECT_EQ(buffer[0], 'x') << "a failed read leaves the buffer alone";

    ASSERT_EQ(WriteSettingString(kKey, "LastDir", "C:\\Video"), 0);
    DWORD type = 0;
    // Eight characters are stored as nine bytes, because the zero belongs to the value. The read
    // into 10 bytes therefore fits, and the one limited to 8 must fail.
    EXPECT_EQ(RegBytes(HKEY_CURRENT_USER, kKey, "LastDir", &type), std::string("C:\\Video", 9));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(ReadSettingString(kKey, "LastDir", buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "C:\\Video");
    EXPECT_EQ(ReadSettingString(kKey, "LastDir", buffer, 8), -1) << "too small for the text and its zero";

    // A value stored without its zero still reads as a terminated text, or fails when no room is left.
    SetRegValue(HKEY_CURRENT_USER, kKey, "Bare", REG_SZ, "abcd", 4);
    // Exactly four characters plus the zero that the reader has to add itself.
    char small[5];
    ASSERT_EQ(ReadSettingString(kKey, "Bare", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "abcd");
    char tight[4];
    EXPECT_EQ(ReadSettingString(kKey, "Bare", tight, sizeof(tight)), -1);

    // ReadRegistryValue looks only under the root it is given: the same key and name fail for the
    // user, with no fallback to the machine.
    SetRegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "Name", "machine");
    char any[32];
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "Name", any, sizeof(any)), 0);
    EXPECT_STREQ(any, "machine");
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Other", "Name", any, sizeof(any)), -1);
}

// Letter case does not matter, and "eng" finds the same name as "EN". Unknown, one-letter and
// empty codes give an empty text.
TEST(Settings, LanguageNames) {
    struct Case {
        const char* code;
        const char* name;
    } cases[] = {
        {"zh", "Chinese"},
        {"za", "Chuang"},
        {"es", "Spanish"},
        {"de", "Deutsch"},
        {"EN", "English"},
        {"eng", "English"},
        {"nb", "Bokm\xC3\xA5l, Norwegian"},
        {"aa", "Afar"},
        {"zu", "Zulu"},
        {"", ""},
        {"e", ""},
        {"xx", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LanguageNameFromCode(c.code), c.name) << c.code;
    // A null code is allowed too. EXPECT_STREQ tells null from "", so callers can rely on getting
    // a usable pointer.
    EXPECT_STREQ(LanguageNameFromCode(nullptr), "");
}

// The second constructor argument picks the mode: 1 reads an existing file, 2 empties it, 3
// creates a missing one and 6 adds at its end.
TEST(Settings, RawFileModes) {
    std::string dir = ScratchFolder("rawfile");
    std::string empty = dir + "\\empty.bin", data = dir + "\\data.bin";
    WriteText(empty, "");
    WriteText(data, std::string(60, 'd'));

    RawFile reader(empty.c_str(), 1);
    EXPECT_TRUE(reader.m_bOpen);
    EXPECT_TRUE(reader.m_bEof) << "an empty file is at its end at once";

    RawFile sixty(data.c_str(), 1);
    ASSERT_TRUE(sixty.m_bOpen);
    EXPECT_FALSE(sixty.m_bEof);
    char buffer[100];
    // Asking for more than the file holds is no error: 60 of 100 bytes arrive, and the short read
    // sets the end flag.
    EXPECT_EQ(sixty.Read(buffer, 100), 60u);
    EXPECT_TRUE(sixty.m_bEof);
    EXPECT_EQ(sixty.m_nBytesRead, 60u);
    EXPECT_TRUE(sixty.Close());
    EXPECT_EQ(sixty.m_hFile, INVALID_HANDLE_VALUE);

    RawFile missing((dir + "\\missing").c_str(), 1);
    EXPECT_FALSE(missing.m_bOpen);

    {
        RawFile append(data.c_str(), 6);
        ASSERT_TRUE(append.m_bOpen);
        DWORD written = 0;
        // The write goes straight to the handle without a seek, so the position at the end must
        // come from opening in mode 6.
        WriteFile(append.m_hFile, "tail", 4, &written, nullptr);
    }
    EXPECT_EQ(ReadText(data), std::string(60, 'd') + "tail");
    {
        RawFile created((dir + "\\new.bin").c_str(), 3);
        EXPECT_TRUE(created.m_bOpen) << "mode 3 creates a missing file";
        EXPECT_TRUE(created.m_bEof);
    }
    {
        RawFile truncate(data.c_str(), 2);
        EXPECT_TRUE(truncate.m_bOpen);
    }
    EXPECT_EQ(ReadText(data), "");
}

TEST(Settings, RawFileCountsPastFourGiB) {
    std::string path = ScratchFolder("rawfile_big") + "\\big.bin";
    WriteText(path, "");
    std::filesystem::resize_file(LinuxPath(path), (4ULL << 30) + 100); // sparse
    RawFile file(path.c_str(), 1);
    ASSERT_TRUE(file.m_bOpen);
    file.m_nBytesRead = (4ULL << 30) - 10; // as after reading up to here
    // The file position goes back to the start while the count stays, so the read succeeds and the
    // total must come from adding 64 to the member. 4 GiB - 10 + 64 is 4 GiB + 54, where a 32-bit
    // counter would show 54.
    SetFilePointer(file.m_hFile, 0, nullptr, FILE_BEGIN);
    char buffer[64];
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), sizeof(buffer));
    EXPECT_EQ(file.m_nBytesRead, (4ULL << 30) + 54);
}

TEST(Settings, FileSizeAndPositionInSixtyFourBits) {
    std::string dir = ScratchFolder("filesize64");
    std::string path = dir + "\\big.bin";
    WriteText(path, "");
    // The size lies above 4294967296, so its low 32 bits alone would read as 705032704.
    std::filesystem::resize_file(LinuxPath(path), 5000000000ULL);
    ULONGLONG size = 0;
    EXPECT_EQ(FileSize64(path.c_str(), &size), 5000000000LL);
    EXPECT_EQ(size, 5000000000ULL);
    EXPECT_EQ(FileSize64(path.c_str(), nullptr), 5000000000LL);

    // The marker 77 shows that a failed call leaves the caller's size untouched.
    size = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(FileSize64((dir + "\\missing.mpg").c_str(), &size), -1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(size, 77u);
    EXPECT_NE(said.find("Input file " + dir + "\\missing.mpg was not found."), std::string::npos) << said;

    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER to;
    to.QuadPart = 5000000000LL;
    ASSERT_TRUE(SetFilePointerEx(file, to, nullptr, FILE_BEGIN));
    EXPECT_EQ(FileTell64(file), 5000000000LL);
    CloseHandle(file);
    // Zero is also a valid position, so a caller has to look at FileTellError to recognise a
    // failure.
    EXPECT_EQ(FileTell64(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(FileTellError, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace

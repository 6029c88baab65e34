/*
 * Checks the reading of ini files through the Windows profile calls. The fixture writes one sample
 * file into a temporary folder before each test, and a helper asks for strings from it and returns
 * the characters the call counted. The tests cover matching of names, defaults, cut results, lists
 * of names, integers and the lookup of win.ini. Where no byte may be touched past the given size,
 * the buffer is first filled with a marker letter.
 */
#include "platform/win32/Profile.h"
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

// The sample holds blanks around keys, values and a section name, a quoted value, an empty one and
// a repeated key. TempDir must win over the later tempdir.
const char kIni[] = "; comment line\r\n"
                    "[Paths]\r\n"
                    "  TempDir = C:\\Temp  \r\n"
                    "Quoted=\"  spaced  \"\r\n"
                    "Count=55zz\r\n"
                    "Hex=0x1F\r\n"
                    "Minus=-3\r\n"
                    "Word=abc\r\n"
                    "Empty=\r\n"
                    "tempdir=second wins not\r\n"
                    "[ Other ]\r\n"
                    "Key=v\r\n";

class Profile : public testing::Test {
protected:
    // The same file is reached by two paths: the Windows form goes to the calls under test, the
    // host form to the stream. The unnamed stream closes at the end of its statement, so the text
    // is on disk before a test reads it.
    void SetUp() override {
        file = tmp.windows() + "\\test.ini";
        std::ofstream(tmp.path() + "/test.ini", std::ios::binary) << kIni;
    }
    // The result is built from the returned count, not from the closing zero, so a count that is
    // too large brings X letters into the comparison. The size must not exceed 64, the length of
    // the local buffer.
    std::string Get(const char* app, const char* key, const char* def, DWORD size = 64, DWORD* length = nullptr) {
        char buffer[64];
        memset(buffer, 'X', sizeof buffer);
        DWORD n = GetPrivateProfileString(app, key, def, buffer, size, file.c_str());
        if (length)
            *length = n;
        return std::string(buffer, n);
    }
    TempFolder tmp;
    std::string file;
};

} // namespace

TEST_F(Profile, StringsKeysAndDefaults) {
    EXPECT_EQ(Get("PATHS", "tempdir", "d"), "C:\\Temp");
    EXPECT_EQ(Get("Paths", "Quoted", "d"), "  spaced  ");
    EXPECT_EQ(Get("Paths", "Empty", "d"), "");
    EXPECT_EQ(Get("other", "KEY", "d"), "v");
    // Trailing blanks of a default are dropped, and on the next line a null default acts as an
    // empty one.
    EXPECT_EQ(Get("Paths", "Missing", "fallback   "), "fallback");
    EXPECT_EQ(Get("Nowhere", "Key", nullptr), "");
    // Too small: cut to size - 1, which is returned.
    DWORD length = 0;
    EXPECT_EQ(Get("Paths", "TempDir", "", 5, &length), "C:\\T");
    EXPECT_EQ(length, 4u);
    // A missing file gives the default.
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("a", "b", "def", buffer, sizeof buffer, (tmp.windows() + "\\none.ini").c_str()),
              3u);
    EXPECT_STREQ(buffer, "def");
}

TEST_F(Profile, FirstSectionOfANameAndBareKeys) {
    std::ofstream(tmp.path() + "/test.ini", std::ios::binary) << "[A]\nBare\nKey=1\n[b]\nKey=2\n[a]\nKey=3\nLate=4\n";
    EXPECT_EQ(Get("a", "bare", "d"), ""); // a key without '=' is there, empty
    EXPECT_EQ(Get("a", "Key", "d"), "1");
    EXPECT_EQ(Get("B", "Key", "d"), "2");
    EXPECT_EQ(Get("A", "Late", "d"), "d"); // only the first section of a name is read
}

TEST_F(Profile, NameListsAreDoubleZeroTerminated) {
    char buffer[64];
    DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
    // The count takes in the zero after each name but not the last one: 5 + 1 + 5 + 1 = 12, so n +
    // 1 compares all 13 bytes.
    EXPECT_EQ(std::string(buffer, n + 1), std::string("Paths\0Other\0\0", 13));
    n = GetPrivateProfileString("other", nullptr, "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(std::string(buffer, n + 1), std::string("Key\0\0", 5));
    // Cut short: size - 2 returned and two zeros at the end.
    n = GetPrivateProfileString(nullptr, nullptr, "", buffer, 9, file.c_str());
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::string(buffer, 9), std::string("Paths\0Ot\0", 9).substr(0, 7) + std::string("\0\0", 2));
    // Buffers that end on or just after a whole name: nothing is written past nSize.
    struct Cut {
        DWORD size;
        DWORD returned;
        std::string bytes;
    };
    const Cut cuts[] = {
        {2, 0, std::string("\0\0", 2)},
        {3, 1, std::string("P\0\0", 3)},
        {7, 5, std::string("Paths\0\0", 7)},
        {8, 6, std::string("Paths\0\0\0", 8)},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.size);
        memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, c.size, file.c_str()), c.returned);
        EXPECT_EQ(std::string(buffer, c.size), c.bytes);
        EXPECT_EQ(buffer[c.size], 'X');
    }
}

TEST_F(Profile, Integers) {
    struct Case {
        const char* key;
        UINT value;
    };
    // Digits are read up to the first other character, so 55zz gives 55. A key that is there
    // without a number gives 0; the default 7 is for a missing key.
    const Case cases[] = {{"Count", 55}, {"Hex", 31}, {"Minus", static_cast<UINT>(-3)}, {"Word", 0}, {"Missing", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("paths", c.key, 7, file.c_str()), c.value) << c.key;
}

TEST_F(Profile, WinIniLivesInTheWindowsFolder) {
    // Drive C is mapped to the temporary folder, so C:\Windows is the folder made below. The bare
    // name win.ini must lead to the same file as GetProfileInt.
    setenv("TALVIX_DRIVE_C", tmp.path().c_str(), 1);
    std::filesystem::create_directories(tmp.path() + "/Windows");
    std::ofstream(tmp.path() + "/Windows/win.ini") << "[tlxapp]\nBreakOnLoad=1\n";
    EXPECT_EQ(GetProfileInt("TLXAPP", "breakonload", 0), 1u);
    EXPECT_EQ(GetProfileInt("other", "breakonload", 0), 0u);
    EXPECT_EQ(GetPrivateProfileInt("tlxapp", "BreakOnLoad", 0, "win.ini"), 1u);
    unsetenv("TALVIX_DRIVE_C");
}

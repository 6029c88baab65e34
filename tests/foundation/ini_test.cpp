/*
 * Checks how an ini file's path follows from its name, how keys are read with defaults and limits,
 * how a number becomes a text, and how settings are kept by name. The key tests write a real file
 * to a scratch folder and read it through a section taken from the ini object. The text table is
 * filled by hand through its two maps, number to identifier and identifier to text, and reports
 * problems through the callback it is given.
 */
#include "foundation/CInternational.h"
#include "foundation/xAppSettings.h"
#include "foundation/xIniFile.h"

#include "platform/win32/FileApi.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

namespace {

CString ProgramPath() {
    // The extra byte stays zero, so the path is terminated even if the call fills all MAX_PATH
    // characters.
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, path, MAX_PATH);
    return path;
}

TEST(IniFile, PathsFromTheName) {
    CString program = ProgramPath();
    // The + 1 keeps the backslash: for Z:\t\prog the last one is at index 4, and Left(5) gives
    // Z:\t\.
    CString folder = program.Left(program.ReverseFind('\\') + 1);
    EXPECT_STREQ(xIniFile("skin.ini").GetPath(), folder + "skin.ini");
    EXPECT_STREQ(xIniFile("D:\\Skins\\a\\skin.ini").GetPath(), "D:\\Skins\\a\\skin.ini");
    EXPECT_STREQ(xIniFile().GetPath(), program + ".ini") << "the test program has no extension";
    EXPECT_STREQ(xIniFile::Program().GetPath(), program + ".ini");
    EXPECT_STREQ(xIniFile::Section("Main").m_strFile, program + ".ini");
}

TEST(IniFile, KeysWithTheirLimitsAndDefaults) {
    std::string path = ScratchFolder("ini") + "\\skin.ini";
    // Width has blanks around its equals sign and must still read as 42. Long exceeds the limit
    // and comes back as 510 characters.
    WriteText(path, "[Main]\r\nWidth = 42\r\nName=Blue\r\nLong=" + std::string(600, 'L') + "\r\nWord=abc\r\n");
    xIniFile ini(path.c_str());
    xIniFile::Section main = ini.GetSection("Main");
    EXPECT_STREQ(main.GetKey("Name", "none").GetString(), "Blue");
    EXPECT_EQ(main.GetKey("Width", "").GetInt(), 42);
    EXPECT_EQ(main.GetKey("Word", "").GetInt(), 0);
    EXPECT_EQ(std::string(main.GetKey("Long", "").GetString()), std::string(510, 'L'));
    EXPECT_STREQ(main.GetKey("Missing", "fallback").GetString(), "fallback");
    EXPECT_EQ(main.GetKey("Missing", "7").GetInt(), 0) << "the default integer is 0 whatever the default text";
    EXPECT_STREQ(ini.GetSection("Other").GetKey("Name", "x").GetString(), "x");

    // An empty path answers the defaults.
    xIniFile::Section nowhere("Main", "");
    EXPECT_STREQ(nowhere.GetKey("Name", "default").GetString(), "default");
    EXPECT_EQ(nowhere.GetKey("Width", "5").GetInt(), 0);
}

TEST(TextTable, Lookup) {
    std::vector<CString> messages;
    CInternational table(
        [&](const CString& caption, const CString& text) { messages.push_back(caption + "|" + text); });
    EXPECT_STREQ(table.Lookup(5000), "");
    EXPECT_TRUE(messages.empty()) << "an unknown number is not reported";

    table.m_mapUintToId.SetAt("100", "IDS_HELLO");
    table.m_mapUintToId.SetAt("101", "IDS_PLAIN");
    table.m_mapUintToId.SetAt("102", "IDS_MISSING");
    table.m_mapUintToId.SetAt("103", "IDS_COMMAS");
    // The text ends at its last comma, so "a, b, c" gives "a, b". Here the comma inside the quotes
    // survives, while the quotes and the blanks after them go.
    table.m_mapIdToText.SetAt("IDS_HELLO", "\"Hello, world\"  , 3");
    table.m_mapIdToText.SetAt("IDS_PLAIN", "No comma here");
    table.m_mapIdToText.SetAt("IDS_COMMAS", "a, b, c");
    EXPECT_STREQ(table.Lookup(100), "Hello, world");
    EXPECT_STREQ(table.Lookup(101), "No comma here");
    EXPECT_STREQ(table.Lookup(103), "a, b");
    EXPECT_TRUE(messages.empty());
    // Unlike the unknown 5000, this number has an identifier but no text for it, and that is
    // reported.
    EXPECT_STREQ(table.Lookup(102), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0], "CInternational|Not found Text_value for ID_key \"IDS_MISSING\"");
}

TEST(AppSettings, NamedTextsStartEmpty) {
    xAppSettings settings;
    EXPECT_STREQ(settings.Text("LastFolder"), "");
    // Text gives access to the stored string itself, so assigning to the result changes the
    // setting.
    settings.Text("LastFolder") = "C:\\Video";
    settings.Text("Other") = "x";
    EXPECT_STREQ(settings.Text("LastFolder"), "C:\\Video");
    EXPECT_STREQ(settings.Text("Other"), "x");
    EXPECT_STREQ(settings.Text("lastfolder"), "") << "names compare exactly";
}

} // namespace

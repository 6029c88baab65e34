/*
 * Checks the version details read from files, the list of modules loaded in a process, and the
 * wording of Windows version texts. For the first part, version records are assembled byte by byte
 * as a tree of nodes, wrapped into small ELF objects by objcopy, and opened like real libraries.
 * Record builds the tree, Encode turns it into bytes and FileWithRecord puts them on disk, so
 * objcopy and touch must be available where the tests run. The Windows texts are produced from
 * hand-made version structures and a scratch registry.
 */
#include "foundation/CFileVersionInfo.h"
#include "foundation/ModuleList.h"
#include "foundation/WindowsVersion.h"
#include "platform/win32/SystemVersion.h"

#include "platform/win32/UserPaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

#include "DiagSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Block;

// One node of a version record: length, value length, type, 16-bit key, padding, value,
// children, each 32-bit aligned.
struct Node {
    std::string key;
    Block value;
    // Decides both the type field and the unit of the value length: 16-bit characters when true,
    // bytes when false.
    bool text;
    std::vector<Node> children;
};

void Pad(Block& out) {
    // Alignment is measured from the start of the block. That also holds inside a parent, because
    // Encode places each child at a multiple of four.
    while (out.size() % 4)
        out.push_back(0);
}

Block Encode(const Node& node) {
    // Six bytes are reserved for the three header fields, which can be filled in only once the
    // total size is known. A "Translation" node with two languages takes 6 + 24 bytes for header
    // and key, 2 for padding and 8 for the value, so its length is 40 and its value length 8.
    Block out(6);
    // The terminating zero is part of the key. Each character gets a zero high byte, which is
    // right for plain ASCII keys.
    for (char c : node.key + '\0') {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    Pad(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        // Padding is added before a child and not after the last one. It counts in the parent's
        // length but not in the length of the child before it.
        Pad(out);
        Block bytes = Encode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // "German" with its zero is 7 characters in 14 bytes, so a text node stores 7.
    size_t valueLength = node.text ? node.value.size() / 2 : node.value.size();
    // The length field has 16 bits, so a whole record has to stay below 65536 bytes.
    out[0] = static_cast<uint8_t>(out.size()), out[1] = static_cast<uint8_t>(out.size() >> 8);
    out[2] = static_cast<uint8_t>(valueLength), out[3] = static_cast<uint8_t>(valueLength >> 8);
    out[4] = node.text ? 1 : 0;
    return out;
}

Block Dwords(std::initializer_list<uint32_t> values) {
    Block out;
    // Writes the low byte first: 0x04B00407 becomes 07 04 B0 04.
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

Node Text(const std::string& key, const std::string& value) {
    Node node{key, {}, true, {}};
    // The zero is stored with the value and counts in its length, as with the key.
    for (char c : value + '\0') {
        node.value.push_back(static_cast<uint8_t>(c));
        node.value.push_back(0);
    }
    return node;
}

// A version record with one string table per language (code page 1200), listed in that order.
Block Record(const std::vector<std::pair<WORD, std::string>>& languages) {
    // The 13 dwords are the fixed part of the record, 52 bytes. The fourth, 0x00050007, is the one
    // compared later as dwFileVersionLS.
    Node root{"VS_VERSION_INFO",
              Dwords({VS_FFI_SIGNATURE, 0x10000, 0x00010002, 0x00050007, 0x00010002, 0, 0x3F, 0, 4, 1, 0, 0, 0}),
              false,
              {}};
    Node strings{"StringFileInfo", {}, true, {}};
    std::vector<uint32_t> list;
    for (const auto& [language, name] : languages) {
        char key[16];
        // Language and code page form the table's name, four hex digits each: 0x0407 gives
        // "040704B0". These 8 characters and the zero fit easily.
        std::snprintf(key, sizeof key, "%04X04B0", language);
        strings.children.push_back(Node{key,
                                        {},
                                        true,
                                        {Text("FileVersion", "1.2.5 " + name), Text("CompanyName", name + " Co"),
                                         Text("OriginalFileName", name + ".exe"), Text("SpecialBuild", name)}});
        // The same pair as a number, with the language in the low word. It must match the table's
        // name, since a reader goes from this list to the strings.
        list.push_back(0x04B00000u | language);
    }
    Node translation{"Translation", {}, false, {}};
    for (uint32_t entry : list) {
        Block bytes = Dwords({entry});
        translation.value.insert(translation.value.end(), bytes.begin(), bytes.end());
    }
    // The list of languages is a sibling of the string tables, not part of them, and keeps the
    // order in which they were passed.
    root.children = {strings, Node{"VarFileInfo", {}, true, {translation}}};
    return Encode(root);
}

// A small ELF object carrying the record in its version section (none: an ELF without one).
std::string FileWithRecord(const std::string& dir, const std::string& name, const Block* record) {
    std::string data = LinuxPath(dir) + "/" + name + ".bin";
    FILE* f = std::fopen(data.c_str(), "wb");
    if (record)
        std::fwrite(record->data(), 1, record->size(), f);
    else
        std::fputs("no version here", f);
    // Closing flushes the data, which must be complete before objcopy reads the file.
    std::fclose(f);
    std::string command = "objcopy -I binary -O elf64-x86-64 -B i386:x86-64 ";
    // objcopy puts a raw input file into .data. Renaming that section is what turns the bytes into
    // a version record, so without a record the text stays ordinary data.
    if (record)
        command += "--rename-section .data=" TLX_VERSION_SECTION " ";
    command += data + " " + LinuxPath(dir) + "/" + name;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Returned in the backslash form that the tested functions take, while the tools above needed
    // the Linux form.
    return dir + "\\" + name;
}

TEST(VersionInfo, StringsOfTheTranslationTheUserLanguageChooses) {
    std::string dir = ScratchFolder("version_info");
    Block germanEnglish = Record({{0x0407, "German"}, {0x0409, "English"}});
    Block germanNeutral = Record({{0x0407, "German"}, {0x0000, "Neutral"}});
    Block germanItalian = Record({{0x0407, "German"}, {0x0410, "Italian"}});
    std::string de_en = FileWithRecord(dir, "de_en.so", &germanEnglish);
    std::string de_neutral = FileWithRecord(dir, "de_neutral.so", &germanNeutral);
    std::string de_it = FileWithRecord(dir, "de_it.so", &germanItalian);
    Block britishEnglish = Record({{0x0809, "British"}, {0x0409, "English"}});
    Block englishNeutral = Record({{0x0409, "English"}, {0x0000, "Neutral"}});
    std::string uk_us = FileWithRecord(dir, "uk_us.so", &britishEnglish);
    std::string en_neutral = FileWithRecord(dir, "en_neutral.so", &englishNeutral);
    // The order of preference is the exact language, the same primary language, neutral, English,
    // and finally the first entry. The primary language is the low ten bits: 0x0807 and 0x0407
    // both give 7, so a Swiss user gets the German strings, and 0x0C09 shares 9 with 0x0809.
    struct Case {
        std::string file;
        LANGID user;
        const char* chosen;
    } cases[] = {
        {de_en, 0x0409, "English"},      // exact
        {de_en, 0x0807, "German"},       // same primary language
        {de_en, 0x040C, "English"},      // English before the first entry
        {de_neutral, 0x040C, "Neutral"}, // neutral before English
        {de_it, 0x040C, "German"},       // the first entry
        {de_it, 0x0410, "Italian"},
        {uk_us, 0x0409, "English"},      // the exact entry before an earlier one of the same primary language
        {uk_us, 0x0C09, "British"},      // else the first of the same primary language
        {en_neutral, 0x040C, "Neutral"}, // neutral even when English is listed first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.user));
        CFileVersionInfo info;
        ASSERT_TRUE(info.Open(c.file.c_str(), c.user));
        EXPECT_STREQ(info.GetFileVersion(), "1.2.5 " + CString(c.chosen));
        EXPECT_STREQ(info.m_strCompanyName, CString(c.chosen) + " Co");
        EXPECT_STREQ(info.m_strOriginalFileName, CString(c.chosen) + ".exe");
        EXPECT_STREQ(info.m_strSpecialBuild, c.chosen);
        // The record has no such string. A missing entry stays empty and does not make Open fail.
        EXPECT_STREQ(info.m_strProductName, "");
        EXPECT_EQ(info.m_fixedInfo.dwSignature, VS_FFI_SIGNATURE);
        EXPECT_EQ(info.m_fixedInfo.dwFileVersionLS, 0x00050007u);
    }

    // A file without a record, or no file at all, leaves everything empty, also after a good one.
    std::string plain = FileWithRecord(dir, "plain.so", nullptr);
    // One object is used for all the calls below, so each failing Open has to clear what the
    // successful one stored, the fixed part included.
    CFileVersionInfo info;
    ASSERT_TRUE(info.Open(de_en.c_str(), 0x0409));
    EXPECT_FALSE(info.Open(plain.c_str(), 0x0409));
    EXPECT_STREQ(info.GetFileVersion(), "");
    EXPECT_STREQ(info.m_strCompanyName, "");
    EXPECT_EQ(info.m_fixedInfo.dwSignature, 0u);
    EXPECT_FALSE(info.Open((dir + "\\missing.so").c_str()));
}

TEST(VersionInfo, ModuleLines) {
    std::string dir = ScratchFolder("module_line");
    Block record = Record({{0x0407, "German"}, {0x0409, "English"}});
    std::string versioned = FileWithRecord(dir, "versioned.so", &record);
    std::string plain = FileWithRecord(dir, "plain.so", nullptr);
    // A set modification time makes the date column predictable.
    for (const std::string& file : {versioned, plain})
        ASSERT_EQ(std::system(("touch -d '2004-07-26 12:00' " + LinuxPath(file)).c_str()), 0);

    CString line;
    EXPECT_TRUE(ModuleLine(versioned.c_str(), line));
    EXPECT_STREQ(line, CString(versioned.c_str()) + "\t04Jul26\t1.2.5 German\t") << "the first translation counts";
    // `line` still holds the previous result, so the exact comparison also shows that it is
    // replaced and not extended.
    ModuleLine(plain.c_str(), line);
    EXPECT_STREQ(line, CString(plain.c_str()) + "\t04Jul26\t\t");
    // A missing file is not a failure here: the line keeps its columns, with a question mark for
    // the date and an empty version.
    EXPECT_TRUE(ModuleLine((dir + "\\missing.so").c_str(), line));
    EXPECT_STREQ(line, CString((dir + "\\missing.so").c_str()) + "\t?\t\t");
}

TEST(VersionInfo, ModuleListOfAProcess) {
    char program[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, program, MAX_PATH);
    // Named as the user finds the file: its Linux path, letter case kept.
    CString self = UserPathFromSystem(program).c_str();
    ASSERT_EQ(self.GetString()[0], '/');

    // Process 0 stands for the calling process, so both rounds must satisfy the same checks.
    for (DWORD process : {DWORD(0), GetCurrentProcessId()}) {
        CStringList modules;
        // If this entry stayed at the head of the list, the order check below would fail, because
        // "s" sorts after the "/" of the program's path.
        modules.AddTail("stale");
        ASSERT_TRUE(ListProcessModules(process, modules, 0));
        EXPECT_GT(modules.GetCount(), 1);
        bool found = false;
        // Starts empty, which sorts before any name, so the first comparison holds.
        CString previous;
        for (POSITION p = modules.GetHeadPosition(); p;) {
            CString name = modules.GetNext(p);
            // The order is by byte value, so capitals come before small letters. Equal neighbours
            // are accepted.
            EXPECT_LE(std::strcmp(previous, name), 0) << previous << " before " << name;
            EXPECT_EQ(std::string(name).find('\\'), std::string::npos) << name;
            found = found || name == self;
            previous = name;
        }
        EXPECT_TRUE(found) << "the program itself is listed";
    }

    CStringList details;
    ASSERT_TRUE(ListProcessModules(0, details, 1));
    bool dated = false;
    for (POSITION p = details.GetHeadPosition(); p;) {
        std::string line = details.GetNext(p).GetString();
        // Path, date and version each end in a tab, even when a column is empty. Code that splits
        // the line can count on three.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
        EXPECT_EQ(line.back(), '\t');
        // The tab is part of the searched prefix, so a longer path that merely begins with the
        // program's path does not match.
        if (line.rfind(std::string(self) + "\t", 0) == 0)
            dated = line.find("\t?\t") == std::string::npos;
    }
    EXPECT_TRUE(dated) << "the detail line reads the program's file";

    CStringList none;
    // The number lies far above the process ids that Linux hands out, so no such process exists.
    EXPECT_FALSE(ListProcessModules(0x7FFFFFF0, none, 0));
}

TEST(VersionInfo, WindowsVersionTexts) {
    // The tested function also looks at registry keys for the product type and a hot fix, so the
    // real ones must not have a say.
    ScratchRegistry registry("windows_version");
    auto record = [](DWORD platform, DWORD major, DWORD minor, const char* servicePack, BYTE product, WORD suite) {
        OSVERSIONINFOEX info = {};
        info.dwOSVersionInfoSize = sizeof(info);
        info.dwPlatformId = platform;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        // The service pack text must fit the fixed array of the structure, including its zero.
        std::strcpy(info.szCSDVersion, servicePack);
        info.wProductType = product;
        info.wSuiteMask = suite;
        return info;
    };
    const BYTE ws = VER_NT_WORKSTATION, srv = VER_NT_SERVER, dc = VER_NT_DOMAIN_CONTROLLER;
    // `extended` tells whether product type and suite in the structure may be used. NT texts
    // contain the service pack twice, after the product and in brackets, so an empty one leaves
    // two blanks before the number. For the 9x family the letter in that field selects the variant
    // instead, as " A" for 98 SE. The Web Edition row has the blade flag alone; with a second flag
    // the same server reads as Standard Edition.
    struct Case {
        OSVERSIONINFOEX info;
        bool extended;
        const char* text;
    } cases[] = {
        {record(VER_PLATFORM_WIN32s, 3, 1, "", 0, 0), true, "Microsoft Win32s 3.1 ()"},
        {record(VER_PLATFORM_WIN32_WINDOWS, 4, 0, " C", 0, 0), true, "Microsoft Windows 95 (OSR2)  4.0 ( C)"},
        {record(VER_PLATFORM_WIN32_WINDOWS, 4, 10, " A", 0, 0), true, "Microsoft Windows 98 SE  4.10 ( A)"},
        {record(VER_PLATFORM_WIN32_WINDOWS, 4, 90, "", 0, 0), true, "Microsoft Windows ME 4.90 ()"},
        {record(VER_PLATFORM_WIN32_WINDOWS, 5, 0, "", 0, 0), true, "Microsoft Windows 9x / Unknown 5.0 ()"},
        {record(VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2", ws, 0), true,
         "Microsoft Windows XP Professional Service Pack 2 5.1 (Service Pack 2)"},
        {record(VER_PLATFORM_WIN32_NT, 5, 1, "", ws, VER_SUITE_PERSONAL), true,
         "Microsoft Windows XP Home Edition  5.1 ()"},
        {record(VER_PLATFORM_WIN32_NT, 5, 2, "Service Pack 1", srv, VER_SUITE_DATACENTER), true,
         "Microsoft Windows Server 2003 Datacenter Edition Service Pack 1 5.2 (Service Pack 1)"},
        {record(VER_PLATFORM_WIN32_NT, 5, 2, "", srv, VER_SUITE_BLADE), true,
         "Microsoft Windows Server 2003 Web Edition  5.2 ()"},
        {record(VER_PLATFORM_WIN32_NT, 5, 2, "", srv, VER_SUITE_BLADE | VER_SUITE_PERSONAL), true,
         "Microsoft Windows Server 2003 Standard Edition  5.2 ()"},
        {record(VER_PLATFORM_WIN32_NT, 5, 0, "", dc, VER_SUITE_ENTERPRISE), true,
         "Microsoft Windows 2000 Advanced Server  5.0 ()"},
        {record(VER_PLATFORM_WIN32_NT, 4, 0, "Service Pack 6", srv, VER_SUITE_ENTERPRISE), true,
         "Microsoft Windows NT Server 4.0, Enterprise Edition Service Pack 6 4.0 (Service Pack 6)"},
        {record(VER_PLATFORM_WIN32_NT, 6, 0, "", ws, 0), true, "Microsoft Windows NT/Unknown Professional  6.0 ()"},
        {record(3, 6, 0, "", 0, 0), true, "Windows - Unknown 6.0 ()"},
    };
    char text[256];
    for (const Case& c : cases) {
        ASSERT_TRUE(WindowsVersionText(c.info, c.extended, text, sizeof(text)));
        EXPECT_STREQ(text, c.text);
    }

    // Without the extended record the product comes from the registry.
    OSVERSIONINFOEX basic = record(VER_PLATFORM_WIN32_NT, 5, 1, "Service Pack 2", 0, 0);
    // The registry has no product type yet, so the function reports failure instead of guessing a
    // product.
    EXPECT_FALSE(WindowsVersionText(basic, false, text, sizeof(text)));
    SetRegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "lanmannt");
    ASSERT_TRUE(WindowsVersionText(basic, false, text, sizeof(text)));
    // The structure's own product type is 0, so "Server" can only come from the registry value.
    EXPECT_STREQ(text, "Microsoft Windows XP Server Service Pack 2 5.1 (Service Pack 2)");

    // NT 4 with Service Pack 6 and the hot fix reads as 6a.
    OSVERSIONINFOEX nt4 = record(VER_PLATFORM_WIN32_NT, 4, 0, "service pack 6", ws, 0);
    // The key's existence is enough, no value is needed. It is created after the table has run,
    // where an NT 4 row with Service Pack 6 expects a plain 6.
    CreateRegKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009");
    ASSERT_TRUE(WindowsVersionText(nt4, true, text, sizeof(text)));
    // The match ignores letter case. Only the product part is reworded to 6a, while the brackets
    // repeat the service pack text exactly as the structure holds it.
    EXPECT_STREQ(text, "Microsoft Windows NT Workstation 4.0  Service Pack 6a 4.0 (service pack 6)");

    // What the system reports: its own name, not a Windows release.
    ASSERT_TRUE(GetWindowsVersionText(text));
    EXPECT_EQ(std::string(text), SystemVersionText());
    EXPECT_EQ(std::string(text).find("Windows"), std::string::npos) << text;
    OSVERSIONINFOEX info;
    int major = 0, minor = 0;
    ASSERT_TRUE(GetWindowsVersionInfo(&info, text, &major, &minor));
    // The separate numbers must agree with the structure filled by the same call, so a caller may
    // use either.
    EXPECT_EQ(major, static_cast<int>(info.dwMajorVersion));
    EXPECT_EQ(minor, static_cast<int>(info.dwMinorVersion));
}

} // namespace

// The resource compiler on small scripts: binary layouts of each resource kind, the preprocessor
// and the errors it reports.
#include "tools/rc/Compiler.h"
#include "tests/support/TestPaths.h"

#include "DialogReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using tlxrc::Compiler;
using tlxrc::Resource;

// Compiles small scripts held in strings and compares the resulting bytes with values worked out
// by hand. A test passes its script to a Compiler, picks a resource by numeric type and name, and
// then reads it at fixed offsets through the little-endian helpers, or through ReadTemplate for
// dialogs. The lookup ignores the language and returns the first match, or null, so resources with
// a string name need a loop of their own. A Compiler accumulates resources, strings and errors
// over its calls, so cases that must not affect each other each create a new one.
const Resource* Find(const Compiler& c, unsigned type, unsigned name) {
    for (const Resource& r : c.Resources())
        if (r.type.isId && r.type.id == type && r.name.isId && r.name.id == name)
            return &r;
    return nullptr;
}

// Reads a 16-bit little-endian value at a byte offset, not an element index. Nothing checks the
// range, so at + 1 must lie inside the vector.
unsigned U16(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8);
}
// The low word comes first: bytes BD 04 EF FE give 0x04BD and 0xFEEF, joined to 0xFEEF04BD.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return U16(d, at) | (U16(d, at + 2) << 16);
}

// Covers the ways a control can be written: short forms with and without text, CONTROL with a
// registered class and with a class keyword, and a title given as a number.
TEST(RcCompiler, DialogExTemplate) {
    Compiler c;
    ASSERT_TRUE(c.CompileText(R"(
#define IDD_X 7
IDD_X DIALOGEX 1, 2, 100, 50
STYLE WS_POPUP | WS_CAPTION
CAPTION "Größe"
FONT 9, "Tahoma", 700, 0, 1
BEGIN
    LTEXT "&Text", -1, 3, 4, 30, 8
    EDITTEXT 11, 3, 14, 30, 12, ES_READONLY | NOT WS_TABSTOP
    CONTROL "", 12, "msctls_trackbar32", WS_TABSTOP, 3, 30, 60, 10, WS_EX_CLIENTEDGE
    CONTROL "Go", 13, BUTTON, BS_DEFPUSHBUTTON, 70, 30, 20, 12
    ICON 300, 14, 80, 4, 0, 0
END)",
                              "."))
        << (c.Errors().empty() ? "" : c.Errors()[0]);
    // Type 5 is a dialog; the name 7 comes from IDD_X, expanded by the preprocessor before the
    // statement is parsed.
    const Resource* r = Find(c, 5, 7);
    ASSERT_TRUE(r);
    Template t;
    ASSERT_TRUE(ReadTemplate(r->data.data(), r->data.size(), t));
    EXPECT_TRUE(t.ex);
    // WS_POPUP 0x80000000, WS_CAPTION 0x00C00000 and DS_SETFONT 0x40. The default WS_SYSMENU is
    // absent because a STYLE statement replaces the default style instead of adding to it.
    EXPECT_EQ(0x80C00040u, t.style); // CAPTION and FONT add their bits
    EXPECT_EQ(u"Größe", t.caption);
    EXPECT_EQ(9u, t.pointSize);
    EXPECT_EQ(700u, t.weight);
    EXPECT_EQ(u"Tahoma", t.face);
    EXPECT_EQ(1, t.x);
    ASSERT_EQ(5u, t.items.size());
    // Short forms add WS_CHILD | WS_VISIBLE and their defaults.
    EXPECT_EQ(0x50020000u, t.items[0].style);
    // 0x82 is the static class. The style above is child 0x40000000, visible 0x10000000 and the
    // WS_GROUP 0x20000 that LTEXT brings along.
    EXPECT_EQ(0x82u, t.items[0].classOrdinal);
    EXPECT_EQ(u"&Text", t.items[0].title);
    // The extended template stores ids in 32 bits, so -1 fills all of them; a plain DIALOG would
    // keep only 0xFFFF.
    EXPECT_EQ(0xFFFFFFFFu, t.items[0].id);
    // EDITTEXT starts at 0x50810000 with border and tab stop. ES_READONLY adds 0x800 and NOT
    // clears 0x10000, which leaves 0x50800800.
    EXPECT_EQ(0x50800800u, t.items[1].style); // NOT removed the tab stop
    EXPECT_EQ(0x81u, t.items[1].classOrdinal);
    // A class name that is not one of the predefined keywords stays a string in the template.
    EXPECT_EQ(u"msctls_trackbar32", t.items[2].className);
    // CONTROL has its style before the coordinates, so the value after them is the extended style.
    EXPECT_EQ(0x200u, t.items[2].exStyle);
    EXPECT_EQ(0x50010000u, t.items[2].style);
    EXPECT_EQ(0x80u, t.items[3].classOrdinal); // a class keyword becomes its ordinal
    // CONTROL adds only child and visible. The DEFPUSHBUTTON short form would also have set the
    // tab stop.
    EXPECT_EQ(0x50000001u, t.items[3].style);
    // ICON takes a number where other controls have a text, and the template keeps it as an
    // ordinal, not as the string "300".
    EXPECT_EQ(300u, t.items[4].titleOrdinal);
}

// Without STYLE, CAPTION or FONT the default style goes out unchanged and the template has no font
// fields. IDOK resolves although the script defines nothing, because such constants are built in.
TEST(RcCompiler, PlainDialogTemplateAndDefaults) {
    Compiler c;
    ASSERT_TRUE(c.CompileText("5 DIALOG 0, 0, 40, 20\nBEGIN\n PUSHBUTTON \"OK\", IDOK, 1, 1, 20, 10\nEND\n", "."));
    Template t;
    const Resource* r = Find(c, 5, 5);
    ASSERT_TRUE(r && ReadTemplate(r->data.data(), r->data.size(), t));
    EXPECT_FALSE(t.ex);
    EXPECT_EQ(0x80880000u, t.style); // WS_POPUP | WS_BORDER | WS_SYSMENU
    ASSERT_EQ(1u, t.items.size());
    EXPECT_EQ(1u, t.items[0].id);
    // Child, visible and tab stop; the push button type itself is 0 and adds no bit.
    EXPECT_EQ(0x50010000u, t.items[0].style);
}

// Arithmetic works on 32-bit values and wraps the way the platform's compiler does, at the edges too.
TEST(RcCompiler, ExpressionsWrapAt32Bits) {
    // STYLE serves as the probe: its value is stored whole in 32 bits, and without CAPTION or FONT
    // no other bits are mixed in. Operands count as signed, so 0xFFFFFFFF * 0xFFFFFFFF is -1 * -1
    // = 1, and -7 / 2 rounds toward zero to -3. Shifts bind weaker than minus: (20 - 1) << 1 = 38.
    struct Case {
        const char* style;
        uint32_t expect;
    } cases[] = {{"0x80000000 / -1", 0x80000000u},
                 {"0xFFFFFFFF * 0xFFFFFFFF", 1u},
                 {"0x80000000 % -1", 0u},
                 {"(2 + 3) * 4 - 1 << 1", 38u},
                 {"-7 / 2", 0xFFFFFFFDu}};
    // A new compiler for each case, since each script defines dialog 1 in the same language and a
    // second one would be a duplicate.
    for (const Case& k : cases) {
        Compiler c;
        ASSERT_TRUE(c.CompileText(std::string("1 DIALOG 0, 0, 1, 1\nSTYLE ") + k.style + "\nBEGIN\nEND\n", "."))
            << k.style;
        Template t;
        const Resource* r = Find(c, 5, 1);
        ASSERT_TRUE(r && ReadTemplate(r->data.data(), r->data.size(), t));
        EXPECT_EQ(k.expect, t.style) << k.style;
    }
}

// Walks both menu formats byte by byte. In the old one a popup has flags and text but no id, while
// a plain item has flags, id and text; the last item of each level carries the end flag.
TEST(RcCompiler, MenusCarryEndAndPopupFlags) {
    Compiler c;
    ASSERT_TRUE(c.CompileText(R"(
1 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 100
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 101, CHECKED, GRAYED
    END
END
2 MENUEX
BEGIN
    POPUP "&Edit", 0, 0, 0
    BEGIN
        MENUITEM "&Copy", 200, MFT_STRING, MFS_DEFAULT
    END
END)",
                              "."));
    const std::vector<uint8_t>& m = Find(c, 4, 1)->data;
    // The first two words are the menu header; the items start behind them.
    size_t at = 4;
    EXPECT_EQ(0x90u, U16(m, at)); // MF_POPUP | MF_END: the only top item
    // Two bytes of flags and six UTF-16 units, the terminator included, take the offset from 4 to
    // 18.
    at += 2 + 2 * 6;              // "&File"
    EXPECT_EQ(0u, U16(m, at));
    EXPECT_EQ(100u, U16(m, at + 2));
    at += 4 + 2 * 6;           // "&Open"
    EXPECT_EQ(0u, U16(m, at)); // separator: flags 0, id 0, empty text
    EXPECT_EQ(0u, U16(m, at + 2));
    // Flags, id and a lone terminator: three words for the separator.
    at += 6;
    EXPECT_EQ(0x89u, U16(m, at)); // CHECKED | GRAYED | MF_END
    EXPECT_EQ(101u, U16(m, at + 2));

    const std::vector<uint8_t>& x = Find(c, 4, 2)->data;
    EXPECT_EQ(1u, U16(x, 0));
    EXPECT_EQ(4u, U16(x, 2));
    // An extended menu has an 8-byte header. Each item then holds type, state and id as 32-bit
    // values, so its flag word is at offset 12 of the item.
    EXPECT_EQ(0x81u, U16(x, 8 + 12)); // popup and last
    size_t item = 8 + 12 + 2 + 2 * 6; // "&Edit"
    // The popup's text ends at byte 34. Its help id must start on a multiple of four, so 34 is
    // rounded up to 36, and the first child begins at 40.
    item = (item + 3) & ~size_t(3);
    item += 4; // help id
    EXPECT_EQ(0x1000u, U32(x, item + 4));
    EXPECT_EQ(200u, U32(x, item + 8));
    EXPECT_EQ(0x80u, U16(x, item + 12));
}

// LANGUAGE applies to the statements that follow it, so both the accelerators and the strings are
// German.
TEST(RcCompiler, AcceleratorsAndStringBlocks) {
    Compiler c;
    ASSERT_TRUE(c.CompileText(R"(
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
9 ACCELERATORS
BEGIN
    "^C", 1
    "a", 2, VIRTKEY, SHIFT, ALT
    VK_F5, 3, VIRTKEY
END
STRINGTABLE
BEGIN
    16 "eins"
    18, "drei" "ßig"
END)",
                              "."));
    const Resource* a = Find(c, 9, 9);
    ASSERT_TRUE(a);
    // Three entries of 8 bytes each: flags, key, command id and a padding word.
    ASSERT_EQ(24u, a->data.size());
    EXPECT_EQ(0u, U16(a->data, 0));
    EXPECT_EQ(3u, U16(a->data, 2)); // Ctrl+C
    // FVIRTKEY 1, FSHIFT 4 and FALT 0x10. The first entry had no VIRTKEY and therefore holds a
    // character code, where ^C is 3.
    EXPECT_EQ(0x15u, U16(a->data, 8));
    EXPECT_EQ((unsigned)'A', U16(a->data, 10)); // virtual keys are upper case
    EXPECT_EQ(0x81u, U16(a->data, 16));         // the last entry is marked
    EXPECT_EQ(0x74u, U16(a->data, 18));
    EXPECT_EQ(0x407u, a->language);

    // A block's name is id / 16 + 1, so 16 / 16 + 1 = 2.
    const Resource* s = Find(c, 6, 2); // ids 16..31
    ASSERT_TRUE(s);
    const std::vector<uint8_t>& d = s->data;
    EXPECT_EQ(4u, U16(d, 0));
    EXPECT_EQ((unsigned)'e', U16(d, 2));
    EXPECT_EQ(0u, U16(d, 10)); // id 17: empty
    EXPECT_EQ(7u, U16(d, 12)); // "dreißig": adjacent strings joined, ß one unit
    // The count of id 18 is at byte 12 and its text starts at 14; ß is the fifth unit, 8 bytes
    // further on.
    EXPECT_EQ(0xDFu, U16(d, 12 + 2 + 4 * 2));
    // Ids 19 to 31 have no string, but each of these 13 slots still takes a zero count word.
    // Without them, lookups by position inside the block would fail.
    EXPECT_EQ(12u + 2 + 14 + 13 * 2, d.size());
}

// Checks the fixed part of the version record at its exact offsets, and the nested blocks only by
// searching for their text.
TEST(RcCompiler, VersionRecordLayout) {
    Compiler c;
    ASSERT_TRUE(c.CompileText(R"(
1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 5,6,7,8
FILETYPE VFT_DLL
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040704b0"
        BEGIN
            VALUE "ProductName", "Talvix"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x407, 1200
    END
END)",
                              "."));
    const std::vector<uint8_t>& v = c.VersionRecord();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v, Find(c, 16, 1)->data);
    // The record starts with its own total length, followed by the length of the fixed value, 52
    // bytes.
    EXPECT_EQ(v.size(), U16(v, 0));
    EXPECT_EQ(52u, U16(v, 2));
    // The 6-byte header and 16 units of key end at byte 38; padding to a multiple of four puts the
    // fixed value at 40.
    EXPECT_EQ(0xFEEF04BDu, U32(v, 40)); // after the header and "VS_VERSION_INFO", padded
    // Each version is two 32-bit values with two numbers apiece: 1,2 becomes 0x00010002.
    EXPECT_EQ(0x00010002u, U32(v, 48));
    EXPECT_EQ(0x00030004u, U32(v, 52));
    EXPECT_EQ(0x00050006u, U32(v, 56));
    // The file type is 36 bytes into the fixed value; VFT_DLL is 2.
    EXPECT_EQ(2u, U32(v, 40 + 36));
    std::u16string all(reinterpret_cast<const char16_t*>(v.data()), v.size() / 2);
    EXPECT_NE(std::u16string::npos, all.find(u"ProductName"));
    EXPECT_NE(std::u16string::npos, all.find(u"Talvix"));
}

TEST(RcCompiler, PreprocessorConditionsAndDefines) {
    Compiler c;
    // Must come before compiling: the stored definitions are handed to a new preprocessor at the
    // start of each run.
    c.Define("FROM_COMMAND_LINE", "3");
    ASSERT_TRUE(c.CompileText(R"(
#define BASE 100
#define NEXT (BASE + 1)
#if defined(FROM_COMMAND_LINE) && FROM_COMMAND_LINE > 2
STRINGTABLE BEGIN NEXT "yes" END
#else
STRINGTABLE BEGIN NEXT "no" END
#endif
#ifdef APSTUDIO_INVOKED
this is not a script
#endif
/* a comment
   over lines */ STRINGTABLE BEGIN BASE "base" END // trailing
)",
                              "."))
        << c.Errors()[0];
    // 100 / 16 + 1 = 7. NEXT expands to (100 + 1), which is evaluated as the string id.
    const Resource* s = Find(c, 6, 7); // ids 96..111
    ASSERT_TRUE(s);
    // Ids 96 to 99 are empty and take 8 bytes. "base" then needs 2 + 8 bytes, which puts the count
    // of id 101 at 18.
    EXPECT_EQ(4u, U16(s->data, 8));  // id 100: "base"
    EXPECT_EQ(3u, U16(s->data, 18)); // id 101: "yes"
    EXPECT_EQ((unsigned)'y', U16(s->data, 20));
}

TEST(RcCompiler, ErrorsNameTheFileLineAndCause) {
    // Each macro names the one before twice: 2^31 tokens, were they all expanded.
    std::string doubling = "#define M0 1\n";
    for (int i = 1; i < 32; ++i)
        doubling +=
            "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
    doubling += "1 RCDATA BEGIN M31 END\n";
    struct Case {
        const char* script;
        const char* expect;
    } cases[] = {
        {"1 DIALOG 0,0,1,1\nBEGIN\n PUSHBUTTON \"x\", IDC_NOPE, 0,0,1,1\nEND", "<text>:3: 'IDC_NOPE' is not defined"},
        {"STRINGTABLE\nBEGIN\n 1 \"open\nEND", "<text>:3: unterminated string"},
        {"STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END", "defined twice"},
        {"1 MENU\nBEGIN\n MENUITEM \"x\", 1\n", "END expected"},
        {"#include \"missing.h\"\n", "cannot find include file \"missing.h\""},
        {"1 ICON \"missing.ico\"", "cannot find file \"missing.ico\""},
        {"#if 1\n", "#if without #endif"},
        {"1 DIALOG 0,0,1,1 BEGIN FROBNICATE 1, 2 END", "unknown control statement FROBNICATE"},
        {"1 DIALOG 0,0,1,1 BEGIN END\nLANGUAGE 7, 1\n1 DIALOG 0,0,1,1 BEGIN END\nLANGUAGE 9, 1\n"
         "1 DIALOG 0,0,2,2 BEGIN END",
         "<text>:5: duplicate resource: type 5, name 1, language 1033"},
        {"Main MENU BEGIN END\nMAIN MENU BEGIN END", "duplicate resource: type 4, name MAIN"},
        {"1 DIALOG 0,0,1,1\nFONT 2048, \"Tahoma\"\nBEGIN END", "<text>:2: font size 2048 out of range (0..72)"},
        {doubling.c_str(), "<text>:33: macro expansion longer than 1000000 tokens"},
    };
    for (const Case& k : cases) {
        Compiler c;
        EXPECT_FALSE(c.CompileText(k.script, "."));
        // Must stop the test here, because the next line reads the first error.
        ASSERT_FALSE(c.Errors().empty()) << k.script;
        EXPECT_NE(std::string::npos, c.Errors()[0].find(k.expect)) << c.Errors()[0];
    }
}

TEST(RcCompiler, IconFileBecomesGroupAndImages) {
    Compiler c;
    ASSERT_TRUE(c.CompileText("7 ICON \"demo.ico\"\n8 CURSOR \"demo.cur\"\n9 BITMAP \"demo.bmp\"", TLX_RC_TEST_DIR))
        << c.Errors()[0];
    const Resource* group = Find(c, 14, 7);
    ASSERT_TRUE(group);
    // A 6-byte header and 14 bytes for each of the two images. Unlike the icon file's entries,
    // these end in a 16-bit image id instead of a file offset.
    ASSERT_EQ(6u + 2 * 14, group->data.size());
    EXPECT_EQ(2u, U16(group->data, 4));
    EXPECT_EQ(16u, group->data[6]);
    EXPECT_EQ(32u, U16(group->data, 6 + 6)); // bit count
    unsigned firstId = U16(group->data, 6 + 12);
    // The images are resources of their own, type 3 for icons and 1 for cursors, reached through
    // the id in the group.
    const Resource* image = Find(c, 3, firstId);
    ASSERT_TRUE(image);
    EXPECT_EQ(U32(group->data, 6 + 8), image->data.size());
    EXPECT_EQ(40u, U32(image->data, 0));
    const Resource* cursorGroup = Find(c, 12, 8);
    ASSERT_TRUE(cursorGroup);
    // Cursor entries have 16-bit width and height, and the height counts the colour and mask rows
    // together: 16 + 16.
    EXPECT_EQ(32u, U16(cursorGroup->data, 6 + 2)); // height doubled
    const Resource* cursor = Find(c, 1, U16(cursorGroup->data, 6 + 12));
    ASSERT_TRUE(cursor);
    // A cursor image starts with two words for the hot spot, and its bitmap header follows them;
    // an icon image starts with the header.
    EXPECT_EQ(3u, U16(cursor->data, 0)); // hot spot first
    EXPECT_EQ(5u, U16(cursor->data, 2));
    const Resource* bmp = Find(c, 2, 9);
    ASSERT_TRUE(bmp);
    // The 14-byte file header is dropped, so the resource begins with the bitmap header.
    EXPECT_EQ(78u - 14, bmp->data.size());
}

// Scripts compiled together share string blocks: each keeps its strings, none is defined twice.
TEST(RcCompiler, StringTablesOfSeveralScriptsShareTheirBlocks) {
    Compiler c;
    ASSERT_TRUE(c.CompileText("STRINGTABLE BEGIN 1 \"one\" END", "."));
    // The same compiler again: the second script adds to the block that the first one already
    // wrote.
    ASSERT_TRUE(c.CompileText("STRINGTABLE BEGIN 2 \"two\" END", "."));
    int blocks = 0;
    for (const Resource& r : c.Resources())
        blocks += r.type == tlxrc::ResId{true, 6, ""};
    EXPECT_EQ(1, blocks);
    const Resource* block = Find(c, 6, 1);
    ASSERT_TRUE(block);
    // Id 0 is an empty slot, then come "one" and "two", each with its count: 2 + 8 + 8 = 18 bytes.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 3, 0, 'o', 0, 'n', 0, 'e', 0, 3, 0, 't', 0, 'w', 0, 'o', 0}),
              std::vector<uint8_t>(block->data.begin(), block->data.begin() + 18));
    EXPECT_FALSE(c.CompileText("STRINGTABLE BEGIN 1 \"again\" END", "."));
    // Errors are appended over all calls, so the newest is at the back.
    EXPECT_NE(std::string::npos, c.Errors().back().find("string 1 is defined twice"));
}

// An image entry too short to hold a picture header is refused without reading past the file.
TEST(RcCompiler, IconFileWithCutImageIsRefused) {
    // The entry's 8 bytes do lie inside the 30-byte file, so a check of offset and size alone
    // would accept it; the header it should hold needs 40.
    std::vector<char> f = {0,  0,  1, 0, 1,  0,                                 // icon directory, one entry
                           16, 16, 0, 0, 1,  0, 32, 0, 8, 0, 0, 0, 22, 0, 0, 0, // 8 bytes at offset 22
                           40, 0,  0, 0, 16, 0, 0,  0};
    std::string dir = TLX_TEST_BINARY_DIR;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(dir + "/cut_image.ico", std::ios::binary).write(f.data(), (std::streamsize)f.size());
    Compiler c;
    EXPECT_FALSE(c.CompileText("1 ICON \"cut_image.ico\"", dir));
    ASSERT_FALSE(c.Errors().empty());
    EXPECT_NE(std::string::npos, c.Errors()[0].find("damaged image entry")) << c.Errors()[0];
    std::remove((dir + "/cut_image.ico").c_str());
}

// Scripts written on other systems: backslashes, other letter case, the _WIN32 guard.
TEST(RcCompiler, ScriptsFromOtherSystems) {
    // The #include has single backslashes, the BITMAP string doubled ones, because only the latter
    // is read with escapes.
    Compiler c;
    ASSERT_TRUE(c.CompileText("#include \"..\\rc\\DEMO_RESOURCE.H\"\n"
                              "#ifdef _WIN32\nLANGUAGE LANG_GERMAN, SUBLANG_GERMAN\n#pragma code_page(1252)\n#endif\n"
                              "IDB_DEMO BITMAP \"..\\\\rc\\\\Demo.BMP\"\n",
                              TLX_RC_TEST_DIR))
        << c.Errors()[0];
    // IDB_DEMO gets its value 302 from the included header, so finding this resource shows that
    // the header was found too.
    const Resource* bmp = Find(c, 2, 302);
    ASSERT_TRUE(bmp);
    // German shows that the _WIN32 branch was taken; otherwise the language would be 0x409.
    EXPECT_EQ(0x407u, bmp->language);
}

TEST(RcCompiler, GeneratedSourceRegistersEveryResource) {
    Compiler c;
    ASSERT_TRUE(c.CompileText("STRINGTABLE BEGIN 1 \"a\" END\nNAMED RCDATA BEGIN 1, 2L, \"xy\" END\n"
                              "100 DLGINIT BEGIN 1001, 0x403, 3, 0, \"ab\\000\" 0 END",
                              "."));
    const Resource* init = Find(c, 240, 100);
    ASSERT_TRUE(init);
    // Plain numbers are words: 1001 is E9 03. The string adds its bytes without a terminator, here
    // with an escaped zero at the end, and the last 0 follows at once at an odd offset, without
    // padding.
    EXPECT_EQ((std::vector<uint8_t>{0xE9, 0x03, 0x03, 0x04, 3, 0, 0, 0, 'a', 'b', 0, 0, 0}), init->data);
    std::string src = tlxrc::GenerateSource(c.Resources(), c.VersionRecord());
    // Three records: the string block, NAMED and the DLGINIT data.
    EXPECT_NE(std::string::npos, src.find("TlxRegisterResources(kRecords, kRecords, 3)"));
    EXPECT_NE(std::string::npos, src.find("\"NAMED\""));
    EXPECT_EQ(std::string::npos, src.find(".tlx_version"));
    const Resource* raw = nullptr;
    for (const Resource& r : c.Resources())
        if (!r.name.isId)
            raw = &r;
    ASSERT_TRUE(raw);
    // The L suffix makes 2 a 32-bit value, while 1 stays a word.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 'x', 'y'}), raw->data);
}

} // namespace

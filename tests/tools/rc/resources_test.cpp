// The demonstration script as the program sees it: compiled at build time, linked in, and read
// through the resource, string, locale and picture calls in both languages.
#include "platform/gdi/Icon.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Version.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/WinError.h"

#include "DialogReader.h"
#include "demo_resource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Calls the Win32-style resource functions on data linked into this very program, and compares
// texts, templates, pixels and version fields with the demonstration script. The module handle
// comes from the address of a function in the program; some calls pass null instead, which means
// the program as well. What a lookup finds depends on the thread's language, so tests that rely on
// it hold a ThreadLanguage for the length of a scope.
HMODULE Module() {
    return TlxResourceModuleOf(reinterpret_cast<const void*>(&Module));
}

// Switches the thread's language for one test and back.
struct ThreadLanguage {
    // The old language is saved in the initialiser list, before the body changes it.
    explicit ThreadLanguage(LCID lcid) : old(GetThreadLocale()) { EXPECT_TRUE(SetThreadLocale(lcid)); }
    // Also runs when a failed ASSERT leaves the test early, so the next test still starts with the
    // old language.
    ~ThreadLanguage() { SetThreadLocale(old); }
    LCID old;
};

// The size is in bytes and includes the terminator. Besides fetching the text, it checks that the
// returned length matches what is in the buffer.
std::string Str(UINT id, int size = 256) {
    std::vector<char> buf(size);
    int n = LoadString(Module(), id, buf.data(), size);
    EXPECT_EQ((int)strlen(buf.data()), n);
    return buf.data();
}

// Each scope ends before the next begins, so the languages don't nest.
TEST(Resources, StringsFollowTheThreadLanguageWithFallbacks) {
    {
        ThreadLanguage de(0x0407);
        EXPECT_EQ("Grüß Gott, \"Welt\"\nZeile zwei", Str(IDS_GREETING));
        EXPECT_EQ("Nur deutsch", Str(IDS_ONLY_GERMAN));
        EXPECT_EQ("A string in the third block", Str(IDS_LONG)); // only in English
        // Five bytes are left for text. G, r and the two-byte ü use four; ß needs two more and is
        // dropped whole.
        EXPECT_EQ("Grü", Str(IDS_GREETING, 6));                  // never cut inside "ß"
    }
    {
        ThreadLanguage en(0x0409);
        EXPECT_EQ("Hello, \"world\"\nline two", Str(IDS_GREETING));
        EXPECT_EQ("Nur deutsch", Str(IDS_ONLY_GERMAN)); // its block exists only in German
    }
    {
        // The low ten bits are the primary language: 0x0807 and 0x0407 both give 7.
        ThreadLanguage swiss(0x0807); // same primary language as German
        EXPECT_EQ("Grüß Gott, \"Welt\"\nZeile zwei", Str(IDS_GREETING));
    }
    {
        ThreadLanguage french(0x040C); // no French: German first, as the program's default
        EXPECT_EQ("Grüß Gott, \"Welt\"\nZeile zwei", Str(IDS_GREETING));
    }
    // Filled beforehand, so the check below can tell an emptied buffer from an untouched one.
    char buf[8] = "x";
    EXPECT_EQ(0, LoadString(Module(), 5, buf, sizeof buf)); // an empty slot of an existing block
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, LoadString(Module(), 999, buf, sizeof buf));
    // With no room even for a terminator the call reports 0.
    EXPECT_EQ(0, LoadString(Module(), IDS_TITLE, buf, 0));
    WCHAR wide[32];
    ThreadLanguage de(0x0407);
    // The count is in UTF-16 units and leaves out the terminator.
    EXPECT_EQ(11, LoadStringW(Module(), IDS_TITLE, wide, 32));
    EXPECT_EQ(u"Talvix Demo", std::u16string(wide));
}

TEST(Resources, DialogsInBothLanguages) {
    // One id has two templates, DIALOGEX in German and plain DIALOG in English, so the loop covers
    // both formats.
    for (LCID lcid : {0x0407u, 0x0409u}) {
        ThreadLanguage lang(lcid);
        HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(IDD_DEMO), RT_DIALOG);
        ASSERT_TRUE(r);
        const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
        Template t;
        // The resource's size limits how far the reader may go.
        ASSERT_TRUE(ReadTemplate(p, SizeofResource(nullptr, r), t));
        if (lcid == 0x0407) {
            EXPECT_TRUE(t.ex);
            EXPECT_EQ(u"Einstellungen für Größe", t.caption);
            ASSERT_EQ(13u, t.items.size());
            EXPECT_EQ(u"msctls_trackbar32", t.items[9].className);
            EXPECT_EQ((unsigned)IDI_DEMO, t.items[10].titleOrdinal);
            EXPECT_EQ(0u, t.items[7].style & 0x00800000); // NOT WS_BORDER
        } else {
            EXPECT_FALSE(t.ex);
            EXPECT_EQ(u"Settings", t.caption);
            EXPECT_EQ(4u, t.items.size());
        }
    }
    // An explicit language finds only related languages.
    EXPECT_TRUE(FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_DEMO), 0x0409));
    // Clears the code, so the value checked afterwards must come from the failed lookup.
    SetLastError(0);
    // A language named in the call has no fallback to the default, unlike the thread's French in
    // the string test.
    EXPECT_FALSE(FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(IDD_DEMO), 0x040C));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_LANG_NOT_FOUND, GetLastError());
    EXPECT_FALSE(FindResource(nullptr, "NO_SUCH_DIALOG", RT_DIALOG));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    // A handle that belongs to no module finds nothing, although the same id exists in the
    // program.
    EXPECT_FALSE(FindResource((HMODULE)(uintptr_t)0x1234, MAKEINTRESOURCE(IDD_DEMO), RT_DIALOG));
    EXPECT_TRUE(FindResource(Module(), MAKEINTRESOURCE(IDD_DEMO), RT_DIALOG));
    // 4 is the type number of menus.
    EXPECT_TRUE(FindResource(nullptr, MAKEINTRESOURCE(IDR_DEMO_MENU), MAKEINTRESOURCE(4)));
    EXPECT_TRUE(FindResource(nullptr, MAKEINTRESOURCE(IDR_DEMO_ACCEL), RT_ACCELERATOR));
}

TEST(Resources, ThreadLocaleIsPerThreadAndUserLocaleComesFromPosixNames) {
    ThreadLanguage de(0x0407);
    LCID other = 0;
    // The new thread starts with the user's default, not with the German set here. The join must
    // come first, since it makes the write to other visible.
    std::thread([&] { other = GetThreadLocale(); }).join();
    EXPECT_EQ(GetUserDefaultLCID(), other);
    EXPECT_EQ(0x0407u, GetThreadLocale());
    // A rejected value leaves the current language in place.
    EXPECT_FALSE(SetThreadLocale(0));
    EXPECT_EQ(0x0407u, GetThreadLocale());
    // The encoding and the part after @ are ignored. The territory selects the sublanguage in the
    // bits from ten up: de_AT is 7 + (3 << 10) = 0x0C07. C, POSIX, an empty name and unknown ones
    // end up as 0x0409.
    struct {
        const char* name;
        LCID lcid;
    } cases[] = {{"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},       {"en_GB.UTF-8@euro", 0x0809},
                 {"en_US", 0x0409},       {"fr_CA.UTF-8", 0x0C0C}, {"fr_FR", 0x040C},
                 {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
                 {"xx_YY", 0x0409}};
    for (const auto& k : cases)
        EXPECT_EQ(k.lcid, TlxLcidFromPosixLocale(k.name)) << k.name;
}

TEST(Resources, PicturesFromResources) {
    HBITMAP bmp = LoadBitmap(Module(), MAKEINTRESOURCE(IDB_DEMO));
    ASSERT_TRUE(bmp);
    HDC dc = CreateCompatibleDC(nullptr);
    // Kept so that the bitmap can be taken out of the context again before it is deleted.
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 0));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 2, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 1));
    SelectObject(dc, old);
    DeleteObject(bmp);
    EXPECT_FALSE(LoadBitmap(Module(), MAKEINTRESOURCE(999)));

    // The icon's 16 x 16 image is red with two transparent columns; the 32 x 32 one is blue.
    HICON small = (HICON)LoadImage(Module(), MAKEINTRESOURCE(IDI_DEMO), IMAGE_ICON, 16, 16, 0);
    HICON large = LoadIcon(Module(), MAKEINTRESOURCE(IDI_DEMO));
    ASSERT_TRUE(small);
    ASSERT_TRUE(large);
    EXPECT_EQ(large, LoadIcon(Module(), MAKEINTRESOURCE(IDI_DEMO))); // shared
    HBITMAP canvas = CreateBitmap(40, 40, 1, 32, nullptr);
    SelectObject(dc, canvas);
    RECT all{0, 0, 40, 40};
    // On white, pixels the icon leaves out can be told from red and blue ones.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, 16. The white pixel
    // at x = 16 below confirms that nothing was stretched.
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 5));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 2, 5));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 15, 15));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 16, 5));
    DrawIcon(dc, 0, 0, large);
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 31, 31));
    ICONINFO info;
    // Returns bitmaps that belong to the caller, so each successful call here is followed by two
    // deletions.
    ASSERT_TRUE(GetIconInfo(large, &info));
    EXPECT_TRUE(info.fIcon);
    // An icon reports its centre as the hot spot: 32 / 2.
    EXPECT_EQ(16u, info.xHotspot);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(small));
    // The handle is gone after the first call, so the second is refused.
    EXPECT_FALSE(DestroyIcon(small));

    // At its own size the cursor keeps its hot spot; LoadCursor gives the standard size, 32.
    HCURSOR cursor = (HCURSOR)LoadImage(Module(), MAKEINTRESOURCE(IDC_DEMO_CURSOR), IMAGE_CURSOR, 0, 0, 0);
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(3u, info.xHotspot);
    EXPECT_EQ(5u, info.yHotspot);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(cursor);
    cursor = LoadCursor(Module(), MAKEINTRESOURCE(IDC_DEMO_CURSOR));
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    // The hot spot is scaled with the picture from 16 to 32: 3 becomes 6 and 5 becomes 10.
    EXPECT_EQ(6u, info.xHotspot);
    EXPECT_EQ(10u, info.yHotspot);
    BITMAP bm;
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(32, bm.bmWidth);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The standard cursors exist without any resource and are shared.
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow, LoadCursor(nullptr, IDC_ARROW));
    // Destroying a shared cursor reports success but leaves it alive, as the next call on the same
    // handle shows.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_TRUE(GetIconInfo(arrow, &info));
    EXPECT_EQ(0u, info.xHotspot);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_FALSE(LoadCursor(nullptr, MAKEINTRESOURCE(1)));
    // The canvas must be out of the context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
}

// The version record is also in the ".tlx_version" section of the program file.
TEST(Resources, VersionRecordInItsElfSection) {
    // Compares the linked-in record with the section found by walking the ELF file by hand, then
    // reads its fields through the version calls.
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_TRUE(r);
    const BYTE* rec = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
    std::vector<BYTE> record(rec, rec + SizeofResource(nullptr, r));

    std::ifstream f("/proc/self/exe", std::ios::binary);
    std::vector<BYTE> elf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A 64-bit ELF header has 64 bytes, and the fields read below end exactly there.
    ASSERT_GT(elf.size(), 64u);
    auto u16 = [&](size_t at) { return (unsigned)(elf[at] | (elf[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return (uint32_t)(u16(at) | (u16(at + 2) << 16)); };
    auto u64 = [&](size_t at) { return (uint64_t)u32(at) | ((uint64_t)u32(at + 4) << 32); };
    // Offset of the section header table; the next line reads its entry size, its entry count and
    // the index of the section that holds the names.
    uint64_t shoff = u64(0x28);
    unsigned shentsize = u16(0x3A), shnum = u16(0x3C), shstrndx = u16(0x3E);
    uint64_t strtab = u64(shoff + (uint64_t)shstrndx * shentsize + 0x18);
    bool found = false;
    for (unsigned i = 0; i < shnum; ++i) {
        size_t sh = shoff + (size_t)i * shentsize;
        // A section header starts with an offset into the name table, where the name ends with a
        // zero byte.
        std::string name(reinterpret_cast<const char*>(&elf[strtab + u32(sh)]));
        if (name != ".tlx_version")
            continue;
        // File offset and size of the section; they are compared with the file's length before any
        // bytes are copied.
        uint64_t off = u64(sh + 0x18), size = u64(sh + 0x20);
        ASSERT_LE(off + size, elf.size());
        EXPECT_EQ(record, std::vector<BYTE>(elf.begin() + off, elf.begin() + off + size));
        found = true;
    }
    // The loop checks nothing when no section has this name, so the flag is what makes that case
    // fail.
    EXPECT_TRUE(found);
    std::u16string all(reinterpret_cast<const char16_t*>(record.data()), record.size() / 2);
    EXPECT_NE(std::u16string::npos, all.find(u"Talvix demonstration"));

    // The kernel's version calls read the same record from the program file.
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, self, MAX_PATH), 0u);
    DWORD handle = 0, size = GetFileVersionInfoSize(self, &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfo(self, handle, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The pointer returned leads into block, which therefore has to outlive fixed, text and
    // translation.
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(0x00010002u, fixed->dwFileVersionMS);
    // The last two numbers of the file version, 5 and 7, 16 bits each.
    EXPECT_EQ(0x00050007u, fixed->dwFileVersionLS);
    char* text = nullptr;
    // The key is language and code page in hexadecimal: 0409 is 0x409 and 04b0 is 1200, the same
    // pair the translation holds below.
    ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\FileDescription",
                              reinterpret_cast<void**>(&text), &len));
    EXPECT_STREQ("Talvix demonstration", text);
    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValue(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
    EXPECT_EQ(4u, len);
    EXPECT_EQ(0x409, translation[0]);
    EXPECT_EQ(1200, translation[1]);
}

} // namespace

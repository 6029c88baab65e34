// The folder browser driven like a user, with its callback; item lists; and the shell's file
// information with the system image list.
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/TestPaths.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/DialogFrame.h"
#include "platform/comctl/ItemIdList.h"
#include "platform/comctl/ShellFileInfo.h"
#include "platform/user/Render.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace tlx::test;

// Control ids inside the folder browser; they have to agree with the ones the dialog gives its
// controls.
constexpr int kTree = 0x3741, kNewFolder = 0x3746, kStatus = 0x3743;

// One call of the callback. The path is filled for BFFM_SELCHANGED and stays empty for other
// messages.
struct Seen {
    UINT msg;
    std::string path;
};
// The callback is a plain function, so it shares its record and the start folder with the tests
// through these globals. Both are set in SetUp, before a dialog can call it.
std::vector<Seen> g_seen;
std::string g_start;

int CALLBACK Callback(HWND dlg, UINT msg, LPARAM lParam, LPARAM) {
    char path[MAX_PATH] = "";
    if (msg == BFFM_SELCHANGED) {
        SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
        SendMessage(dlg, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
    }
    // Recorded before the selection is set below, because setting it calls this function again
    // with BFFM_SELCHANGED. Recording afterwards would put that inner call ahead of
    // BFFM_INITIALIZED.
    g_seen.push_back({msg, path});
    // TRUE says that the last argument is a path string and not an item list.
    if (msg == BFFM_INITIALIZED)
        SendMessage(dlg, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(g_start.c_str()));
    return 0;
}

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        std::filesystem::create_directories(temp.path() + "/Discs.1/Holiday 2026");
        // A file beside the subfolder, which the browser must not offer.
        std::ofstream(temp.path() + "/Discs.1/readme.txt") << "x";
        g_start = temp.windows() + "\\Discs.1";
        g_seen.clear();
        bi = BROWSEINFO{};
        bi.lpszTitle = "Select a VIDEO_TS folder from Disk";
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_STATUSTEXT;
        bi.lpfn = Callback;
        // The dialog writes the chosen folder's display name here without being told a size; the
        // buffer has to hold MAX_PATH characters.
        bi.pszDisplayName = name;
    }
    static DialogScript::Step Down() { return Key(VK_DOWN); }

    TempFolder temp;
    BROWSEINFO bi{};
    char name[MAX_PATH] = "";
};

// The drives the dialogs list beside the home folder and the file system: discs and removable media only,
// not every mount of the system.
TEST(MountedMediaTest, OnlyDiscsAndRemovableMediaBecomeDrives) {
    // Each line has the form of a mount table: device, mount point, file system, options and two
    // numbers. Such tables write a space as the octal escape \040, so USB\040STICK must come out
    // as "USB STICK".
    struct Row {
        const char* line;
        const char* drive; // "" when not listed
    } rows[] = {
        {"/dev/sr0 /media/anna/HOLIDAY_2026 iso9660 ro,nosuid 0 0", "HOLIDAY_2026"},
        {"/dev/sr1 /srv/discs/backup udf ro 0 0", "backup"},
        {"/dev/sdb1 /run/media/anna/USB\\040STICK vfat rw 0 0", "USB STICK"},
        {"/dev/sdc1 /media/camera exfat rw 0 0", "camera"},
        {"/dev/sdd1 /mnt/archive ext4 rw 0 0", "archive"},
        {"tools /mnt/sandbox/env/v1/python tmpfs ro 0 0", ""},
        {"/dev/sde1 /mnt/deep/inside/folder ext4 rw 0 0", ""},
        {"tmpfs /media/ramdisk tmpfs rw 0 0", ""},
        {"/dev/sda2 /home ext4 rw 0 0", ""},
        {"proc /proc proc rw 0 0", ""},
        {"/dev/sdf1 /run/media/anna ext4 rw 0 0", ""},
    };
    for (const Row& row : rows) {
        // Each line is read as a table of its own, so a wrong answer points to the one line that
        // caused it.
        std::istringstream table(row.line);
        const std::vector<tlx::comctl::dialogs::Place> places = tlx::comctl::dialogs::MountedMedia(table);
        if (!*row.drive) {
            EXPECT_TRUE(places.empty()) << row.line;
            continue;
        }
        ASSERT_EQ(places.size(), 1u) << row.line;
        EXPECT_EQ(places[0].name, row.drive) << row.line;
    }
}

TEST_F(FolderBrowserTest, StartsAtTheCallbacksFolderAndAnswersTheChosenOne) {
    std::string status;
    // The script has to exist before SHBrowseForFolder, which does not return until the dialog
    // closes. Right opens the start folder in the tree, Down goes to its first subfolder, and the
    // status text is read before OK ends the dialog.
    DialogScript script({[](HWND dlg) { SetFocus(GetDlgItem(dlg, kTree)); }, Key(VK_RIGHT), Down(),
                         [&](HWND dlg) { status = TextOf(GetDlgItem(dlg, kStatus)); }, Press(IDOK)});
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = "";
    ASSERT_TRUE(SHGetPathFromIDList(pidl, path));
    std::string expected = g_start + "\\Holiday 2026";
    EXPECT_STREQ(path, expected.c_str()); // files are not listed, only folders
    EXPECT_STREQ(name, "Holiday 2026");
    EXPECT_EQ(status, expected);
    // The item list belongs to the caller, who has to free it; a cancelled dialog returns none.
    ILFree(pidl);
    // The three are the start, the selection made by the callback and the one made by the Down
    // key. The check comes first because the entries are then read by index.
    ASSERT_GE(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(BFFM_INITIALIZED));
    EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(BFFM_SELCHANGED));
    EXPECT_EQ(g_seen[1].path, g_start); // the selection the callback asked for
    EXPECT_EQ(g_seen.back().path, expected);
}

TEST_F(FolderBrowserTest, NewFolderButtonCancelAndNoButton) {
    // The button makes a folder in the selected one and selects it.
    DialogScript make({Press(kNewFolder), Press(IDOK)});
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = "";
    SHGetPathFromIDList(pidl, path);
    ILFree(pidl);
    // The new folder lands in the start folder because the callback selected that one when the
    // dialog opened.
    EXPECT_STREQ(path, (g_start + "\\New Folder").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "/Discs.1/New Folder"));
    // Cancel answers null; without the button there is none.
    bool hasButton = true;
    // The flag starts as true, so the test also fails if this step never runs.
    DialogScript cancel({[&](HWND dlg) { hasButton = GetDlgItem(dlg, kNewFolder) != nullptr; }, Press(IDCANCEL)});
    bi.ulFlags |= BIF_NONEWFOLDERBUTTON;
    // A known text in the buffer shows that cancelling writes nothing there; the first dialog has
    // already used the same buffer.
    std::strcpy(name, "unchanged");
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    EXPECT_FALSE(hasButton);
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(FolderBrowserTest, RendersInBothLanguages) {
    for (LCID lang : {0x0409u, 0x0407u}) {
        // The locale belongs to the thread and would carry over into later tests, so it is put
        // back after each round.
        LCID old = GetThreadLocale();
        SetThreadLocale(lang);
        std::string file = std::string(TLX_TEST_BINARY_DIR) + (lang == 0x0407 ? "/folder_de.png" : "/folder_en.png");
        DialogScript script({Key(VK_RIGHT),
                             [&](HWND dlg) { EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, file.c_str())); },
                             Press(IDCANCEL)});
        SHBrowseForFolder(&bi);
        SetThreadLocale(old);
    }
}

TEST(ShellInfoTest, FileTypesNamesAndSystemIcons) {
    TempFolder temp;
    std::ofstream(temp.path() + "/movie.MPG") << "x";
    std::string movie = temp.windows() + "\\movie.MPG";
    SHFILEINFO info{};
    // With SHGFI_SYSICONINDEX the return value is the handle of the system image list and not just
    // a success flag; the icon's index in that list comes back in the structure.
    DWORD_PTR list = SHGetFileInfo(movie.c_str(), 0, &info, sizeof info,
                                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME | SHGFI_DISPLAYNAME);
    EXPECT_EQ(list, reinterpret_cast<DWORD_PTR>(tlx::comctl::SystemImageList(true)));
    EXPECT_EQ(info.iIcon, tlx::comctl::kIconVideo);
    EXPECT_STREQ(info.szTypeName, "MPG File");
    EXPECT_STREQ(info.szDisplayName, "movie.MPG");
    int cx = 0, cy = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(list), &cx, &cy);
    EXPECT_EQ(cx, 16);
    // By attributes alone, as lists ask for the image lists with ".txt"; one icon per type.
    struct Case {
        const char* name;
        DWORD attributes;
        int icon;
    };
    const Case cases[] = {{".txt", FILE_ATTRIBUTE_NORMAL, tlx::comctl::kIconText},
                          {"song.mp2", FILE_ATTRIBUTE_NORMAL, tlx::comctl::kIconAudio},
                          {"disc.iso", FILE_ATTRIBUTE_NORMAL, tlx::comctl::kIconDiscImage},
                          {"unknown.xyz", FILE_ATTRIBUTE_NORMAL, tlx::comctl::kIconFile},
                          {"VIDEO_TS", FILE_ATTRIBUTE_DIRECTORY, tlx::comctl::kIconFolder}};
    for (const Case& c : cases) {
        DWORD_PTR large =
            SHGetFileInfo(c.name, c.attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
        // Without SHGFI_SMALLICON the list of large icons is returned.
        EXPECT_EQ(large, reinterpret_cast<DWORD_PTR>(tlx::comctl::SystemImageList(false))) << c.name;
        EXPECT_EQ(info.iIcon, c.icon) << c.name;
    }
    // A file that is not there: failure, unless only its attributes are asked about.
    std::string missing = temp.windows() + "\\gone.mpg";
    EXPECT_EQ(SHGetFileInfo(missing.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    // An icon from the list draws as a real icon.
    SHGetFileInfo(movie.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
    ASSERT_NE(info.hIcon, nullptr);
    // SHGFI_ICON hands out an icon that the caller has to destroy, unlike the system image list
    // above, which is shared and not freed here.
    DestroyIcon(info.hIcon);
    // Item lists: made from existing paths only, and read back.
    EXPECT_EQ(ILCreateFromPath(missing.c_str()), nullptr);
    LPITEMIDLIST pidl = ILCreateFromPath(movie.c_str());
    ASSERT_NE(pidl, nullptr);
    // SHGFI_PIDL makes the first argument an item list in spite of its string type, hence the
    // cast.
    EXPECT_TRUE(SHGetFileInfo(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME));
    EXPECT_STREQ(info.szDisplayName, "movie.MPG");
    ILFree(pidl);
}

} // namespace

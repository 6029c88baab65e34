// The shell helpers that run dialogs and talk to controls: the folder browser and the open dialog
// driven like a user, the list-view style, dialog texts by control id and the routing of a dialog's
// commands to an owner target.
#include "foundation/wnd/ShellHelpers.h"
#include "resources/UiLanguage.h"
#include "tests/support/TestPaths.h"
#include "resources/resource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace tlx::test;

// Exercises the shell helpers against real windows made from the program's resources. The browse
// tests queue a DialogScript first and then call the helper, which runs its dialog while the
// script's steps act on it; the result, the path map and the remembered folder are checked
// afterwards. The other tests create a list or an options dialog themselves, apply a helper and
// read the state back from the controls. The fixture gives each test a fresh folder tree and the
// English texts.
constexpr int kTree = 0x3741, kNewFolder = 0x3746;
// Control ids by which the scripts find the file list and the name box inside the open dialog.
constexpr int kFileList = 0x460, kFileName = 0x480;

class ShellHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        ApplyUiLanguage(UiLanguage::English);
        // One subfolder, two clips and a text file: the folder test steps into the subfolder, and
        // the file tests choose the clips.
        std::filesystem::create_directories(temp.path() + "/Discs.1/Holiday 2026");
        for (const char* name : {"clip one.mpg", "clip two.mpg", "notes.txt"})
            std::ofstream(temp.path() + "/Discs.1/" + name) << "data";
        start = temp.windows() + "\\Discs.1";
    }
    // The language is set without naming an object, so a test that ends in German would otherwise
    // pass it on to tests outside this fixture.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    TempFolder temp;
    std::string start;
};

TEST_F(ShellHelpersTest, FolderBrowserOpensAtTheFolderAndAnswersTheChoice) {
    CString folder = start.c_str();
    bool newFolderButton = false;
    // The script must exist before the call, which returns only when the dialog is closed. Right
    // opens the starting folder in the tree, Down moves to its one subfolder, and OK takes that.
    DialogScript pick({[&](HWND dlg) { newFolderButton = GetDlgItem(dlg, kNewFolder) != nullptr; },
                       [](HWND dlg) { SetFocus(GetDlgItem(dlg, kTree)); }, Key(VK_RIGHT), Key(VK_DOWN), Press(IDOK)});
    EXPECT_TRUE(BrowseForFolder(folder, "", true));
    EXPECT_FALSE(newFolderButton);
    EXPECT_STREQ(folder, (start + "\\Holiday 2026").c_str());

    // folder still holds the first choice here, so an unchanged value shows that Cancel wrote
    // nothing back.
    DialogScript cancel({Press(IDCANCEL)});
    EXPECT_FALSE(BrowseForFolder(folder, "", false));
    EXPECT_STREQ(folder, (start + "\\Holiday 2026").c_str()) << "unchanged after Cancel";
}

TEST_F(ShellHelpersTest, OpenDialogAddsTheChosenFilesAndRemembersTheirFolder) {
    // The dialog opens in the folder remembered under this key, so the bare name typed below is
    // found there.
    GetLayoutMemory().Text("ArchiveAddTracksDir") = start.c_str();
    CMapStringToString paths;
    DialogScript one({Type(kFileName, "clip two.mpg"), Press(IDOK)});
    ASSERT_TRUE(BrowseForFiles(311, paths, "ArchiveAddTracksDir"));
    CString value;
    // The map is keyed by the full path, and the value is the same path.
    ASSERT_TRUE(paths.Lookup((start + "\\clip two.mpg").c_str(), value));
    EXPECT_STREQ(value, (start + "\\clip two.mpg").c_str());
    EXPECT_STREQ(GetLayoutMemory().Text("ArchiveAddTracksDir"), start.c_str());

    // Several files: their folder is remembered.
    GetLayoutMemory().Text("ArchiveAddTracksDir") = start.c_str();
    // Selects both clips by setting the item state directly, as no single typed name would do. The
    // state mask limits the change to the selection bit.
    DialogScript several({[&](HWND dlg) {
                              HWND list = GetDlgItem(dlg, kFileList);
                              LVITEM st{};
                              st.stateMask = LVIS_SELECTED;
                              st.state = LVIS_SELECTED;
                              for (int r : {1, 2}) // after the folder "Holiday 2026"
                                  SendMessage(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&st));
                          },
                          Press(IDOK)});
    // paths still holds "clip two.mpg" from the first dialog. Choosing both clips adds one new key
    // and meets one old one, so the count is 2 and not 3.
    ASSERT_TRUE(BrowseForFiles(311, paths, "ArchiveAddTracksDir"));
    EXPECT_EQ(paths.GetCount(), 2) << "the file chosen twice is there once";
    EXPECT_TRUE(paths.Lookup((start + "\\clip one.mpg").c_str(), value));
    EXPECT_STREQ(GetLayoutMemory().Text("ArchiveAddTracksDir"), start.c_str());

    // Without a key the folder is remembered under the empty name.
    GetLayoutMemory().Text("") = "";
    // The full path makes the choice independent of the folder in which the dialog opens. What is
    // remembered is its folder part, without a closing backslash.
    DialogScript typed({Type(kFileName, start + "\\clip one.mpg"), Press(IDOK)});
    ASSERT_TRUE(BrowseForFiles(311, paths, nullptr));
    EXPECT_STREQ(GetLayoutMemory().Text(""), start.c_str());

    // Cancel returns false and leaves the entries gathered so far in the map.
    DialogScript cancel({Press(IDCANCEL)});
    EXPECT_FALSE(BrowseForFiles(311, paths, "ArchiveAddTracksDir"));
    EXPECT_EQ(paths.GetCount(), 2);
}

TEST_F(ShellHelpersTest, ListViewStyleIsExactlyFullRowAndHeaderDrag) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    xDataList list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 100, 100}, &host, 50));
    // Sets a style the helper doesn't want, with a mask of 0, which means all styles are replaced.
    // Its absence below shows that SetListViewStyle replaces the extended styles and doesn't just
    // add to them.
    list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES);
    SetListViewStyle(list, false);
    EXPECT_EQ(list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    EXPECT_FALSE(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    // The second argument decides about the image lists only: true attaches both the small and the
    // normal one, while the extended styles come out the same.
    SetListViewStyle(list, true);
    EXPECT_EQ(list.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    EXPECT_TRUE(list.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    EXPECT_TRUE(list.SendMessage(LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    list.DestroyWindow();
    host.DestroyWindow();
}

// The least a dialog procedure can do: TRUE for WM_INITDIALOG lets the system set the first focus,
// and FALSE for the rest leaves messages to the default dialog handling.
INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

TEST_F(ShellHelpersTest, DialogTextsComeFromTheStringsOfTheControlIds) {
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_OPTIONS), nullptr, PlainProc, 0);
    ASSERT_TRUE(dlg);
    CWnd bound;
    // Binding a CWnd to the control marks it as one the helper must pass over; its text stays
    // English below while its neighbours change.
    ASSERT_TRUE(bound.SubclassDlgItem(IDC_OVERWRITE_FILES, CWnd::FromHandle(dlg)));
    // The dialog was created in English, so each German text found below was put there by the
    // helper and not by the template.
    ApplyUiLanguage(UiLanguage::German);
    ApplyDialogResourceTexts(dlg, IDD_OPTIONS);
    EXPECT_EQ(TextOf(dlg), "Dateipfade");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_DELETE_TEMP_FILES)), "Temporäre Dateien löschen");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDCANCEL)), "Abbruch");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_OVERWRITE_FILES)), "Always Overwrite Existing Files") << "bound: kept";
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_BROWSE_ITEM_DIR)), "...") << "no string of that number";
    // A text that comes from no resource, in an edit control, to show that user input survives
    // ApplyDialogTexts.
    SetDlgItemText(dlg, IDC_MOVIE_DIR, "c:\\x");
    ApplyDialogTexts(dlg);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, IDC_MOVIE_DIR)), "c:\\x") << "edits are left alone";
    // Gives the control its own window procedure back while the window still exists.
    bound.UnsubclassWindow();
    DestroyWindow(dlg);
}

TEST_F(ShellHelpersTest, FoldersTemplateRendersInBothLanguages) {
    for (auto [language, file] : {std::pair{UiLanguage::English, "folders_template_en.png"},
                                  std::pair{UiLanguage::German, "folders_template_de.png"}}) {
        ApplyUiLanguage(language);
        HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_OPTIONS), nullptr, PlainProc, 0);
        ASSERT_TRUE(dlg);
        ApplyDialogResourceTexts(dlg, IDD_OPTIONS);
        ShowWindow(dlg, SW_SHOW);
        UpdateWindow(dlg);
        // The picture stays in the build folder for viewing by eye; the test itself checks only
        // that rendering succeeded, not the pixels.
        std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + file;
        EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, png.c_str()));
        DestroyWindow(dlg);
    }
}

// An owner that records what reaches it and answers the state of one check box.
class Owner : public CCmdTarget {
public:
    // Records each call before answering it, so the order in seen is the order of arrival. A state
    // request for the check box gets the current value of checked; an execution flips it and still
    // returns FALSE, as if not handled.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
        CCmdUI* ui = static_cast<CCmdUI*>(extra);
        seen.push_back({id, code, ui && ui->m_pOther ? ui->m_pOther->m_hWnd : nullptr});
        // CN_UPDATE_COMMAND_UI is an unsigned constant for -1, hence the cast before comparing it
        // with the signed code.
        if (code == int(CN_UPDATE_COMMAND_UI) && id == IDC_DELETE_TEMP_FILES) {
            static_cast<CCmdUI*>(extra)->SetCheck(checked);
            return TRUE;
        }
        if (code == CN_COMMAND && id == IDC_DELETE_TEMP_FILES)
            checked = !checked;
        return FALSE;
    }
    struct Seen {
        UINT id;
        int code;
        HWND control; // of the update object given
    };
    std::vector<Seen> seen;
    int checked = 0;
};

// Passes every command to RouteDialogCommand together with the owner. It keeps only a reference,
// so the owner must outlive the dialog; the test declares the owner first.
class RoutedDialog : public CDialog {
public:
    RoutedDialog(Owner& owner) : CDialog(IDD_OPTIONS), m_owner(owner) {}
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        return RouteDialogCommand(this, &m_owner, id, code, extra, info);
    }
    // Doesn't call the base class, so the dialog stays open and the test can look at it after
    // Cancel.
    void OnCancel() override { cancelled = true; }
    Owner& m_owner;
    bool cancelled = false;
};

TEST_F(ShellHelpersTest, DialogCommandsGoToTheOwnerAndRefreshTheControls) {
    Owner owner;
    RoutedDialog dlg(owner);
    ASSERT_TRUE(dlg.Create(IDD_OPTIONS));
    // Drops the calls made while the dialog was created, so that seen[0] is the first one caused
    // by the click.
    owner.seen.clear();
    // The message goes straight to the dialog and the box itself is not clicked. A tick can
    // therefore come only from the owner: the execution flips checked from 0 to 1, and the state
    // request that follows passes 1 to SetCheck.
    SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DELETE_TEMP_FILES, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dlg.m_hWnd, IDC_DELETE_TEMP_FILES)));
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen[0].control, GetDlgItem(dlg.m_hWnd, IDC_DELETE_TEMP_FILES))
        << "an execution carries an update object for its control";
    EXPECT_EQ(owner.seen[0].id, UINT(IDC_DELETE_TEMP_FILES));
    // The range excludes -1, the code of a state request: the execution has to arrive before the
    // dialog asks for states.
    EXPECT_TRUE(owner.seen[0].code >= 0 && owner.seen[0].code <= 0x8000);
    ASSERT_TRUE(owner.seen.size() > 1) << "an execution is followed by state requests";
    EXPECT_EQ(owner.checked, 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg.m_hWnd, IDC_DELETE_TEMP_FILES), 1u) << "the owner's state is shown";

    owner.seen.clear();
    SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(dlg.cancelled) << "Cancel goes to the dialog's own handling";
    EXPECT_TRUE(owner.seen.empty());
    dlg.DestroyWindow();
}

} // namespace

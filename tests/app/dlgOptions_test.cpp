// The folders dialog driven like a user: the burner list with the stored burner selected, the folder
// browser moving the sub-folders under a new output folder, the switches, Cancel restoring everything
// and OK keeping the changes; pictures in both languages.
#include "app/AppLog.h"
#include "app/tlxOptions.h"
#include "resources/UiLanguage.h"
#include "tests/support/TestPaths.h"
#include "resources/resource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "platform/win32/DrivePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace tlx::test;

// Runs EditOptions on an options object of the test's own while a DialogScript presses, types and
// reads in the dialog and in the folder browser, file dialog and message box it opens. What the
// steps read is checked after the call returns, together with the options and the folders on disk.
// Options keep folders in Windows form while the dialog shows them in Linux form, so the same
// folder is compared in two spellings. The script has to be made before EditOptions, and a test
// that opens the dialog twice gives each opening its own script in a scope of its own.
constexpr int kTree = 0x3741;

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
        // "Elsewhere" is the one folder inside "out", so the folder browser has a single place to
        // go. Movies, Images and Temp are not made here.
        std::filesystem::create_directories(temp.path() + "/out/Elsewhere");
        base = temp.windows() + "\\out";
        options.m_ItemDir = base.c_str();
        // The three sub-folders lie under the output folder, which is what makes them move along
        // when that folder changes.
        options.m_MovieDir = (base + "\\Movies").c_str();
        options.m_ImageDir = (base + "\\Images").c_str();
        options.m_TempDir = (base + "\\Temp").c_str();
        options.m_Burner = "Writer C";
        // The value Cancel is later checked to have left alone.
        options.m_UIMode = 1;
    }
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    static std::string ComboText(HWND dlg) { return ComboSelection(dlg, IDC_BURNER); }
    TempFolder temp;
    std::string base;
    tlxOptions options;
};

TEST_F(OptionsDialogTest, CancelRestoresEverythingTheDialogChanged) {
    std::string shown, movies, items;
    int count = 0;
    // In the browser, Right opens the selected folder and Down moves to the folder below it,
    // "Elsewhere". The steps after its OK act on the options dialog again, where each setting is
    // changed before Cancel.
    DialogScript script({[&](HWND dlg) {
                             shown = ComboText(dlg);
                             count = static_cast<int>(SendDlgItemMessage(dlg, IDC_BURNER, CB_GETCOUNT, 0, 0));
                         },
                         // A click gives the button the focus, then presses it.
                         [](HWND dlg) { SetFocus(GetDlgItem(dlg, IDC_BROWSE_ITEM_DIR)); }, Press(IDC_BROWSE_ITEM_DIR),
                         [](HWND browser) { SetFocus(GetDlgItem(browser, kTree)); }, Key(VK_RIGHT), Key(VK_DOWN),
                         Press(IDOK),
                         [&](HWND dlg) {
                             // Read while the dialog is open, to prove that the folders had really
                             // moved before Cancel put them back.
                             movies = TextOf(GetDlgItem(dlg, IDC_MOVIE_DIR));
                             items = TextOf(GetDlgItem(dlg, IDC_ITEM_DIR));
                         },
                         Press(IDC_DELETE_TEMP_FILES), Press(IDC_OVERWRITE_FILES), Press(IDC_VERIFY_AFTER_BURN),
                         TypeFocused(IDC_VOLUME_ID, "TRIP"),
                         [](HWND dlg) { SendMessage(dlg, WM_COMMAND, ID_BURNER_FIRST, 0); }, Press(IDCANCEL)});
    EXPECT_EQ(options.EditOptions(), IDCANCEL);
    EXPECT_EQ(shown, "Writer C") << "the stored burner, not the first drive";
    EXPECT_EQ(count, 3) << "the two drives that write, and the entry for a file";
    EXPECT_EQ(items, temp.path() + "/out/Elsewhere") << "folders are shown in Linux form";
    EXPECT_EQ(movies, temp.path() + "/out/Elsewhere/Movies") << "the sub-folders moved under the chosen folder";
    EXPECT_STREQ(options.m_ItemDir.GetPath(), base.c_str());
    EXPECT_STREQ(options.m_MovieDir.GetPath(), (base + "\\Movies").c_str());
    EXPECT_STREQ(options.m_ImageDir.GetPath(), (base + "\\Images").c_str());
    EXPECT_STREQ(options.m_TempDir.GetPath(), (base + "\\Temp").c_str());
    // The switches were pressed in the dialog, so 0 here means restored and not merely untouched.
    EXPECT_EQ(options.m_bDeleteTempFiles, 0);
    EXPECT_EQ(options.m_bOverwriteFiles, 0);
    EXPECT_EQ(options.m_UseInternalASPI, 0);
    EXPECT_EQ(options.m_bVerifyAfterBurn, 0);
    EXPECT_STREQ(options.m_VolumeId, "");
    EXPECT_EQ(options.m_UIMode, 1);
    EXPECT_STREQ(options.m_Burner, "Writer C");
}

TEST_F(OptionsDialogTest, OkKeepsTheChangesAndAMissingStoredBurnerShowsNone) {
    // A name no drive has, so the list has nothing to select and must say so instead of picking
    // some other drive.
    options.m_Burner = "Unplugged Drive";
    std::string shown;
    DialogScript script({[&](HWND dlg) { shown = ComboText(dlg); }, Press(IDC_DELETE_TEMP_FILES),
                         [](HWND dlg) { SendMessage(dlg, WM_COMMAND, ID_BURNER_FIRST + 2, 0); }, Press(IDOK)});
    EXPECT_EQ(options.EditOptions(), IDOK);
    EXPECT_EQ(shown, "(none)");
    EXPECT_EQ(options.m_bDeleteTempFiles, 1);
    // The command's offset of 2 gives Writer C, though the list shows only two drives before the
    // file entry, so the offset is not the position in the list.
    EXPECT_STREQ(options.m_Burner, "Writer C");
    // The fixture did not make this folder, so it can only have come from OK.
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "/out/Temp")) << "OK validates the folders";
}

// The burner list's last entry asks for a file to write the image into: Cancel keeps the burner, a
// name makes it the burner ("stdio:" and the path), shown as an entry of its own when the dialog opens
// again, and a drive chosen after it is the burner again.
TEST_F(OptionsDialogTest, TheFileEntryMakesAFileTheBurner) {
    // The Linux spelling. The name is typed in Windows form below, yet both the entry shown and
    // the stored burner are expected to carry this one.
    const std::string file = temp.path() + "/disc image.iso";
    std::string afterCancel, afterChoice, reopened;
    // End jumps to the list's last entry, the one for a file, and choosing it opens the file
    // dialog that the next step acts on.
    auto chooseLast = [](HWND dlg) {
        SetFocus(GetDlgItem(dlg, IDC_BURNER));
        tlx::user::InputKey(VK_END, true);
        tlx::user::InputKey(VK_END, false);
    };
    {
        // The entry is chosen twice: cancelling the file dialog must bring back the old burner,
        // and only then is a name given.
        DialogScript script({chooseLast, Press(IDCANCEL), [&](HWND dlg) { afterCancel = ComboText(dlg); }, chooseLast,
                             Type(0x480, temp.windows() + "\\disc image.iso"), Press(IDOK),
                             [&](HWND dlg) { afterChoice = ComboText(dlg); }, Press(IDOK)});
        EXPECT_EQ(options.EditOptions(), IDOK);
    }
    EXPECT_EQ(afterCancel, "Writer C");
    EXPECT_EQ(afterChoice, "Image file: " + file);
    EXPECT_STREQ(options.m_Burner, ("stdio:" + file).c_str());
    {
        // A second opening starts from the stored "stdio:" text alone, so this shows that the
        // entry can be rebuilt from it.
        DialogScript script({[&](HWND dlg) { reopened = ComboText(dlg); },
                             [](HWND dlg) { SendMessage(dlg, WM_COMMAND, ID_BURNER_FIRST, 0); }, Press(IDOK)});
        EXPECT_EQ(options.EditOptions(), IDOK);
    }
    EXPECT_EQ(reopened, "Image file: " + file);
    EXPECT_STREQ(options.m_Burner, "Writer A");
}

// The burner group: what cannot act here is greyed; "verify after burn" answers Space and the volume
// ID takes what is typed, both kept by OK.
TEST_F(OptionsDialogTest, TheBurnerGroupActsWhereItCanAndIsGreyedElsewhere) {
    // Each control's id is kept with its state, so one comparison covers all four and a failure
    // shows which one differs.
    std::vector<std::pair<int, bool>> enabled;
    bool checked = false;
    DialogScript script(
        {[&](HWND dlg) {
             for (int id : {IDC_USE_INTERNAL_DRIVER, IDC_SHUTDOWN_AFTER_BURN, IDC_VERIFY_AFTER_BURN, IDC_VOLUME_ID})
                 enabled.emplace_back(id, IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE);
             // The Space key of the next step goes to the control with the focus.
             SetFocus(GetDlgItem(dlg, IDC_VERIFY_AFTER_BURN));
         },
         Key(VK_SPACE), [&](HWND dlg) { checked = IsDlgButtonChecked(dlg, IDC_VERIFY_AFTER_BURN) == BST_CHECKED; },
         TypeFocused(IDC_VOLUME_ID, "HOLIDAY_2026"), Press(IDOK)});
    EXPECT_EQ(options.EditOptions(), IDOK);
    EXPECT_EQ(enabled, (std::vector<std::pair<int, bool>>{{IDC_USE_INTERNAL_DRIVER, false},
                                                          {IDC_SHUTDOWN_AFTER_BURN, false},
                                                          {IDC_VERIFY_AFTER_BURN, true},
                                                          {IDC_VOLUME_ID, true}}));
    EXPECT_TRUE(checked) << "Space ticks the box";
    EXPECT_EQ(options.m_bVerifyAfterBurn, 1);
    EXPECT_STREQ(options.m_VolumeId, "HOLIDAY_2026");
}

// Folders typed in Linux form are taken as such (no backslash ends up in a Linux name); a folder that
// cannot be made is named in a message and keeps the dialog open for a correction.
TEST_F(OptionsDialogTest, TypedLinuxFoldersAreTakenAndAnInvalidOneKeepsTheDialogOpen) {
    // Neither this folder nor its sub-folders exist yet, and the name has spaces; OK has to make
    // them all.
    const std::string mine = temp.path() + "/My Converted Videos";
    { std::ofstream(temp.path() + "/blocker") << "a file where a folder would have to be"; }
    std::string message, shownMovies;
    bool reopened = false;
    // "blocker" is a file, so no folder can be made inside it and the first OK has to fail. The
    // next step gets the message box, and the one after that the same dialog again.
    DialogScript script({TypeFocused(IDC_TEMP_DIR, temp.path() + "/blocker/Temp"), Press(IDOK),
                         [&](HWND box) {
                             // The text of the message, which has to name the folder that could
                             // not be made.
                             message = TextOf(GetDlgItem(box, 0xFFFF));
                             SendMessage(box, WM_COMMAND, IDOK, 0);
                         },
                         [&](HWND dlg) { reopened = GetDlgItem(dlg, IDC_ITEM_DIR) != nullptr; },
                         TypeFocused(IDC_ITEM_DIR, mine),
                         [&](HWND dlg) { shownMovies = TextOf(GetDlgItem(dlg, IDC_MOVIE_DIR)); }, Press(IDOK)});
    EXPECT_EQ(options.EditOptions(), IDOK);
    EXPECT_NE(message.find(temp.path() + "/blocker/Temp"), std::string::npos) << message;
    EXPECT_TRUE(reopened) << "the dialog stayed open on the invalid folder";
    EXPECT_EQ(shownMovies, mine + "/Movies");
    // Temp is expected here too, although "blocker/Temp" was typed for it before: a new output
    // folder moves all three sub-folders.
    for (const char* sub : {"Movies", "Images", "Temp"})
        EXPECT_TRUE(std::filesystem::is_directory(mine + "/" + sub)) << sub;
    // The stored folder is turned back into Linux form to show that nothing was lost on the way
    // through the Windows form.
    std::string native;
    ASSERT_TRUE(LinuxPathFromWindows(options.m_MovieDir.GetPath(), native));
    EXPECT_EQ(native, mine + "/Movies");
    // A Windows path used as it is would become one Linux name with backslashes in it, so each
    // name under the test's folder is looked at.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

TEST_F(OptionsDialogTest, RenderedInBothLanguages) {
    for (auto [language, file, caption] : {std::tuple{UiLanguage::English, "folders_en.png", "Folders"},
                                           std::tuple{UiLanguage::German, "folders_de.png", "Dateipfade"}}) {
        ApplyUiLanguage(language);
        std::string title;
        // The picture is taken while the dialog is open, and its name is copied in because it
        // comes from a structured binding.
        DialogScript script({[&, file = file](HWND dlg) {
                                 title = TextOf(dlg);
                                 UpdateWindow(dlg);
                                 std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + file;
                                 tlx::user::RenderWindowToPng(dlg, png.c_str());
                             },
                             Press(IDCANCEL)});
        options.EditOptions();
        EXPECT_EQ(title, caption);
        // The step's result is not seen inside the dialog, so the file itself is looked for.
        EXPECT_TRUE(std::filesystem::exists(std::string(TLX_TEST_BINARY_DIR) + "/" + file));
    }
}

} // namespace

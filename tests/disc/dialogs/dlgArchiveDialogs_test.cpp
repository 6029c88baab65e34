// The archive wizard, the track list and the UDF image dialog on a real archive module, driven like a
// user: the module's capacity is kept until a medium size is chosen, tracks are added, moved and deleted through
// the list, the image commands follow the track count; pictures of each dialog in both languages.
#include "disc/dlgArchiveProject.h"
#include "disc/dlgArchiveTracks.h"
#include "disc/ArchiveMenu.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/disc/TestArchiveServices.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/ListColumns.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"
#include "platform/win32/UserPaths.h"

#include <fstream>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace tlx::test;

// Drives three modal archive dialogs against one real module, with file choice, start menu and
// burning library swapped for lambdas where a test needs them. A test sets the module's state,
// builds a DialogScript whose steps get the dialog's window, and then runs the dialog, which
// blocks until a step closes it. Steps copy what they see into the test's locals, and the
// expectations read those after the dialog has returned. The script must therefore exist before
// the modal call, and the locals must outlive it. The static helpers turn user actions into window
// messages and read control states back.
class ArchiveDialogTest : public ::testing::Test {
protected:
    // Language and module defaults are set before a test body changes anything, so a test states
    // just the fields it cares about.
    void SetUp() override {
        InitCommonControls();
        ApplyUiLanguage(UiLanguage::English);
        module.SetDefaults();
    }
    // The language is set through a free function and not held in the fixture. The rendering test
    // ends its loop in German, so without this reset later code in the same process could meet
    // German captions.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    static std::string SizeShown(HWND dlg) { return ComboSelection(dlg, IDC_MEDIUM_SIZE); }
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELENDOK a
    // user's pick would cause is sent by hand. Without it the box would show the new entry but the
    // dialog would not hear of it. The index counts from 0.
    static void ChooseSize(HWND dlg, int index) {
        HWND combo = GetDlgItem(dlg, IDC_MEDIUM_SIZE);
        SendMessage(combo, CB_SETCURSEL, index, 0);
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_MEDIUM_SIZE, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    }
    static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
    // Reads the titles back from the list control and not from the module, so a test sees the rows
    // in the order the user would. The title is in subitem 3, and text beyond 127 characters would
    // be cut by the buffer.
    static std::vector<std::string> Titles(HWND dlg) {
        HWND list = GetDlgItem(dlg, IDC_TRACK_LIST);
        std::vector<std::string> titles;
        const int count = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            char text[128] = "";
            LVITEM item = {};
            item.iSubItem = 3;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
            titles.push_back(text);
        }
        return titles;
    }
    // Gives a point inside a row in the list's client coordinates: a row from 40 to 60 yields y =
    // 50. The message's result is not checked, so the row must exist.
    static POINT RowPoint(HWND list, int row) {
        // LVM_GETITEMRECT takes its choice of rectangle from the left field on input, then
        // overwrites the whole structure with the result.
        RECT r = {LVIR_BOUNDS, 0, 0, 0};
        SendMessage(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        return POINT{20, (r.top + r.bottom) / 2};
    }
    // Both messages are sent, not posted, so the list has handled the click when this returns and
    // the next step can rely on it. No Ctrl or Shift flag is passed, which makes it a plain click.
    static void ClickRow(HWND dlg, int row) {
        HWND list = GetDlgItem(dlg, IDC_TRACK_LIST);
        const POINT at = RowPoint(list, row);
        SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // Drags a row onto another as the list reports it: the drag's start, moves, the release.
    static void DragRow(HWND dlg, int from, int to) {
        HWND list = GetDlgItem(dlg, IDC_TRACK_LIST);
        // The drag's start is a notification, so it goes to the dialog as the list's parent, with
        // the dragged row in iItem. The move and release that follow go to the list itself, at the
        // middle of the target row.
        NMLISTVIEW begin = {};
        begin.hdr.hwndFrom = list;
        begin.hdr.idFrom = IDC_TRACK_LIST;
        begin.hdr.code = LVN_BEGINDRAG;
        begin.iItem = from;
        SendMessage(dlg, WM_NOTIFY, IDC_TRACK_LIST, reinterpret_cast<LPARAM>(&begin));
        const POINT at = RowPoint(list, to);
        SendMessage(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    static void Picture(HWND dlg, const std::string& name) {
        // Pending paint is carried out first, so the picture shows the controls' current state.
        UpdateWindow(dlg);
        const std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + name;
        tlx::user::RenderWindowToPng(dlg, png.c_str());
    }

    // The order of these four members matters: the receiver is built on the log and the module on
    // the services' record. Members are destroyed in reverse, so the log and the services outlive
    // what was built on them.
    xLogger log;
    ScopedLogReceiver receiver{log};
    disctest::TestArchiveServices services;
    tlxArchiveModule module{services.Record()};
};

TEST_F(ArchiveDialogTest, WizardKeepsTheModulesCapacityUntilAnEntryIsChosen) {
    struct Row {
        int type;
        int64_t capacity;
        const char* shown;
        int64_t used;
    } rows[] = {
        {PROJECT_SVCD, 734003200, "44 MB (5 min)", 734003200},            // no entry's size: kept
        {PROJECT_SVCD, 2350000LL * 2048, "4.7 GB DVD", 2350000LL * 2048}, // an entry's own size
        {PROJECT_VCD, 1000, "44 MB (5 min)", 1000},                       // below every entry: kept too
        {PROJECT_DVD, 734003200, "4.7 GB DVD", 2350000LL * 2048},         // a DVD project: a DVD medium
        {PROJECT_DATA_DVD, 1000, "4.7 GB DVD", 2350000LL * 2048},
        {PROJECT_DVD, 3850000LL * 2048, "8.0 GB DVD", 3850000LL * 2048}, // its own entry stays
    };
    // One module serves all rows, so both type and capacity are set anew each time; otherwise a
    // row would start from what the previous one left.
    for (const Row& row : rows) {
        module.m_job.projectType = row.type;
        module.m_capacity = row.capacity;
        std::string shown;
        int64_t used = 0;
        dlgArchiveProject wizard;
        // Both values are read while the wizard is open and before any input, so they show what
        // opening alone does. A DVD project with 734003200 bytes already holds 2350000 * 2048 =
        // 4812800000 at this point.
        DialogScript script({[&](HWND dlg) {
                                 shown = SizeShown(dlg);
                                 used = module.m_capacity;
                             },
                             Press(IDCANCEL)});
        EXPECT_EQ(wizard.Run(module), IDCANCEL);
        EXPECT_EQ(shown, row.shown) << row.capacity;
        // The box and the module are checked apart because they may differ: an SVCD project with
        // 734003200 bytes shows "44 MB (5 min)" while the module keeps its 734003200.
        EXPECT_EQ(used, row.used) << row.capacity;
    }
    // Choices reach the module at once; the radio buttons and the box follow its state; Next is OK.
    bool svcdChecked = false, dvdChecked = true;
    std::string shown;
    // The table's last row was a DVD project of the 8.0 GB size, so this run has to change both
    // the type and the size to pass.
    dlgArchiveProject wizard;
    DialogScript script({Press(IDC_PROJECT_SVCD), [](HWND dlg) { ChooseSize(dlg, 13); },
                         [&](HWND dlg) {
                             // Read one step after the choices, while the wizard is still open.
                             // The flags start with the opposite of the expected values, so a step
                             // that did not run would fail the test.
                             svcdChecked = IsDlgButtonChecked(dlg, IDC_PROJECT_SVCD) == BST_CHECKED;
                             dvdChecked = IsDlgButtonChecked(dlg, IDC_PROJECT_DVD) == BST_CHECKED;
                             shown = SizeShown(dlg);
                         },
                         Press(IDC_WIZARD_NEXT)});
    EXPECT_EQ(wizard.Run(module), IDOK);
    EXPECT_EQ(module.m_job.projectType, PROJECT_SVCD);
    EXPECT_EQ(module.m_capacity, 2350000LL * 2048);
    EXPECT_TRUE(svcdChecked);
    EXPECT_FALSE(dvdChecked);
    EXPECT_EQ(shown, "4.7 GB DVD");
}

// The medium size follows the project type at once: DVD-Video or Data-DVD chosen on a CD's size shows
// and takes the usual DVD; a DVD size chosen before stays, and so does a CD size for a CD project.
TEST_F(ArchiveDialogTest, WizardSizeFollowsTheProjectTypeAtOnce) {
    // The first two fields are the state before the wizard opens, the third is the button pressed,
    // the last two are the result. A Data-CD project with 358000 * 2048 = 733184000 bytes moves to
    // 4812800000 when Data-DVD is pressed. Going from DVD to SVCD keeps the DVD size, and the last
    // row ends on the CD size it began with.
    const struct {
        int from;
        int64_t capacity;
        int button;
        const char* shown;
        int64_t used;
    } rows[] = {
        {PROJECT_VCD, 20552LL * 2048, IDC_PROJECT_DVD, "4.7 GB DVD", 2350000LL * 2048},
        {PROJECT_DATA_CD, 358000LL * 2048, IDC_PROJECT_DATA_DVD, "4.7 GB DVD", 2350000LL * 2048},
        {PROJECT_VCD, 3850000LL * 2048, IDC_PROJECT_DVD, "8.0 GB DVD", 3850000LL * 2048},
        {PROJECT_DVD, 2350000LL * 2048, IDC_PROJECT_SVCD, "4.7 GB DVD", 2350000LL * 2048},
        {PROJECT_DVD, 20552LL * 2048, IDC_PROJECT_VCD, "44 MB (5 min)", 20552LL * 2048},
    };
    for (const auto& row : rows) {
        // Adds the pressed button's id to a failure's message, which tells the rows apart.
        SCOPED_TRACE(row.button);
        module.m_job.projectType = row.from;
        module.m_capacity = row.capacity;
        std::string shown;
        int64_t used = 0;
        dlgArchiveProject wizard;
        DialogScript script({Press(row.button),
                             [&](HWND dlg) {
                                 shown = SizeShown(dlg);
                                 used = module.m_capacity;
                             },
                             Press(IDC_WIZARD_NEXT)});
        EXPECT_EQ(wizard.Run(module), IDOK);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(used, row.used);
        // The capacity is compared again after Next, so closing the wizard with OK must not alter
        // what the button press had already set.
        EXPECT_EQ(module.m_capacity, row.used);
    }
}

TEST_F(ArchiveDialogTest, TrackListAddsMovesEditsAndDeletesThroughTheModule) {
    // Stands in for the file choice and returns four files whatever the argument. They become
    // three tracks, because three.mp2 is taken as the audio of three.m2v.
    services.chooseFiles = [](int) {
        return std::vector<CString>{"C:\\v\\one.mpg", "C:\\v\\two.mpg", "C:\\v\\three.m2v", "C:\\v\\three.mp2"};
    };
    std::vector<std::string> menuTitles;
    // Notes the names of the sources the menu is given instead of showing an editor. Returning
    // true reports the call as successful.
    services.startMenu = [&](tlxArchiveMenu& menu) {
        for (iThumbSource* source : menu.Sources())
            menuTitles.push_back((LPCSTR)source->GetName());
        return true;
    };
    // Each flag starts as the opposite of what is expected, so a step that is skipped shows up as
    // a failure.
    bool saveBefore = true, saveAfter = false, deleteBefore = true, deleteAfter = false;
    std::vector<std::string> added, moved, left, leftByKey;
    std::string audio;
    dlgArchiveTracks dialog(module);
    // The steps build on each other, so their order and row numbers belong together. Dragging row
    // 2 to row 0 turns one, two, three into three, one, two; deleting row 1 then removes "one",
    // and the Delete key on row 0 removes "three", leaving "two".
    DialogScript script({[&](HWND dlg) {
                             saveBefore = Enabled(dlg, IDC_SAVE_TO_IMAGE);
                             deleteBefore = Enabled(dlg, IDC_DELETE_TRACKS);
                         },
                         Press(IDC_ADD_TRACKS),
                         [&](HWND dlg) {
                             added = Titles(dlg);
                             saveAfter = Enabled(dlg, IDC_SAVE_TO_IMAGE);
                             // Index 2 is the third track, "three", the one that should have
                             // received the audio file.
                             audio = (LPCSTR)module.m_tracks.GetAt(2).GetDisplayText(2);
                         },
                         [](HWND dlg) { ClickRow(dlg, 2); },
                         [&](HWND dlg) { deleteAfter = Enabled(dlg, IDC_DELETE_TRACKS); },
                         [](HWND dlg) { DragRow(dlg, 2, 0); }, [&](HWND dlg) { moved = Titles(dlg); },
                         Press(IDC_EDIT_START_MENU), [](HWND dlg) { ClickRow(dlg, 1); }, Press(IDC_DELETE_TRACKS),
                         [&](HWND dlg) {
                             left = Titles(dlg);
                             Picture(dlg, "archive-tracks_en.png");
                         },
                         [](HWND dlg) {
                             ClickRow(dlg, 0);
                             // A key press goes to the window with the focus, so the list must
                             // have it before the Delete key is sent in the next step.
                             SetFocus(GetDlgItem(dlg, IDC_TRACK_LIST));
                         },
                         Key(VK_DELETE), [&](HWND dlg) { leftByKey = Titles(dlg); }, Press(IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(saveBefore) << "no tracks: nothing to save";
    EXPECT_FALSE(deleteBefore);
    EXPECT_EQ(added, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(audio, "three.mp2") << "the audio file joined its video";
    EXPECT_TRUE(saveAfter);
    EXPECT_TRUE(deleteAfter);
    EXPECT_EQ(moved, (std::vector<std::string>{"three", "one", "two"}));
    // The menu button is pressed after the drag and before the first deletion, so the titles must
    // equal the moved order with all three tracks.
    EXPECT_EQ(menuTitles, moved) << "the start menu gets the tracks in list order";
    EXPECT_EQ(left, (std::vector<std::string>{"three", "two"}));
    EXPECT_EQ(leftByKey, (std::vector<std::string>{"two"})) << "Delete in the list removes the selected track";
    // The list showed one row; this checks that the module itself lost the tracks too, not just
    // the display.
    EXPECT_EQ(module.m_tracks.GetCount(), 1);
}

TEST_F(ArchiveDialogTest, ImageFileIsShownTypedAndChosen) {
    TempFolder temp;
    const std::string typed = temp.windows() + "\\typed.iso", chosen = temp.windows() + "\\chosen.bin";
    module.m_imagePath = xFilePath("C:\\images\\first.bin");
    std::string shown, afterTyping, afterChoosing;
    dlgArchiveTracks dialog(module);
    DialogScript script({[&](HWND dlg) { shown = TextOf(GetDlgItem(dlg, IDC_IMAGE_FILE)); },
                         TypeFocused(IDC_IMAGE_FILE, typed),
                         [&](HWND dlg) {
                             // Read while the field still has the focus, so the module must take
                             // the path as it is typed and not wait for the focus to leave.
                             afterTyping = (LPCSTR)module.m_imagePath.GetPath();
                             SetFocus(GetDlgItem(dlg, IDCANCEL));
                         },
                         Press(IDC_BROWSE_IMAGE), Type(0x480, chosen), Press(IDOK),
                         [&](HWND dlg) { afterChoosing = TextOf(GetDlgItem(dlg, IDC_IMAGE_FILE)); }, Press(IDCANCEL)});
    dialog.DoModal();
    EXPECT_EQ(shown, UserPathFromSystem("C:\\images\\first.bin")) << "shown in Linux form";
    EXPECT_EQ(afterTyping, typed);
    EXPECT_EQ(afterChoosing, UserPathFromSystem(chosen));
    // The box shows the chosen path in the user's form, while the module keeps the Windows form it
    // was given.
    EXPECT_STREQ(module.m_imagePath.GetPath(), chosen.c_str());
}

TEST_F(ArchiveDialogTest, UdfImageSavesOnlyWithAVideoTsFileSet) {
    TempFolder temp;
    // Points the project at an empty temporary folder, so the dialog opens without a VIDEO_TS file
    // set and the save button has to start disabled.
    services.folders.itemDir = temp.windows().c_str();
    bool without = true, withEmpty = true, with = false;
    std::string image;
    module.m_imagePath = xFilePath("C:\\images\\disc.iso");
    dlgUdfImage dialog(module);
    DialogScript script({[&](HWND dlg) {
                             without = Enabled(dlg, IDC_UDF_SAVE_TO_IMAGE);
                             image = TextOf(GetDlgItem(dlg, IDC_UDF_IMAGE_FILE));
                         },
                         TypeFocused(IDC_VIDEO_TS, temp.windows() + "\\elsewhere\\VIDEO_TS"),
                         [&](HWND dlg) {
                             // The folder is created after its path was typed, so nothing in the
                             // dialog has changed yet; the command sent next makes it look at the
                             // disk again.
                             std::filesystem::create_directories(temp.path() + "/elsewhere/VIDEO_TS");
                             // Any command brings the states up to date, as a user's next click does.
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_VIDEO_TS, EN_CHANGE), 0);
                             withEmpty = Enabled(dlg, IDC_UDF_SAVE_TO_IMAGE);
                             // The temporary stream closes at the end of this statement, so the
                             // file is complete on disk before the next command makes the dialog
                             // check for it.
                             std::ofstream(temp.path() + "/elsewhere/VIDEO_TS/VIDEO_TS.IFO") << "DVDVIDEO-VMG";
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_VIDEO_TS, EN_CHANGE), 0);
                             with = Enabled(dlg, IDC_UDF_SAVE_TO_IMAGE);
                         },
                         Press(IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(without);
    EXPECT_FALSE(withEmpty) << "an empty VIDEO_TS folder holds no file set";
    EXPECT_TRUE(with);
    EXPECT_EQ(image, UserPathFromSystem("C:\\images\\disc.iso"));
    // The volume is the parent of the typed folder: typing ...\elsewhere\VIDEO_TS gives
    // ...\elsewhere.
    EXPECT_STREQ(module.VolumeFolder(), (temp.windows() + "\\elsewhere").c_str()) << "the typed VIDEO_TS folder";
}

// A folder of ordinary files (no VIDEO_TS) typed into the UDF dialog is imaged as a data disc: the button
// wakes up and hands the burning library everything the folder holds.
TEST_F(ArchiveDialogTest, UdfImageOfAFolderOfOrdinaryFilesIsADataDisc) {
    // A burning library that burns nothing: Show notes the files it is handed, writes a small
    // image file and returns 0 for success.
    struct Recorder : iBurnLibrary {
        explicit Recorder(std::vector<std::string>& files) : files(files) {}
        CString FileName() override { return "recorder"; }
        bool HasShow() override { return true; }
        int Show(BurnOptions& options) override {
            for (const CString& f : options.files)
                files.push_back(LPCSTR(f));
            // The first six characters of the device string are dropped and the rest is used as
            // the output file's path. The test later looks for papers.iso, so the remainder has to
            // be a path std::ofstream can open.
            std::ofstream(options.device.Mid(6).GetString()) << "image";
            return 0;
        }
        // A reference to the test's own vector, because the recorder is handed over in a
        // unique_ptr and may be gone by the time the test reads the names.
        std::vector<std::string>& files;
    };
    TempFolder temp;
    std::filesystem::create_directories(temp.path() + "/papers/scans");
    std::ofstream(temp.path() + "/papers/letter.txt") << "Dear";
    std::ofstream(temp.path() + "/papers/scans/page1.png") << "PNG";
    std::vector<std::string> handed;
    services.loadBurnLibrary = [&] { return std::make_unique<Recorder>(handed); };
    module.m_imagePath = xFilePath((temp.windows() + "\\papers.iso").c_str());
    bool enabled = false;
    dlgUdfImage dialog(module);
    // The folder is typed in Linux form here, yet the names handed to the library are expected in
    // Windows form, so the conversion is covered too.
    DialogScript script({TypeFocused(IDC_VIDEO_TS, temp.path() + "/papers"),
                         [&](HWND dlg) {
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_VIDEO_TS, EN_CHANGE), 0);
                             enabled = Enabled(dlg, IDC_UDF_SAVE_TO_IMAGE);
                         },
                         Press(IDC_UDF_SAVE_TO_IMAGE), Press(IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(enabled);
    // Just the top level is handed over: scans appears as one entry, and page1.png inside it is
    // not listed by itself.
    EXPECT_EQ(handed,
              (std::vector<std::string>{temp.windows() + "\\papers\\letter.txt", temp.windows() + "\\papers\\scans"}));
    EXPECT_TRUE(std::filesystem::exists(temp.path() + "/papers.iso"));
}

TEST_F(ArchiveDialogTest, RenderedInBothLanguages) {
    // The tracks are added straight to the module, with no dialog open, so that the list has rows
    // to draw.
    module.AddTracks(nullptr, "C:\\v\\holiday.mpg");
    module.AddTracks(nullptr, "C:\\v\\clip.m2v");
    for (auto [language, suffix, wizardCaption, tracksCaption] :
         {std::tuple{UiLanguage::English, "en", "Archive/Burn", "Media Tracks"},
          std::tuple{UiLanguage::German, "de", "Archivieren/Brennen", "Medienspuren"}}) {
        // Must come before the dialogs of this round are created, since their captions are
        // compared with this language's texts.
        ApplyUiLanguage(language);
        // Ends each picture's name with the language, so "archive-wizard" becomes
        // archive-wizard_en.png or archive-wizard_de.png and the rounds do not overwrite each
        // other.
        const std::string tail = std::string("_") + suffix + ".png";
        std::string captions[3];
        // Builds a script step that stores the caption in the given slot and takes the picture.
        // The step captures which and name by value, because these parameters are gone once shoot
        // has returned and the step runs later.
        auto shoot = [&](int which, const char* name) {
            return [&, which, name](HWND dlg) {
                captions[which] = TextOf(dlg);
                Picture(dlg, name + tail);
            };
        };
        {
            dlgArchiveProject wizard;
            DialogScript script({shoot(0, "archive-wizard"), Press(IDCANCEL)});
            wizard.Run(module);
        }
        {
            dlgArchiveTracks tracks(module);
            DialogScript script({[&](HWND dlg) {
                                     testsupport::ExpectColumnsFill(GetDlgItem(dlg, IDC_TRACK_LIST), "Media Tracks");
                                     // Creates the step and calls it at once, so the column check
                                     // and the picture happen in the same step on the same window.
                                     shoot(1, "archive-tracks-list")(dlg);
                                 },
                                 Press(IDCANCEL)});
            tracks.DoModal();
        }
        {
            dlgUdfImage udf(module);
            DialogScript script({shoot(2, "udf-image"), Press(IDCANCEL)});
            udf.DoModal();
        }
        // A further run in German alone, to read the prompt and measure whether the longer button
        // caption fits.
        if (language == UiLanguage::German) {
            dlgUdfImage udf(module);
            std::string prompt;
            SIZE text{};
            RECT button{};
            DialogScript script({[&](HWND dlg) {
                                     prompt = TextOf(GetDlgItem(dlg, IDC_STATIC));
                                     HWND save = GetDlgItem(dlg, IDC_UDF_SAVE_TO_IMAGE);
                                     GetClientRect(save, &button);
                                     HDC dc = GetDC(save);
                                     // A fresh device context has the system font selected, so the
                                     // button's own font is put in first; otherwise the measured
                                     // width would not be that of the drawn caption. The old font
                                     // goes back before the context is released.
                                     HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessage(save, WM_GETFONT, 0, 0)));
                                     const std::string caption = TextOf(save);
                                     GetTextExtentPoint32(dc, caption.c_str(), int(caption.size()), &text);
                                     SelectObject(dc, old);
                                     ReleaseDC(save, dc);
                                 },
                                 Press(IDCANCEL)});
            udf.DoModal();
            // With start position 0, rfind can match just at the beginning, so this tests that the
            // prompt starts with these words.
            EXPECT_EQ(prompt.rfind("Wählen Sie", 0), 0u) << prompt;
            // A client rectangle starts at 0, so its right edge is the button's width. The 8
            // pixels are room for the margins: a caption 120 wide needs a button of at least 129.
            EXPECT_LT(text.cx + 8, button.right) << "\"Als Image speichern\" fits its button";
        }
        EXPECT_EQ(captions[0], wizardCaption);
        EXPECT_EQ(captions[1], tracksCaption);
        EXPECT_FALSE(captions[2].empty());
        for (const char* name : {"archive-wizard", "archive-tracks-list", "udf-image"})
            EXPECT_TRUE(std::filesystem::exists(std::string(TLX_TEST_BINARY_DIR) + "/" + name + tail)) << name;
    }
}

} // namespace

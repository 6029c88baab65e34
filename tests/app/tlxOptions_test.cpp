// The options: defaults in both languages, the stored form, folder validation with its message,
// start-up loading that validates once, the folders dialog's commands and the burner list read from
// the burning library beside the program.
#include "app/AppLog.h"
#include "foundation/LogReceiver.h"
#include "foundation/wnd/ShellHelpers.h"
#include "app/tlxOptions.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/app/AppTestSupport.h"

#include "foundation/xArchive.h"

#include "platform/user/Dialog.h"
#include "platform/win32/UserPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The path is a Windows one and std::filesystem needs the host's form, hence the translation. A
// missing path and a plain file of that name both give false, so a true result means a real
// directory.
bool FolderExists(const std::string& windows) {
    return std::filesystem::is_directory(LinuxPath(windows));
}

// A base of "c:\base" gives "c:\base\Movies", "c:\base\Images" and "c:\base\Temp". The last
// differs from the default name "TempFiles", so folders set here can be told from those
// SetDefaults chooses.
void SetFolders(tlxOptions& o, const std::string& base) {
    o.m_ItemDir = base.c_str();
    o.m_MovieDir = (base + "\\Movies").c_str();
    o.m_ImageDir = (base + "\\Images").c_str();
    o.m_TempDir = (base + "\\Temp").c_str();
}

class OptionsTest : public ::testing::Test {
protected:
    // The error hook does nothing, so errors the tests provoke on purpose are swallowed. The
    // language belongs to the whole program rather than to a fixture, so each test begins by
    // setting it to English.
    void SetUp() override {
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
    }
    // Some tests end while German is still applied; without this reset the setting would carry
    // over to whatever runs next in the process.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
};

TEST_F(OptionsTest, DefaultsFollowTheInterfaceLanguageAndAreCreated) {
    struct Row {
        UiLanguage language;
        const char* base;
        const char* movies;
    } rows[] = {{UiLanguage::English, "My Converted Videos", "Movies"},
                {UiLanguage::German, "Meine konvertierten Filme", "Filme"}};
    for (auto& r : rows) {
        // Each language gets a home of its own, so folders created in the first pass cannot
        // satisfy the checks of the second.
        ScratchHome home("defaults");
        ApplyUiLanguage(r.language);
        tlxOptions o;
        // These three values differ from what a new object holds, which shows afterwards what
        // SetDefaults resets (the mode, 2 to 0) and what it leaves alone (the switch and the
        // burner).
        o.m_bDeleteTempFiles = 1;
        o.m_Burner = "Writer A";
        o.m_UIMode = 2;
        MessageBoxRecorder boxes;
        o.SetDefaults();
        const std::string base = home.Videos() + "\\" + r.base;
        EXPECT_STREQ(o.m_ItemDir.GetPath(), base.c_str());
        EXPECT_STREQ(o.m_MovieDir.GetPath(), (base + "\\" + r.movies).c_str());
        EXPECT_STREQ(o.m_ImageDir.GetPath(), (base + "\\Images").c_str());
        EXPECT_STREQ(o.m_TempDir.GetPath(), (base + "\\TempFiles").c_str());
        // SetDefaults also puts the movie folder into the layout memory under this key, so the two
        // must agree after the call.
        EXPECT_STREQ(GetLayoutMemory().Text("ArchiveAddTracksDir"), o.m_MovieDir.GetPath());
        // The output folder needs no check of its own: it is the parent of these three, so it
        // exists if they do.
        for (const xFilePath* folder : {&o.m_MovieDir, &o.m_ImageDir, &o.m_TempDir})
            EXPECT_TRUE(FolderExists(folder->GetPath())) << folder->GetPath();
        EXPECT_EQ(o.m_UIMode, 0);
        EXPECT_EQ(o.m_bDeleteTempFiles, 1) << "switches and burner keep their values";
        EXPECT_STREQ(o.m_Burner, "Writer A");
        EXPECT_TRUE(boxes.texts().empty());
    }
}

TEST_F(OptionsTest, StoredFormRoundTripsAndCopiesOnlyStoredFields) {
    const std::string dir = ScratchFolder("options_roundtrip");
    tlxOptions o;
    SetFolders(o, dir + "\\out");
    o.m_bDeleteTempFiles = 1;
    o.m_bOverwriteFiles = 1;
    o.m_UseInternalASPI = 1;
    o.m_UIMode = 2;
    o.m_Burner = "Writer C";
    o.m_bVerifyAfterBurn = 1;
    o.m_VolumeId = "HOLIDAY_2026";
    const std::string file = dir + "\\state.dat";
    {
        // The child name "Options" and the direction set by SetStoring are what tie this block to
        // the loading one: 1 makes SerializeChild write the fields, 0 makes it read them.
        std::unique_ptr<xArchive> root(xArchive::Open(nullptr));
        root->SetStoring(1);
        root->SerializeChild("Options", &o);
        ASSERT_TRUE(root->Save(file.c_str()));
        // Close gets the pointer that release() gives up, so the unique_ptr does not delete the
        // archive as well. If the assertion above returns early, the unique_ptr still owns and
        // deletes it.
        root.release()->Close();
    }
    tlxOptions loaded;
    {
        std::unique_ptr<xArchive> root(xArchive::Open(nullptr));
        ASSERT_TRUE(root->Load(file.c_str()));
        root->SetStoring(0);
        root->SerializeChild("Options", &loaded);
        root.release()->Close();
    }
    // Used for both the loaded and the copied object, so the archive and CopyFrom are held to the
    // same set of fields. A newly stored field belongs in this list and needs a value other than
    // its default above, or its loss would go unnoticed.
    auto same = [](const tlxOptions& a, const tlxOptions& b) {
        EXPECT_STREQ(a.m_ItemDir.GetPath(), b.m_ItemDir.GetPath());
        EXPECT_STREQ(a.m_MovieDir.GetPath(), b.m_MovieDir.GetPath());
        EXPECT_STREQ(a.m_ImageDir.GetPath(), b.m_ImageDir.GetPath());
        EXPECT_STREQ(a.m_TempDir.GetPath(), b.m_TempDir.GetPath());
        EXPECT_EQ(a.m_bDeleteTempFiles, b.m_bDeleteTempFiles);
        EXPECT_EQ(a.m_bOverwriteFiles, b.m_bOverwriteFiles);
        EXPECT_EQ(a.m_UseInternalASPI, b.m_UseInternalASPI);
        EXPECT_EQ(a.m_UIMode, b.m_UIMode);
        EXPECT_STREQ(a.m_Burner, b.m_Burner);
        EXPECT_EQ(a.m_bVerifyAfterBurn, b.m_bVerifyAfterBurn);
        EXPECT_STREQ(a.m_VolumeId, b.m_VolumeId);
    };
    same(o, loaded);

    DisquillInformation devices{nullptr, 0};
    // An empty list is enough here: its address is not null, so a copy that took the pointer over
    // would show.
    o.m_pDevices = &devices;
    tlxOptions copy;
    copy.CopyFrom(&o);
    same(o, copy);
    EXPECT_EQ(copy.m_pDevices, nullptr) << "the device list is not stored";
}

TEST_F(OptionsTest, ValidateCreatesFoldersAndStopsAtTheFirstThatCannotBeMade) {
    const std::string dir = ScratchFolder("options_validate");
    // No folder can be created beneath a plain file, whatever rights the test runs with, which
    // makes the failure below dependable. The temporary stream closes at the end of the statement,
    // so the file is complete before it is used.
    std::ofstream(LinuxPath(dir + "\\plainfile")) << "x";
    tlxOptions o;
    // Neither "deep" nor "out" exists yet, so Validate has to create the missing parents too.
    SetFolders(o, dir + "\\deep\\out");
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(o.Validate());
        EXPECT_TRUE(boxes.texts().empty());
    }
    EXPECT_TRUE(FolderExists(dir + "\\deep\\out\\Temp"));

    struct Row {
        UiLanguage language;
        const char* format;
    } rows[] = {{UiLanguage::English, "Cannot create folder %s."},
                {UiLanguage::German, "Ordner kann nicht angelegt werden: %s."}};
    for (auto& r : rows) {
        ApplyUiLanguage(r.language);
        tlxOptions bad;
        SetFolders(bad, dir + "\\second");
        // Images is the third of the four folders. Those before it are created and Temp after it
        // is not, which is how the checks below reveal the order. Both languages share "second",
        // so Temp must still be absent after the second pass as well.
        bad.m_ImageDir = (dir + "\\plainfile\\Images").c_str();
        MessageBoxRecorder boxes;
        EXPECT_FALSE(bad.Validate());
        ASSERT_EQ(boxes.texts().size(), 1u);
        CString expected;
        expected.Format(r.format, UserPathFromSystem(bad.m_ImageDir.GetPath()).c_str()); // named in Linux form
        EXPECT_EQ(boxes.texts()[0], static_cast<LPCSTR>(expected));
        EXPECT_TRUE(FolderExists(dir + "\\second\\Movies"));
        EXPECT_FALSE(FolderExists(dir + "\\second\\Temp")) << "the folders after the failing one are not checked";
        EXPECT_STREQ(bad.m_ImageDir.GetPath(), (dir + "\\plainfile\\Images").c_str()) << "kept as entered";
    }
}

TEST_F(OptionsTest, StartupAppliesTheStoredFoldersBeforeTheOnlyValidation) {
    // The default folders would be created under this home, so their absence there can be checked.
    ScratchHome home("startup");
    const std::string dir = ScratchFolder("options_startup");
    tlxOptions stored;
    SetFolders(stored, dir + "\\mine");
    stored.m_UIMode = 1;
    // The section stays in memory: the same archive is written to first and then switched to
    // reading, with no file between.
    std::unique_ptr<xArchive> section(xArchive::Open(nullptr));
    section->SetStoring(1);
    stored.Serialize(section.get());
    section->SetStoring(0);

    tlxOptions o;
    MessageBoxRecorder boxes;
    EXPECT_TRUE(o.LoadStartupState(section.get()));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_STREQ(o.m_MovieDir.GetPath(), (dir + "\\mine\\Movies").c_str());
    EXPECT_EQ(o.m_UIMode, 1);
    EXPECT_TRUE(FolderExists(dir + "\\mine\\Movies"));
    // Validation creates folders, so a default folder on disk would mean the defaults had been
    // validated before the stored values replaced them.
    EXPECT_FALSE(FolderExists(home.Videos() + "\\My Converted Videos")) << "the defaults were never created";
    section.release()->Close();

    // Without a stored section the defaults are validated (once).
    tlxOptions fresh;
    EXPECT_TRUE(fresh.LoadStartupState(nullptr));
    EXPECT_TRUE(FolderExists(home.Videos() + "\\My Converted Videos\\TempFiles"));
}

// Ignores every message but WM_INITDIALOG, where true lets the system set the initial focus.
// Notifications from the controls therefore never reach the options by themselves; the tests
// deliver each one through Command.
INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

class OptionsCommandsTest : public OptionsTest {
protected:
    // If the dialog cannot be created, the assertion makes the test framework skip the test body,
    // but TearDown still runs.
    void SetUp() override {
        OptionsTest::SetUp();
        m_dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_OPTIONS), nullptr, PlainProc, 0);
        ASSERT_TRUE(m_dialog);
        SetFolders(m_options, "c:\\base");
    }
    void TearDown() override {
        DestroyWindow(m_dialog);
        OptionsTest::TearDown();
    }
    // A state request or execution for the control `id`, as the dialog routing makes it.
    BOOL Command(UINT id, int code, CCmdUI* ui = nullptr) {
        // For an id without a control, such as 40, GetDlgItem gives null and so m_pOther is null
        // too. Tests that need a call with no state object at all call OnCmdMsg directly.
        CCmdUI own;
        own.m_nID = id;
        own.m_pOther = CWnd::FromHandle(GetDlgItem(m_dialog, static_cast<int>(id)));
        return m_options.OnCmdMsg(id, code, ui ? ui : &own, nullptr);
    }
    std::string ControlText(UINT id) {
        // Starts empty, so a missing control reads as an empty string; text of 512 characters or
        // more is cut to fit.
        char text[512] = "";
        GetDlgItemText(m_dialog, static_cast<int>(id), text, sizeof text);
        return text;
    }
    HWND m_dialog = nullptr;
    tlxOptions m_options;
};

TEST_F(OptionsCommandsTest, TypingTheOutputFolderMovesTheSubFoldersUnderIt) {
    HWND output = GetDlgItem(m_dialog, IDC_ITEM_DIR);
    // The focus is moved off the edit first, so the change that follows looks like one made by the
    // program and not by the user.
    SetFocus(GetDlgItem(m_dialog, IDOK));
    SetWindowText(output, "d:\\new");
    Command(IDC_ITEM_DIR, EN_CHANGE);
    EXPECT_STREQ(m_options.m_ItemDir.GetPath(), "c:\\base") << "only a change while the edit has the focus counts";
    SetFocus(output);
    // One notification arrives per keystroke, so each step must move the sub-folders from the
    // previous partial path: "c:\base\Movies" becomes "d:\n\Movies", then "d:\ne\Movies", then
    // "d:\new\Movies".
    for (const char* typed : {"d:\\n", "d:\\ne", "d:\\new"}) {
        SetWindowText(output, typed);
        Command(IDC_ITEM_DIR, EN_CHANGE);
        EXPECT_STREQ(m_options.m_ItemDir.GetPath(), typed);
        EXPECT_EQ(std::string(m_options.m_MovieDir.GetPath()), std::string(typed) + "\\Movies");
        EXPECT_EQ(std::string(m_options.m_TempDir.GetPath()), std::string(typed) + "\\Temp");
    }
    // A state request leaves the focused edit alone and fills the others.
    EXPECT_TRUE(Command(IDC_ITEM_DIR, CN_UPDATE_COMMAND_UI));
    EXPECT_TRUE(Command(IDC_IMAGE_DIR, CN_UPDATE_COMMAND_UI));
    EXPECT_EQ(ControlText(IDC_ITEM_DIR), "d:\\new");
    EXPECT_EQ(ControlText(IDC_IMAGE_DIR), "d:\\new\\Images");
    SetFocus(GetDlgItem(m_dialog, IDC_MOVIE_DIR));
    SetWindowText(GetDlgItem(m_dialog, IDC_MOVIE_DIR), "e:\\films");
    Command(IDC_MOVIE_DIR, EN_CHANGE);
    EXPECT_STREQ(m_options.m_MovieDir.GetPath(), "e:\\films");
    EXPECT_STREQ(m_options.m_ItemDir.GetPath(), "d:\\new") << "a sub-folder moves alone";
}

TEST_F(OptionsCommandsTest, SwitchesToggleAndShowTheirState) {
    struct Row {
        UINT id;
        // A function reads the switch, converted to int, so that one table can cover all three
        // fields.
        int (*value)(const tlxOptions&);
    } rows[] = {{IDC_DELETE_TEMP_FILES, [](const tlxOptions& o) { return int(o.m_bDeleteTempFiles); }},
                {IDC_OVERWRITE_FILES, [](const tlxOptions& o) { return int(o.m_bOverwriteFiles); }},
                {IDC_VERIFY_AFTER_BURN, [](const tlxOptions& o) { return int(o.m_bVerifyAfterBurn); }}};
    for (auto& r : rows) {
        EXPECT_EQ(r.value(m_options), 0);
        // Each switch goes 0, 1, 0. The state request in between must carry the 1 to the check
        // box, as executing the command is only checked for its effect on the field.
        EXPECT_FALSE(Command(r.id, CN_COMMAND));
        EXPECT_EQ(r.value(m_options), 1);
        EXPECT_TRUE(Command(r.id, CN_UPDATE_COMMAND_UI));
        EXPECT_EQ(IsDlgButtonChecked(m_dialog, static_cast<int>(r.id)), 1u);
        Command(r.id, CN_COMMAND);
        EXPECT_EQ(r.value(m_options), 0);
    }
    // Burner commands start at 30, so 29 is the last id below them. An id from 30 on is looked up
    // in the drive list, and is refused while there is none.
    EXPECT_TRUE(m_options.OnCmdMsg(IDCANCEL, CN_COMMAND, nullptr, nullptr)) << "ids up to 29 are taken";
    EXPECT_FALSE(m_options.OnCmdMsg(40, CN_COMMAND, nullptr, nullptr)) << "no drive list yet";
}

// What the dialog's routing sees back: a state request answered is true, an executed command false
// so the dialog goes on; other ids below the burners' are taken.
TEST_F(OptionsCommandsTest, ControlsAnswerTheirStateAndCommandsReturnWhatTheDialogExpects) {
    // Both names are -1, which lies outside the 0 and 1 that the fields otherwise hold; the field
    // it stands in tells which is meant.
    enum { Untouched = -1, NoCommand = -1 };
    struct Row {
        UINT id;
        BOOL updateResult;
        int enabledAfter; // 0 or 1, or Untouched
        int commandResult;
    } rows[] = {{IDOK, TRUE, 1, FALSE},
                {IDC_USE_INTERNAL_DRIVER, TRUE, 0, FALSE},
                {IDC_SHUTDOWN_AFTER_BURN, TRUE, 0, FALSE},
                {IDC_BROWSE_MOVIE_DIR, TRUE, 1, NoCommand},
                {IDC_VOLUME_ID, TRUE, 1, FALSE},
                {IDCANCEL, TRUE, Untouched, TRUE},
                {40, FALSE, Untouched, FALSE}};
    for (const Row& r : rows) {
        HWND control = GetDlgItem(m_dialog, static_cast<int>(r.id));
        // The control is first put into the opposite of the expected state, so the request has to
        // change it: IDOK starts disabled and must end enabled, the internal driver box the other
        // way round. Id 40 has no control to prepare.
        if (control)
            EnableWindow(control, r.enabledAfter == 1 ? FALSE : TRUE);
        EXPECT_EQ(Command(r.id, CN_UPDATE_COMMAND_UI), r.updateResult) << r.id;
        if (r.enabledAfter != Untouched) {
            EXPECT_EQ(IsWindowEnabled(control) ? 1 : 0, r.enabledAfter) << r.id;
        }
        if (r.commandResult != NoCommand) {
            EXPECT_EQ(Command(r.id, CN_COMMAND), r.commandResult) << r.id;
        }
    }
    EXPECT_FALSE(m_options.OnCmdMsg(IDOK, int(CN_UPDATE_COMMAND_UI), nullptr, nullptr)) << "a request without state";
    // The loop executed the internal driver command once, yet the switch is still 0: the command
    // is answered but does not toggle.
    EXPECT_EQ(m_options.m_UseInternalASPI, 0);

    // Only what the user types into the focused box is taken; other notifications of an edit are not.
    HWND volume = GetDlgItem(m_dialog, IDC_VOLUME_ID);
    m_options.m_VolumeId = "HOLIDAY";
    // The volume box does not have the focus yet, so the request fills it from the option. Once it
    // has the focus, the same request leaves it alone, as the end of the test shows.
    Command(IDC_VOLUME_ID, CN_UPDATE_COMMAND_UI);
    EXPECT_EQ(ControlText(IDC_VOLUME_ID), "HOLIDAY");
    SetFocus(volume);
    SetWindowText(volume, "BEACH");
    // The box already reads "BEACH" here, so an unchanged option proves that the notification code
    // decides, not a difference in the text.
    EXPECT_FALSE(Command(IDC_VOLUME_ID, EN_SETFOCUS));
    EXPECT_STREQ(m_options.m_VolumeId, "HOLIDAY");
    EXPECT_FALSE(Command(IDC_VOLUME_ID, EN_CHANGE));
    EXPECT_STREQ(m_options.m_VolumeId, "BEACH");
    m_options.m_VolumeId = "OTHER";
    Command(IDC_VOLUME_ID, CN_UPDATE_COMMAND_UI);
    EXPECT_EQ(ControlText(IDC_VOLUME_ID), "BEACH") << "the box being typed in is left alone";
}

TEST_F(OptionsCommandsTest, BurnerListComesFromTheLibraryBesideTheProgram) {
    CString path = BurnLibraryPath();
    EXPECT_EQ(path.Find(ModulePath("", false)), 0) << path;
    // 13 characters are the backslash and the 12 of the file name, so a longer name ending the
    // same way would not match.
    EXPECT_EQ(path.Right(13), CString("\\Disquill.dll"));

    // Must be set before ReadBurners, which passes the switch on to the library; FakeUseInternal
    // reports below what arrived.
    m_options.m_UseInternalASPI = 1;
    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    // Only lines added after this count are examined, so earlier entries in the program's log
    // cannot satisfy the checks.
    const int before = GetAppLog().GetCount();
    auto items = m_options.ReadBurners();
    ASSERT_EQ(items.size(), 2u) << "the drive that writes nothing is left out";
    // The command is 30 plus the position in the full list of three: Writer A at 0 gives 30,
    // Reader B at 1 would be 31, Writer C at 2 gives 32. Numbering only the listed burners would
    // make Writer C 31 and select the wrong drive.
    EXPECT_EQ(items[0].command, 30u);
    EXPECT_STREQ(items[0].name, "Writer A");
    EXPECT_EQ(items[1].command, 32u) << "the following drive keeps its list position";
    EXPECT_STREQ(items[1].name, "Writer C");
    auto fakeUseInternal = reinterpret_cast<int32_t (*)()>(GetProcAddress(LoadLibrary(path), "FakeUseInternal"));
    ASSERT_TRUE(fakeUseInternal);
    EXPECT_EQ(fakeUseInternal(), 1);
    std::vector<std::string> lines;
    for (int i = before; i < GetAppLog().GetCount(); ++i)
        lines.push_back(static_cast<LPCSTR>(GetAppLog().GetAt(i).text));
    // Compares whole lines, so a wanted text inside a longer line does not count.
    auto has = [&](const char* line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Found 3 CD/DVD devices"));
    EXPECT_TRUE(has("Reader B"));
    EXPECT_TRUE(has("Device Cap WriteDVDPLUSRW NO!"));
    EXPECT_TRUE(has("Device Cap WriteDVDPLUSR OK"));
    EXPECT_TRUE(has("BurnOptions: InternalASPI=1"));

    // The combo shows the stored burner, or none when it is not present.
    struct Row {
        const char* stored;
        int item;
    } rows[] = {{"Writer C", 1}, {"Writer A", 0}, {"Gone Drive", -1}, {"", -1}, {"Reader B", -1}};
    // The result is an index into the filtered items, not a drive position: Writer C gives 1
    // although its command is 32. Reader B is present but cannot write, so it gives -1 like a
    // drive that is gone.
    for (auto& r : rows) {
        m_options.m_Burner = r.stored;
        EXPECT_EQ(m_options.FindStoredBurner(items), r.item) << r.stored;
    }
    // The loop left "Reader B" stored, so finding "Writer C" afterwards shows that the command
    // made the choice. 32 less 30 is position 2, the last of three drives; 33 would be position 3.
    EXPECT_FALSE(m_options.OnCmdMsg(32, CN_COMMAND, nullptr, nullptr));
    EXPECT_STREQ(m_options.m_Burner, "Writer C");
    EXPECT_FALSE(m_options.OnCmdMsg(33, CN_COMMAND, nullptr, nullptr));
    EXPECT_STREQ(m_options.m_Burner, "Writer C") << "past the list: nothing";
}

} // namespace

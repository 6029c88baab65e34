// The disc archive connected to the program: its long work shows the progress window, whose Stop the
// work hears within a moment, and the data disc uses the burning library the options load; the
// wizard, track list, start-menu editor and track editor are the program's.
#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "app/Composition.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "app/tlxOptions.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "foundation/LogReceiver.h"
#include "disc/MenuButtonLayout.h"
#include "disc/MenuLayout.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/app/AppShellSupport.h"
#include "tests/disc/ColourThumbSource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Display.h"
#include "platform/user/User.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "tests/app/ProgramConversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

TEST(ArchiveServices, LongWorkShowsTheProgressWindowAndHearsItsStop) {
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    {
        ArchiveProgressScope scope(module.Services().progress);
        dlgArchiveProgress* window = dlgArchiveProgress::Current();
        ASSERT_NE(window, nullptr);
        scope.SetStatus("Multiplexing...");
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 30, 60), 0);
        EXPECT_EQ(SendDlgItemMessage(window->m_hWnd, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0), 50);
        // A click on Stop while the work reports the same position over and over (as the demultiplexer
        // does after every packet, most reports leaving the window's messages for later) ends it.
        RECT stop{};
        ASSERT_TRUE(GetWindowRect(GetDlgItem(window->m_hWnd, IDC_PROGRESS_STOP), &stop));
        const POINT centre{(stop.left + stop.right) / 2, (stop.top + stop.bottom) / 2};
        tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, centre);
        tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, centre);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int answer = 0;
        while (answer == 0 && std::chrono::steady_clock::now() < deadline)
            answer = ArchiveProgressCallback(nullptr, 30, 60);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(scope.StopPressed());
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 40, 60), 1);
    }
    EXPECT_EQ(dlgArchiveProgress::Current(), nullptr);
    // With no window the work goes on.
    EXPECT_EQ(ArchiveProgressCallback(nullptr, 1, 2), 0);
    // The stand-in burning library beside this program has no InitOptions: the data disc says so.
    EXPECT_EQ(module.Services().loadBurnLibrary(), nullptr);
}

// The program-wide entries reach the one archive start-up made; before start-up they say so and do
// nothing (no archive is made on the side).
TEST(ArchiveServices, ProgramWideEntriesReachTheApplicationsArchive) {
    ScratchRun run("archive_entries");
    TestApp t;
    ArchiveJob job;
    job.mode = ARCHIVE_FILE;
    EXPECT_FALSE(DoArchive(&job));
    EXPECT_FALSE(DoUdfImage(1));
    int notReady = 0;
    for (int i = 0; i < t.app.GetCount(); ++i)
        notReady += std::string(t.app.GetItemText(i, 0)).find("The disc archive is not ready") != std::string::npos;
    EXPECT_EQ(notReady, 2);
    EXPECT_EQ(t.app.Archive(), nullptr);

    ASSERT_TRUE(StartOnPlayerPage(t));
    tlxArchiveModule* module = t.app.Archive();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(DoArchive(&job));
    EXPECT_TRUE(module->m_defaultsApplied);
    EXPECT_STREQ(module->m_imagePath.GetPath(), GetOptions().m_ImageDir.Combine("image.bin").GetPath());
    EXPECT_TRUE(DoUdfImage(1));
}

TEST(ArchiveServices, FoldersFollowTheOptions) {
    tlxOptions& options = GetOptions();
    const xFilePath item = options.m_ItemDir, temp = options.m_TempDir, images = options.m_ImageDir;
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    options.m_ItemDir = "C:\\Items";
    options.m_TempDir = "C:\\Temp";
    options.m_ImageDir = "C:\\Images";
    module.SetDefaults();
    EXPECT_STREQ(module.m_imagePath.GetPath(), "C:\\Images\\image.bin");
    EXPECT_STREQ(module.VolumeFolder(), "C:\\Items\\DVDVolume");
    options.m_ItemDir = "C:\\Elsewhere"; // changed in the options dialog afterwards
    module.RefreshFolders();
    EXPECT_STREQ(module.VolumeFolder(), "C:\\Elsewhere\\DVDVolume");
    EXPECT_STREQ(module.m_folders.tempDir, "C:\\Temp");
    options.m_ItemDir = item;
    options.m_TempDir = temp;
    options.m_ImageDir = images;
}

// The archive's Add Tracks with the program's media layer: each file it cannot take is one message
// naming the file and the cause; a film it can take is added.
TEST(ArchiveServices, AddTracksSaysWhyAFileIsNotAdded) {
    // The media layer reads each file as it is added.
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    std::vector<std::string> errors;
    GetAppLog().SetErrorHook([&](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    TempFolder folder;
    std::ofstream(folder.path() + "/notes.mpg") << "a shopping list, not a film\n";
    std::ofstream(folder.path() + "/clip.mp4") << "whatever it holds";
    const std::string film = ShortClip("archive add tracks.mpg");
    const std::vector<CString> paths{(folder.windows() + "\\notes.mpg").c_str(),
                                     (folder.windows() + "\\clip.mp4").c_str(), film.c_str()};
    module.AddTracks(&paths, nullptr);
    EXPECT_EQ(module.m_tracks.GetCount(), 1);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"The file was not added: notes.mpg is not a media file.",
                                        "The file was not added: clip.mp4 is of a kind a disc does not take."}));
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
}

using namespace tlx::test;

TEST(ArchiveServices, TheProgramsArchiveRunsTheWizardThenTheTrackListAndTheMenuEditor) {
    InitCommonControls();
    ApplyUiLanguage(UiLanguage::English);
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    std::vector<std::string> captions;
    auto caption = [&](HWND dlg) { captions.push_back(TextOf(dlg)); };
    DialogScript script({caption, Press(IDC_WIZARD_NEXT), caption, Press(IDC_EDIT_START_MENU), caption, Press(IDCANCEL),
                         Press(IDCANCEL)});
    EXPECT_TRUE(module.DoArchive(nullptr));
    EXPECT_EQ(captions, (std::vector<std::string>{"Archive/Burn", "Media Tracks", "Edit Title Menu"}));
    captions.clear();
    DialogScript udf({caption, Press(IDCANCEL)});
    EXPECT_TRUE(module.DoUdfImage(0));
    EXPECT_EQ(captions, (std::vector<std::string>{"Make ISO UDF Image"}));
}

// The dialog point over the middle of button `index` of `count` in the start-menu editor's preview.
POINT OnMenuButton(HWND dlg, int count, int index) {
    const RECT area = static_cast<dlgArchiveStartMenu*>(CWnd::FromHandlePermanent(dlg))->PreviewRect();
    RECT b{};
    MenuButtonRect(count, index, b);
    const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    return POINT{area.left + (x * (area.right - area.left) + MENU_PICTURE_WIDTH - 1) / MENU_PICTURE_WIDTH,
                 area.top + (y * (area.bottom - area.top) + MENU_PICTURE_HEIGHT - 1) / MENU_PICTURE_HEIGHT};
}

// In the program's start-menu editor, with the paths and texts of its titles, a picked title is edited
// in the track editor: a title changed there replaces that title's text; Cancel keeps it.
TEST(ArchiveServices, APickedTitlesNewTextReplacesItsText) {
    InitCommonControls();
    ApplyUiLanguage(UiLanguage::English);
    TempFolder temp;
    tlxArchiveMenu menu((temp.windows() + "\\temp").c_str(), RunProgramStartMenu, mpdx::Multiplexer::BesideProgram());
    ColourThumbSource red{"Red", 0, 0, 255}, green{"Green", 0, 255, 0};
    const std::vector<CString> paths{"C:\\v\\red.mpg", "C:\\v\\green.mpg"};
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<CString> texts{"Red", "Green"};
        std::string editorTitle;
        DialogScript script({[&](HWND dlg) {
                                 const POINT at = OnMenuButton(dlg, 2, 1);
                                 SendMessage(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                             },
                             [&](HWND editor) { editorTitle = TextOf(GetDlgItem(editor, IDC_TRACK_TITLE)); },
                             TypeFocused(IDC_TRACK_TITLE, "Greenland"), Press(ok ? IDOK : IDCANCEL), Press(IDOK)});
        EXPECT_TRUE(menu.EditMenu({&red, &green}, nullptr, &paths, PROJECT_DVD, &texts));
        EXPECT_EQ(DialogScript::Done(), 5u) << "every step ran";
        EXPECT_EQ(editorTitle, "Green") << "the editor starts with the title's text";
        // The edited titles come back to the caller, which renames its tracks with them.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_STREQ(texts[1], ok ? "Greenland" : "Green");
        EXPECT_STREQ(texts[0], "Red");
        EXPECT_STREQ(green.GetName(), "Green") << "the source itself is the caller's to rename";
    }
}

} // namespace

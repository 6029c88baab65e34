// The disc archive connected to the program: its long work shows the progress window, whose Stop the
// work hears at its next report, and the data disc uses the burning library the options load.
#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "app/tlxOptions.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "resources/resource.h"
#include "tests/app/AppShellSupport.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/User.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ArchiveServices, LongWorkShowsTheProgressWindowAndHearsItsStop) {
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    tlxArchiveModule module(GetAppLog(), ArchiveFolders{});
    ConnectArchiveServices(module);
    {
        ArchiveProgressScope scope;
        dlgArchiveProgress* window = dlgArchiveProgress::Current();
        ASSERT_NE(window, nullptr);
        scope.SetStatus("Multiplexing...");
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 30, 60), 0);
        EXPECT_EQ(SendDlgItemMessage(window->m_hWnd, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0), 50);
        SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(window->m_hWnd, IDC_PROGRESS_STOP)));
        EXPECT_TRUE(scope.StopPressed());
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 40, 60), 1);
    }
    EXPECT_EQ(dlgArchiveProgress::Current(), nullptr);
    // With no window the work goes on.
    EXPECT_EQ(ArchiveProgressCallback(nullptr, 1, 2), 0);
    // The stand-in burning library beside this program has no InitOptions: the data disc says so.
    EXPECT_EQ(module.m_loadBurnLibrary(), nullptr);
    SetArchiveProgressFactory(nullptr);
}

TEST(ArchiveServices, ProgramWideEntriesReachOneModule) {
    tlxArchiveModule& module = GetArchiveModule();
    EXPECT_EQ(&GetArchiveModule(), &module);
    ArchiveJob job;
    job.mode = ARCHIVE_FILE;
    EXPECT_TRUE(DoArchive(&job));
    EXPECT_TRUE(module.m_defaultsApplied);
    EXPECT_STREQ(module.m_imagePath.GetPath(), GetOptions().m_ImageDir.Combine("image.bin").GetPath());
    EXPECT_TRUE(DoUdfImage(1));
    SetArchiveProgressFactory(nullptr);
}

TEST(ArchiveServices, FoldersFollowTheOptions) {
    tlxOptions& options = GetOptions();
    const xFilePath item = options.m_ItemDir, temp = options.m_TempDir, images = options.m_ImageDir;
    tlxArchiveModule module(GetAppLog(), ArchiveFolders{});
    ConnectArchiveServices(module);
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
    SetArchiveProgressFactory(nullptr);
}

// The archive's Add Tracks with the program's media layer: each file it cannot take is one message
// naming the file and the cause; a film it can take is added.
TEST(ArchiveServices, AddTracksSaysWhyAFileIsNotAdded) {
    // The media layer reads each file as it is added.
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    std::vector<std::string> errors;
    GetAppLog().SetErrorHook([&](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
    tlxArchiveModule module(GetAppLog(), ArchiveFolders{});
    ConnectArchiveServices(module);
    TempFolder folder;
    std::ofstream(folder.path() + "/notes.mpg") << "a shopping list, not a film\n";
    std::ofstream(folder.path() + "/clip.mp4") << "whatever it holds";
    const std::string film = ShortClip("archive add tracks.mpg");
    const std::vector<CString> paths{(folder.windows() + "\\notes.mpg").c_str(), (folder.windows() + "\\clip.mp4").c_str(),
                                     film.c_str()};
    module.AddTracks(&paths, nullptr);
    EXPECT_EQ(module.m_tracks.GetCount(), 1);
    EXPECT_EQ(errors, (std::vector<std::string>{"The file was not added: notes.mpg is not a media file.",
                                                "The file was not added: clip.mp4 is of a kind a disc does not take."}));
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    SetArchiveProgressFactory(nullptr);
}

} // namespace

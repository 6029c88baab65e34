// The archive wizard's track list as a user fills it through "Add Tracks": a sound file added after
// its elementary video shows at once in the "Elem. Audio" column, the track shows the video's length
// (a stream whose file states none), and a file a video disc cannot take
// is refused when it is added, with its name and the reason, leaving the list as it was.
#include "app/AppLog.h"
#include "app/Composition.h"
#include "disc/ArchiveModule.h"
#include "foundation/LogReceiver.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/comctl/DialogScript.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/UserPaths.h"
#include "tests/app/ProgramConversion.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

constexpr int kFileName = 0x480; // the open dialog's file name

std::string CellText(HWND dlg, int row, int column) {
    char text[256] = "";
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendDlgItemMessage(dlg, IDC_TRACK_LIST, LVM_GETITEMTEXT, WPARAM(row), LPARAM(&item));
    return text;
}

TEST(ArchiveWizardTracks, SoundJoinsItsVideoAtOnceAndAnAviIsRefused) {
    InitCommonControls();
    // The media layer reads each file as it is added.
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    ApplyUiLanguage(UiLanguage::English);
    std::vector<std::string> errors;
    GetAppLog().SetErrorHook([&](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
    const std::string video = MadeMedia("long.m2v", "-f lavfi -i testsrc=size=720x576:rate=25 -t 1 -c:v mpeg2video");
    const std::string sound = MadeMedia("long.mp2", "-f lavfi -i sine=sample_rate=48000 -t 1 -c:a mp2");
    const std::string avi =
        MadeMedia("wizard.avi", "-f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v mjpeg -pix_fmt yuvj420p");

    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    auto add = [](const std::string& file) {
        return std::vector<DialogScript::Step>{Press(IDC_ADD_TRACKS), Type(kFileName, file), Press(IDOK)};
    };
    std::string audioColumn, lengthColumn;
    int rowsWithSound = 0, rowsAfterAvi = 0;
    std::vector<DialogScript::Step> steps{Press(IDC_PROJECT_DVD), Press(IDC_WIZARD_NEXT)};
    for (const auto& part : {add(video), add(sound)})
        steps.insert(steps.end(), part.begin(), part.end());
    steps.push_back([&](HWND dlg) {
        rowsWithSound = int(SendDlgItemMessage(dlg, IDC_TRACK_LIST, LVM_GETITEMCOUNT, 0, 0));
        audioColumn = CellText(dlg, 0, 2);
        lengthColumn = CellText(dlg, 0, 4);
    });
    for (const auto& step : add(avi))
        steps.push_back(step);
    steps.push_back([&](HWND dlg) {
        rowsAfterAvi = int(SendDlgItemMessage(dlg, IDC_TRACK_LIST, LVM_GETITEMCOUNT, 0, 0));
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    {
        DialogScript script(steps);
        module.DoArchive(nullptr);
        EXPECT_EQ(DialogScript::Done(), steps.size()) << "every step ran";
    }
    EXPECT_EQ(rowsWithSound, 1);
    EXPECT_EQ(audioColumn, "long.mp2");
    EXPECT_EQ(lengthColumn, "00:00:01");
    EXPECT_EQ(rowsAfterAvi, 1) << "the AVI is not in the list";
    ASSERT_EQ(errors.size(), 1u) << errors[0];
    EXPECT_NE(errors[0].find(UserPathFromSystem(avi)), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("MPEG files only"), std::string::npos) << errors[0];
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
}

} // namespace

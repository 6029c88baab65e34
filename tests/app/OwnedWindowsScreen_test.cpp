// The program's windows as the desktop holds them, on a virtual X screen with no window manager and again
// under one: "Always On Top" on the main window, the box of the folders dialog and the overwrite question
// over the window that asked, and "Media Tracks" held behind the progress window of the image it makes.
#include "app/Composition.h"
#include "app/tlxMainDlg.h"
#include "convert/OverwriteQuestion.h"
#include "disc/ArchiveModule.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "mpeg/MplexDriver.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/app/ProgramConversion.h"
#include "tests/app/AppShellSupport.h"
#include "tests/app/convert/PageScript.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/user/TemplateBuilder.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScreenSuite.h"
#include "tests/support/XWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

using tlx::test::TextOf;

class OwnedWindowsOnScreen : public tlx::test::ScreenSuite {};

// The X11 window of a window of ours, found by its title (0: not shown).
unsigned long XWindowOf(HWND h) {
    return tlx::test::FindXWindow(TextOf(h));
}

bool Above(unsigned long xid) {
    return xid && tlx::test::HasXAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
}

// A left click in the middle of a window, through the X server.
bool ClickOn(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return tlx::test::RunProgram({"xdotool", "mousemove", "--sync", std::to_string((r.left + r.right) / 2),
                                  std::to_string((r.top + r.bottom) / 2), "click", "1"}) == 0;
}

// How a box or window stood over the window it belongs to, as the desktop saw it.
struct HeldOwner {
    bool transient = false; // WM_TRANSIENT_FOR names the owner
    bool modal = false;     // _NET_WM_STATE_MODAL
    bool above = false;     // stacked over the owner
    bool ownerDisabled = false;
    std::optional<std::chrono::steady_clock::time_point> firstSeen;
    // Read once the window is on the screen; false while it is not yet. A window manager may stack and
    // mark a window a moment after it shows it: until all holds, the reading goes on for a few seconds.
    bool Read(HWND window, HWND owner) {
        const unsigned long xid = XWindowOf(window), ownerXid = XWindowOf(owner);
        if (!xid || !ownerXid)
            return false;
        transient = tlx::test::ReadXTransientFor(xid) == ownerXid;
        modal = tlx::test::HasXAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
        above = tlx::test::XStackedAbove(xid, ownerXid);
        ownerDisabled = !IsWindowEnabled(owner);
        const auto now = std::chrono::steady_clock::now();
        if (!firstSeen)
            firstSeen = now;
        return (transient && modal && above && ownerDisabled) || now - *firstSeen > std::chrono::seconds(5);
    }
    void Expect(const char* what) const {
        EXPECT_TRUE(transient) << what << " is not transient for the window it belongs to";
        EXPECT_TRUE(modal) << what << " does not hold the window it belongs to";
        EXPECT_TRUE(above) << what << " is under the window it belongs to";
        EXPECT_TRUE(ownerDisabled) << "the window under " << what << " takes input";
    }
};

// Calls `tick` every 20 ms from whatever message loop runs, for the object's lifetime.
class Ticker {
public:
    explicit Ticker(std::function<void()> tick) : m_tick(std::move(tick)) {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~Ticker() {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (s_self)
            s_self->m_tick();
    }
    static inline Ticker* s_self = nullptr;
    std::function<void()> m_tick;
    UINT_PTR m_timer;
};

// "Always On Top" as the user left it holds from the start, and the menu command takes it away and
// gives it back at once, each time kept for the next start. The main window belongs to no other window.
TEST_F(OwnedWindowsOnScreen, AlwaysOnTopReachesTheMainWindowAtOnceAndIsKept) {
    ScratchRun run("screen_always_on_top");
    ASSERT_EQ(WriteSettingString(ProductKey, kAlwaysOnTopSetting, "1"), 0);
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    std::vector<int> kept;
    HWND mainWindow = nullptr;
    const auto onTop = [&] { return Above(XWindowOf(mainWindow)); };
    unsigned long ownerOfMain = 1;
    const auto command = [&](HWND main) {
        if (ownerOfMain == 1)
            ownerOfMain = tlx::test::ReadXTransientFor(XWindowOf(main));
        SendMessage(main, WM_COMMAND, ID_ALWAYS_ON_TOP, 0); // as its menu item sends it
        kept.push_back(ReadSettingInt(ProductKey, kAlwaysOnTopSetting, -1));
    };
    convmodtest::PageScript script({
        {[&] { return (mainWindow = GetMainDlg() ? GetMainDlg()->GetHwnd() : nullptr) && onTop(); }, command},
        {[&] { return !onTop(); }, command},
        {onTop, [](HWND main) { PostMessage(main, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(script.done, 3) << "the main window did not follow the command on the screen";
    EXPECT_EQ(kept, (std::vector<int>{0, 1}));
    EXPECT_EQ(ownerOfMain, 0u) << "the main window is transient for another window";
}

// A folder that cannot be made, found when OK is clicked in the folders dialog: the box stands over the
// dialog and holds it, takes the click on its OK, and the dialog stays open for a correction.
TEST_F(OwnedWindowsOnScreen, TheFolderBoxStandsOverTheFoldersDialog) {
    ScratchRun run("screen_folder_box");
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    TempFolder temp;
    std::ofstream(temp.path() + "/blocker") << "a file where a folder would have to be";
    HWND folders = nullptr, box = nullptr;
    HeldOwner held;
    bool dialogKept = false;
    convmodtest::PageScript script({
        {nullptr, [](HWND main) { PostMessage(main, WM_COMMAND, ID_FOLDERS, 0); }},
        {[&] { return (folders = GetActiveWindow()) != GetMainDlg()->GetHwnd() && XWindowOf(folders); },
         [&](HWND) {
             SetFocus(GetDlgItem(folders, IDC_TEMP_DIR));
             SetDlgItemText(folders, IDC_TEMP_DIR, (temp.path() + "/blocker/Temp").c_str());
             ASSERT_TRUE(ClickOn(GetDlgItem(folders, IDOK)));
         }},
        {[&] { return (box = GetActiveWindow()) != folders && held.Read(box, folders); },
         [&](HWND) { ASSERT_TRUE(ClickOn(GetDlgItem(box, IDOK))); }},
        {[&] { return !IsWindow(box) && GetActiveWindow() == folders; },
         [&](HWND) {
             dialogKept = IsWindowVisible(folders) && IsWindowEnabled(folders);
             PostMessage(folders, WM_COMMAND, IDCANCEL, 0);
         }},
        {[&] { return !IsWindow(folders); }, [](HWND main) { PostMessage(main, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(script.done, 5);
    held.Expect("the folder box");
    EXPECT_TRUE(dialogKept) << "the folders dialog did not stay open after the box";
}

// The question before existing files are overwritten stands over the dialog that started the job, holds
// it, and its Cancel (clicked) keeps the files.
TEST_F(OwnedWindowsOnScreen, TheOverwriteQuestionStandsOverItsDialog) {
    ApplyUiLanguage(UiLanguage::English);
    TempFolder temp;
    const std::string existing = temp.path() + "/film.mpg";
    std::ofstream(existing) << "an earlier film";
    tlx::test::TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 40, 40, 220, 120,
                                 u"Render the film");
    HWND dialog = CreateDialogIndirectParam(
        nullptr, t.Get(), nullptr, [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; }, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return XWindowOf(dialog) != 0; }, std::chrono::seconds(10)));
    HWND box = nullptr;
    HeldOwner held;
    std::string text;
    bool clicked = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    Ticker clickCancel([&] {
        if (clicked || !(box = GetActiveWindow()) || box == dialog)
            return;
        if (held.Read(box, dialog)) {
            clicked = true;
            text = TextOf(GetDlgItem(box, 0xFFFF));
            ClickOn(GetDlgItem(box, IDCANCEL));
        } else if (std::chrono::steady_clock::now() > giveUp) {
            EndDialog(box, IDABORT); // a box that never reached the screen ends the test
        }
    });
    const bool overwrite = MayOverwrite({WindowsPathFromLinux(existing).c_str()}, dialog);
    DestroyWindow(dialog);
    ASSERT_TRUE(clicked) << "the box did not come up over its dialog";
    held.Expect("the overwrite question");
    EXPECT_FALSE(overwrite) << "Cancel, clicked, did not keep the files";
    EXPECT_EQ(text, "The following files already exist:\n\n" + existing + "\n\r\nOverwrite them?");
}

// "Save To Image" clicked in "Media Tracks": while the image is made the progress window stands over
// "Media Tracks", which takes no input until the job has ended.
TEST_F(OwnedWindowsOnScreen, MediaTracksIsHeldBehindTheProgressOfItsImage) {
    ScratchRun run("screen_media_tracks");
    ASSERT_NO_FATAL_FAILURE(convmodtest::PrepareProgramRun());
    ApplyUiLanguage(UiLanguage::English);
    InitCommonControls();
    const std::string clip = MadeMedia("media tracks clip.mpg",
                                       "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                       "-t 2 -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 15 -pix_fmt yuv420p "
                                       "-c:a mp2 -b:a 224k -ac 2 -f vob");
    TempFolder work;
    tlxOptions& options = GetOptions();
    options.m_ItemDir = (work.windows() + "\\items").c_str();
    options.m_TempDir = (work.windows() + "\\temp").c_str();
    options.m_ImageDir = (work.windows() + "\\images").c_str();
    const std::string image = work.windows() + "\\film.iso";

    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    HWND tracks = nullptr, progress = nullptr;
    HeldOwner held;
    bool heldSeen = false, tracksFreeDuringJob = false;
    // Watches the job from its message pumping, and closes "Media Tracks" once the job has ended.
    Ticker watch([&] {
        dlgArchiveProgress* current = dlgArchiveProgress::Current();
        if (current && tracks) {
            progress = current->m_hWnd;
            tracksFreeDuringJob |= IsWindowEnabled(tracks) != FALSE;
            if (!heldSeen)
                heldSeen = held.Read(progress, tracks);
        } else if (progress && IsWindow(tracks)) {
            PostMessage(tracks, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            tracks = nullptr;
        }
    });
    {
        using namespace tlx::test;
        DialogScript script({Press(IDC_WIZARD_NEXT), Press(IDC_ADD_TRACKS), Type(convmodtest::kOpenFileName, clip),
                             Press(IDOK), TypeFocused(IDC_IMAGE_FILE, image), [&](HWND dlg) {
                                 tracks = dlg;
                                 testsupport::PumpUntil([&] { return XWindowOf(dlg) != 0; }, std::chrono::seconds(10));
                                 ClickOn(GetDlgItem(dlg, IDC_SAVE_TO_IMAGE));
                             }});
        module.DoArchive(nullptr);
    }
    ASSERT_NE(progress, nullptr) << "no progress window came";
    ASSERT_TRUE(held.firstSeen.has_value()) << "the progress window never reached the screen";
    held.Expect("the progress window");
    EXPECT_FALSE(tracksFreeDuringJob) << "\"Media Tracks\" took input while its image was made";
    EXPECT_TRUE(std::filesystem::exists(LinuxPath(image)));
}

} // namespace

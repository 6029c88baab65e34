// "Minimize To System Tray" on a desktop without a status-notifier tray, on a virtual X screen: the menu
// item is chosen with the mouse and the keys, and the window only minimises: the desktop iconifies it
// where it was (without a window manager it stays on the screen), never moved far off the screen where
// nothing can bring it back.
#include "AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ScreenSuite.h"

#include "platform/display/Screen.h"
#include "platform/user/ShellApi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace std::chrono_literals;

std::function<void(HWND)> g_body;

// Runs g_body once the main window is up, from a timer of its modal loop.
void CALLBACK RunBody(HWND, UINT, UINT_PTR timer, DWORD) {
    iMainDlg* main = GetMainDlg();
    if (!main || !main->GetHwnd() || !IsWindowVisible(main->GetHwnd()) || !g_body)
        return;
    KillTimer(nullptr, timer);
    auto body = std::move(g_body);
    g_body = nullptr;
    body(main->GetHwnd());
}

// Runs xdotool while the message loop keeps going, so the program answers as the tool works.
void XdoTool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    pid_t tool = tlx::test::StartProgram(args);
    ASSERT_GT(tool, 0);
    int code = -1;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tlx::test::ProgramExited(tool, &code); }, 20s));
    ASSERT_EQ(code, 0);
}

// The share of the rectangle's pixels on the screen that are not the bare screen's colour.
double Covered(const tlx::test::Screenshot& shot, RECT r) {
    const uint32_t bare = shot.At(shot.width - 1, shot.height - 1);
    long covered = 0, all = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(shot.height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(shot.width, r.right); ++x, ++all)
            covered += shot.At(x, y) != bare;
    return all ? double(covered) / all : 0;
}

// Whether the virtual screen runs a window manager (see XServer.h).
bool WindowManagerRuns() {
    const char* manager = std::getenv("TLX_TEST_WINDOW_MANAGER");
    return manager && *manager;
}

class TrayOnScreen : public tlx::test::ScreenSuite {
protected:
    void SetUp() override {
        ScreenSuite::SetUp();
        if (IsSkipped())
            return;
        // No session bus, so no status-notifier host shows tray icons.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        oldBus_ = bus ? bus : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvix-test-bus", 1);
    }
    void TearDown() override {
        if (!IsSkipped())
            setenv("DBUS_SESSION_BUS_ADDRESS", oldBus_.c_str(), 1);
    }
    std::string oldBus_;
};

TEST_F(TrayOnScreen, WithoutATrayMinimizeToSystemTrayOnlyMinimises) {
    ScratchRun run("tray_screen");
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    const std::string shotFile = LinuxPath(run.home().folder()) + "/screen.xwd";
    bool ran = false;
    g_body = [&](HWND w) {
        ran = true;
        [&] {
            ASSERT_FALSE(tlx::user::TrayShownOnDesktop());
            RECT placed;
            GetWindowRect(w, &placed);
            tlx::test::Screenshot shot;
            // Whether the screen shows the window's place covered more (or less) than `share`.
            auto shows = [&](bool more, double share) {
                return testsupport::PumpUntil(
                    [&] {
                        return tlx::test::TakeScreenshot(screen_->Display(), shotFile, &shot) &&
                               (Covered(shot, placed) > share) == more;
                    },
                    10s);
            };
            ASSERT_TRUE(shows(true, 0.9)) << "the main window is on the screen";

            // View > Minimize To System Tray: the menu opened with a click on its title, the fourth item
            // chosen with the keys. The English menu bar has "View" 86 pixels from the window's left edge.
            XdoTool({"mousemove", std::to_string(placed.left + 86), std::to_string(placed.top + 30), "click", "1",
                     "sleep", "0.5", "key", "Down", "Down", "Down", "Down", "Return"});
            ASSERT_TRUE(testsupport::PumpUntil([&] { return IsIconic(w) != FALSE; }, 10s)) << "the window is minimised";
            EXPECT_TRUE(IsWindowVisible(w)) << "without a tray the window is not hidden";
            // A window manager finishes iconifying meanwhile (a restore sent halfway is lost): on a busy
            // machine it may take longer, so the screen is watched until it has. Without one, the window stays.
            testsupport::PumpFor(500ms);
            if (WindowManagerRuns()) {
                EXPECT_TRUE(shows(false, 0.1)) << "the window manager iconifies the window";
            } else {
                ASSERT_TRUE(tlx::test::TakeScreenshot(screen_->Display(), shotFile, &shot));
                EXPECT_GT(Covered(shot, placed), 0.9) << "with nobody to iconify it, the window stays where it was";
            }

            // The desktop restores it (its task bar): the window is back in its place.
            SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
            EXPECT_FALSE(IsIconic(w));
            RECT back;
            GetWindowRect(w, &back);
            EXPECT_TRUE(EqualRect(&back, &placed));
            EXPECT_TRUE(shows(true, 0.9)) << "the restored window is on the screen in its place";
        }();
        SendMessage(w, WM_CLOSE, 0, 0);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunBody);
    MessageBoxRecorder boxes;
    EXPECT_TRUE(t.app.RunMainWindow());
    KillTimer(nullptr, timer);
    EXPECT_TRUE(ran);
}

} // namespace

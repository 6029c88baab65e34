// The main window on a desktop with a status-notifier tray (a private session bus and a stand-in
// watcher): "Minimize To System Tray" hides the window, and the host's activation of the item brings it
// back, while the main window's own modal loop runs.
#include "AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "tests/platform/user/StatusBus.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

std::function<void(HWND)> g_body;

// Runs g_body once the main window is up, from a timer of its modal loop.
void CALLBACK RunBody(HWND, UINT, UINT_PTR timer, DWORD) {
    iMainDlg* main = GetMainDlg();
    if (!main || !main->GetHwnd() || !g_body)
        return;
    KillTimer(nullptr, timer);
    auto body = std::move(g_body);
    g_body = nullptr;
    body(main->GetHwnd());
}

} // namespace

TEST(TrayDesktop, MinimizeToTrayHidesTheWindowAndActivatingTheItemRestoresIt) {
    tlx::test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    tlx::test::StandInWatcher watcher(bus.address());
    tlx::test::HostCalls host(bus.address());
    ASSERT_TRUE(watcher.ok() && host.ok());
    ScratchRun run("tray_desktop");
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    bool ran = false;
    g_body = [&](HWND w) {
        ran = true;
        [&] {
            std::string item;
            ASSERT_TRUE(testsupport::PumpUntil(
                [&] {
                    auto items = watcher.Registered();
                    item = items.size() == 1 ? items[0] : "";
                    return !item.empty() && tlx::user::TrayShownOnDesktop();
                },
                5s))
                << "the main window's tray icon never reached the watcher";
            SendMessage(w, WM_COMMAND, ID_MINIMIZE_TO_TRAY, 0);
            EXPECT_TRUE(IsIconic(w));
            EXPECT_FALSE(IsWindowVisible(w)) << "with a tray on the desktop the window goes to the tray";
            ASSERT_TRUE(host.Call(item, "Activate", 20, 20));
            EXPECT_TRUE(testsupport::PumpUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }, 5s))
                << "activating the item restores the window";
        }();
        SendMessage(w, WM_CLOSE, 0, 0);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunBody);
    MessageBoxRecorder boxes;
    EXPECT_TRUE(t.app.RunMainWindow());
    KillTimer(nullptr, timer);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.texts().empty());
}

// The skinned main window moved by its caption while its own modal loop runs, as a user drags it.
#include "AppShellSupport.h"

#include "app/tlxMainDlg.h"

#include "platform/user/Display.h"

#include <gtest/gtest.h>

namespace {

struct DragRun {
    RECT before{}, after{};
    LRESULT hit = HTNOWHERE;
    int ticks = 0;
};
DragRun g_run;

// First tick: the drag goes in as input; the next: where the window went is noted and it is closed.
void CALLBACK DragTick(HWND, UINT, UINT_PTR, DWORD) {
    iMainDlg* main = GetMainDlg();
    HWND w = main ? main->GetHwnd() : nullptr;
    if (!w)
        return;
    if (g_run.ticks++ == 0) {
        GetWindowRect(w, &g_run.before);
        POINT grab{g_run.before.left + 100, g_run.before.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2};
        g_run.hit = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y));
        using namespace tlx::user;
        InputMouseButton(MouseButton::Left, true, grab);
        InputMouseMove(POINT{grab.x + 40, grab.y + 25});
        InputMouseMove(POINT{grab.x + 90, grab.y + 60});
        InputMouseButton(MouseButton::Left, false, POINT{grab.x + 90, grab.y + 60});
        return;
    }
    GetWindowRect(w, &g_run.after);
    SendMessage(w, WM_CLOSE, 0, 0);
}

TEST(MainWindowDrag, TheMainWindowMovesByItsCaption) {
    ScratchRun run("main_drag");
    TestApp t;
    ASSERT_TRUE(StartInEnglish(t));
    g_run = DragRun{};
    UINT_PTR timer = SetTimer(nullptr, 0, 30, DragTick);
    EXPECT_TRUE(t.app.RunMainWindow());
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_run.hit, HTCAPTION);
    EXPECT_EQ(g_run.after.left, g_run.before.left + 90);
    EXPECT_EQ(g_run.after.top, g_run.before.top + 60);
    EXPECT_EQ(g_run.after.right - g_run.after.left, g_run.before.right - g_run.before.left);
    EXPECT_EQ(g_run.after.bottom - g_run.after.top, g_run.before.bottom - g_run.before.top);
}

} // namespace

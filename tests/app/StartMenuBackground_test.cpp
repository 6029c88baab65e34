// Extras > Edit Start Menu over the running main window: "..." beside Background, a bitmap picked in
// the open dialog. The editor stays in front and in use (its controls under the mouse, the main
// window still disabled), and the picture becomes its background.
#include "AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "disc/ArchiveMenu.h"
#include "resources/ArchiveDialogIds.h"
#include "tests/disc/ColourThumbSource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

constexpr int kFileName = 0x480; // the open dialog's file name

// Runs the step once inside the main window's modal loop.
class OnceInMainLoop {
public:
    explicit OnceInMainLoop(std::function<void(HWND)> step) : m_step(std::move(step)) {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 30, Tick);
    }
    ~OnceInMainLoop() {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    bool done = false;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        OnceInMainLoop* self = s_self;
        iMainDlg* main = GetMainDlg();
        if (!self || self->m_running || self->done || !main || !main->GetHwnd())
            return;
        self->m_running = true;
        self->m_step(main->GetHwnd());
        self->done = true;
    }
    static inline OnceInMainLoop* s_self = nullptr;
    std::function<void(HWND)> m_step;
    UINT_PTR m_timer;
    bool m_running = false;
};

POINT CentreOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(StartMenuBackground, TheEditorKeepsItsControlsAfterABitmapIsPicked) {
    ScratchRun run("start_menu_background");
    TempFolder folder;
    const std::string bitmap = folder.windows() + "\\sunset.bmp";
    ColourThumbSource orange{"Orange", 0, 128, 255};
    ASSERT_EQ(orange.dib.SaveBmp(bitmap.c_str()), 1);
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    std::string activeAfter, underMouse;
    bool mainEnabled = true;
    OnceInMainLoop once([&](HWND main) {
        DialogScript script({Press(IDC_MENU_BROWSE_BACKGROUND), Type(kFileName, bitmap), Press(IDOK),
                             [&](HWND active) {
                                 activeAfter = TextOf(active);
                                 mainEnabled = IsWindowEnabled(main) != FALSE;
                                 HWND header = GetDlgItem(active, IDC_MENU_HEADER);
                                 underMouse = header && WindowFromPoint(CentreOf(header)) == header ? "header" : "other";
                             },
                             Press(IDCANCEL)});
        SendMessage(main, WM_COMMAND, ID_EDIT_START_MENU, 0);
        EXPECT_EQ(DialogScript::Done(), 5u) << "every step ran";
        SendMessage(main, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_TRUE(once.done);
    EXPECT_EQ(activeAfter, "Edit Title Menu") << "the editor is active again";
    EXPECT_FALSE(mainEnabled) << "the main window waits for the editor";
    EXPECT_EQ(underMouse, "header") << "the editor's controls are in front";
}

} // namespace

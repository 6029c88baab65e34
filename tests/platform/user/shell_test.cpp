// Dropped files, tray icons and keyboard accelerators.
#include "platform/user/Accelerators.h"
#include "platform/user/Display.h"
#include "platform/user/ShellApi.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tlx::test::MessageLog;
using namespace tlx::user;

// Plays the desktop's part: it drops files, clicks a tray icon and sets key states, then checks
// what reaches the window. The drop and tray tests fetch the resulting message with NextPosted,
// which dispatches everything ahead of the match, returns the match undispatched and leaves later
// messages queued. An empty MSG, with message 0, means the queue ran dry first. The accelerator
// test instead builds its key messages by hand and needs the queue only to update the state of
// Ctrl.
MSG NextPosted(UINT message) {
    MSG m{};
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == message)
            return m;
        DispatchMessage(&m); // paints, so that WM_PAINT stops coming
    }
    return MSG{};
}

TEST(DropTest, FilesDroppedOnAChildReachTheWindowThatAcceptsThemInWindowsForm) {
    MessageLog log("DropTarget");
    HWND top = log.Create("top", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{100, 100, 300, 250});
    HWND child = log.Create("child", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 10, 60, 60});
    (void)child;
    InputDropFiles(POINT{120, 120}, {"/tmp/a.mpg"});
    EXPECT_EQ(NextPosted(WM_DROPFILES).message, 0u); // nobody accepts files yet
    DragAcceptFiles(top, TRUE);
    // The point lies over the child, which covers 110 to 160 both ways on the screen. The child
    // has not asked for files, so the drop goes up to its parent.
    InputDropFiles(POINT{120, 125}, {"/tmp/clip one.mpg", "/media/dvd/VIDEO_TS/VTS_01_1.VOB"});
    MSG m = NextPosted(WM_DROPFILES);
    ASSERT_EQ(m.hwnd, top);
    auto drop = reinterpret_cast<HDROP>(m.wParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[MAX_PATH];
    // A null buffer asks for the length without the terminator: "Z:\" is 3, "tmp\" is 4 and "clip
    // one.mpg" is 12, which makes 19.
    EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 19u);
    DragQueryFile(drop, 0, name, sizeof name);
    EXPECT_STREQ(name, "Z:\\tmp\\clip one.mpg");
    DragQueryFile(drop, 1, name, sizeof name);
    EXPECT_STREQ(name, "Z:\\media\\dvd\\VIDEO_TS\\VTS_01_1.VOB");
    EXPECT_EQ(DragQueryFile(drop, 2, name, sizeof name), 0u);
    char tiny[5];
    EXPECT_EQ(DragQueryFile(drop, 0, tiny, sizeof tiny), 4u); // cut to the buffer, terminated
    EXPECT_STREQ(tiny, "Z:\\t");
    POINT p{};
    ASSERT_TRUE(DragQueryPoint(drop, &p));
    // The point is in client coordinates of the accepting window, not of the child: 120 - 100 = 20
    // and 125 - 100 = 25.
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 25);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 0u); // a finished drop is gone
    DestroyWindow(top);
}

TEST(TrayTest, IconsKeepTheirTipAndDeliverCallbacks) {
    MessageLog log("TrayOwner");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    NOTIFYICONDATA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = 7;
    nid.uFlags = NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = WM_APP + 5;
    strcpy(nid.szTip, "Talvix");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    // An icon is known by its window and id together, so adding the same pair again fails.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
    strcpy(nid.szTip, "Converting 40%");
    // Only the tip is flagged, so the callback message given at NIM_ADD must survive the change;
    // the tray event below relies on it.
    nid.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    auto icons = TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Converting 40%");
    ASSERT_TRUE(InputTrayEvent(w, 7, WM_RBUTTONUP));
    MSG m = NextPosted(WM_APP + 5);
    // The callback carries the icon's id in wParam and the mouse message in lParam.
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, WM_RBUTTONUP);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    EXPECT_FALSE(InputTrayEvent(w, 7, WM_RBUTTONUP));
    DestroyWindow(w);
}

TEST(AcceleratorTest, KeysWithTheirModifiersBecomeCommands) {
    MessageLog log("AccelTarget");
    HWND w = log.Create("w", WS_POPUP | WS_VISIBLE, nullptr);
    // Entries with FVIRTKEY match key presses by virtual key; the last one lacks it and matches
    // the character code of a WM_CHAR.
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'O', 40001}, {FVIRTKEY, VK_F1, 40003}, {0, 0x11, 40002}};
    HACCEL acc = CreateAcceleratorTable(table, 3);
    ASSERT_TRUE(acc);
    EXPECT_EQ(CopyAcceleratorTable(acc, nullptr, 0), 3);
    struct Case {
        UINT message;
        WPARAM key;
        bool control;
        int expected;
    };
    // Modifiers must match exactly: O without Ctrl and F1 with Ctrl both do nothing, and neither
    // does releasing a key.
    const Case cases[] = {{WM_KEYDOWN, 'O', true, 40001},    {WM_KEYDOWN, 'O', false, 0},
                          {WM_KEYDOWN, VK_F1, false, 40003}, {WM_KEYDOWN, VK_F1, true, 0},
                          {WM_CHAR, 0x11, false, 40002},     {WM_KEYUP, 'O', true, 0}};
    auto pump = [] {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    };
    for (const Case& c : cases) {
        InputKey(VK_CONTROL, c.control); // the key state follows the messages taken from the queue
        pump();
        MSG m{w, c.message, c.key, 0, 0, {}};
        int handled = TranslateAccelerator(w, acc, &m);
        // Ctrl is let go and pumped through so that its state does not leak into the next case.
        InputKey(VK_CONTROL, false);
        pump();
        // The command id counts here only as zero or non-zero: whether the key was taken, not
        // which command it gave.
        EXPECT_EQ(handled != 0, c.expected != 0) << c.key;
    }
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    MSG m{w, WM_KEYDOWN, VK_F1, 0, 0, {}};
    // F1 was a match before, so a result of 0 shows that the destroyed table no longer translates
    // anything.
    EXPECT_EQ(TranslateAccelerator(w, acc, &m), 0);
    DestroyWindow(w);
}

} // namespace

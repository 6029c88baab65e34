// Input routing: hit testing and cursor messages, activation by click, double clicks, wheel and keys;
// owner-drawn controls.
#include "platform/user/Controls.h"
#include "platform/user/Display.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using tlx::test::Log;
using tlx::test::MessageLog;
using namespace tlx::user;

// Empties the queue and returns without waiting for more. For a key press TranslateMessage posts a
// WM_CHAR, which the same loop then picks up, so a single call delivers both.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

TEST(InputTest, AClickIsHitTestedActivatesAndSetsTheCursorBeforeItArrives) {
    MessageLog log("ClickTarget");
    HWND top = log.Create("top", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{500, 500, 600, 600});
    // Created last and therefore active, so the click on the first window has an activation to
    // change.
    HWND other = log.Create("other", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{700, 500, 800, 600});
    ASSERT_EQ(GetActiveWindow(), other);
    // Handles what creating the windows left in the queue and then empties the log, so that only
    // the messages of the click are compared.
    Pump();
    log.Take();
    InputMouseButton(MouseButton::Left, true, POINT{510, 520});
    InputMouseButton(MouseButton::Left, false, POINT{510, 520});
    Pump();
    Log seen = log.Only({WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP});
    // The press is hit tested, may activate the window and sets the cursor before the button
    // message arrives. The release is only hit tested: the window is already active by then.
    EXPECT_EQ(seen, (Log{{"top", WM_NCHITTEST},
                         {"top", WM_MOUSEACTIVATE},
                         {"top", WM_SETCURSOR},
                         {"top", WM_LBUTTONDOWN},
                         {"top", WM_NCHITTEST},
                         {"top", WM_LBUTTONUP}}));
    EXPECT_EQ(GetActiveWindow(), top);
    DestroyWindow(top);
    DestroyWindow(other);
}

// A group box drawn above the controls it frames lets the mouse through to them (and to its parent
// where it frames nothing), as a static text does.
TEST(InputTest, ClicksPassAFrameToTheControlsBeneathIt) {
    HWND top =
        CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 400, 400, 200, 120, nullptr, nullptr, nullptr, nullptr);
    // Created first, so on top of the z-order, as a dialog template lists it.
    HWND frame = CreateWindowEx(0, "Button", "Frame", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 5, 5, 190, 110, top, nullptr,
                                nullptr, nullptr);
    // Its parent has no border, so the button covers 420 to 500 by 430 to 454 on the screen. The
    // click at (430, 440) lies inside it and inside the frame as well, which is what makes the
    // z-order matter.
    HWND button = CreateWindowEx(0, "Button", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 30, 80, 24, top,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(frame && button);
    Pump();
    InputMouseButton(MouseButton::Left, true, POINT{430, 440});
    Pump();
    // A push button holds the capture from press to release, so the capture tells which control
    // got the press.
    EXPECT_EQ(GetCapture(), button) << "the press reached the button inside the frame";
    EXPECT_EQ(GetFocus(), button);
    InputMouseButton(MouseButton::Left, false, POINT{430, 440});
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(top);
}

// Records the mouse messages with their client positions.
std::vector<std::tuple<UINT, int, int>> g_mouse;
// Reads the position as signed values, as client coordinates can be negative. A key message stores
// its code in the place of x and 0 for y, so that keys and mouse share one list. WM_KEYUP is not
// recorded.
LRESULT CALLBACK MouseProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
        g_mouse.emplace_back(msg, GET_X_LPARAM(l), GET_Y_LPARAM(l));
    if (msg == WM_CHAR || msg == WM_KEYDOWN)
        g_mouse.emplace_back(msg, static_cast<int>(w), 0);
    return DefWindowProc(h, msg, w, l);
}

TEST(InputTest, DoubleClicksNeedTheClassStyleAndArriveInClientCoordinates) {
    // The same clicks run once with the double-click style and once without. Both passes register
    // the same class name, so each has to unregister it before the next begins.
    for (UINT style : {static_cast<UINT>(CS_DBLCLKS), 0u}) {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = MouseProc;
        wc.lpszClassName = "DoubleClicks";
        ASSERT_TRUE(RegisterClass(&wc));
        // The one-pixel border moves the client area: screen (311, 321) less the window's (300,
        // 300) less the border gives the (10, 20) expected below.
        HWND w = CreateWindowEx(0, "DoubleClicks", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 300, 300, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
        SetActiveWindow(w);
        Pump();
        g_mouse.clear();
        for (int i = 0; i < 2; ++i) {
            InputMouseButton(MouseButton::Left, true, POINT{311, 321});
            InputMouseButton(MouseButton::Left, false, POINT{311, 321});
        }
        Pump();
        // Only the second press depends on the style; without CS_DBLCLKS it arrives as another
        // plain WM_LBUTTONDOWN.
        UINT second = style ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(g_mouse,
                  (std::vector<std::tuple<UINT, int, int>>{
                      {WM_LBUTTONDOWN, 10, 20}, {WM_LBUTTONUP, 10, 20}, {second, 10, 20}, {WM_LBUTTONUP, 10, 20}}));
        // A press long after the first is a new single click.
        g_mouse.clear();
        InputMouseButton(MouseButton::Left, true, POINT{311, 321});
        InputMouseButton(MouseButton::Left, false, POINT{311, 321});
        std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50)); // the time is the test
        // Its release is held back until after the check, so that this press is the last entry in
        // g_mouse.
        InputMouseButton(MouseButton::Left, true, POINT{311, 321});
        Pump();
        EXPECT_EQ(std::get<0>(g_mouse.back()), static_cast<UINT>(WM_LBUTTONDOWN));
        // Pumped here so that the release is recorded before the list is cleared, not among the
        // key messages.
        InputMouseButton(MouseButton::Left, false, POINT{311, 321});
        Pump();
        // Keys go to the focus window; TranslateMessage adds the character.
        g_mouse.clear();
        SetFocus(w);
        // The key code and its character are given separately: WM_KEYDOWN carries 'A', WM_CHAR the
        // 0xE4 of ä.
        InputKey('A', true, U'ä');
        InputKey('A', false);
        Pump();
        EXPECT_EQ(g_mouse, (std::vector<std::tuple<UINT, int, int>>{{WM_KEYDOWN, 'A', 0}, {WM_CHAR, 0xE4, 0}}));
        // The window goes first, because a class cannot be unregistered while one of its windows
        // exists.
        DestroyWindow(w);
        UnregisterClass("DoubleClicks", nullptr);
    }
}

TEST(InputTest, MouseLeaveComesOnceWhenThePointerLeavesATrackedWindow) {
    MessageLog log("LeaveTarget");
    HWND a = log.Create("a", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{900, 100, 1000, 200});
    // Shares the edge at x 1000 with the first window, so a pointer leaving one enters the other
    // directly.
    HWND b = log.Create("b", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{1000, 100, 1100, 200});
    // The pointer has to be inside before tracking starts; otherwise the request would be answered
    // at once, as checked further down.
    InputMouseMove(POINT{950, 150});
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    log.Take();
    InputMouseMove(POINT{960, 150}); // still inside: nothing
    // The first of these two moves leaves the tracked window and uses up the request, so the
    // second adds no message.
    InputMouseMove(POINT{1050, 150});
    InputMouseMove(POINT{1060, 150});
    Pump();
    EXPECT_EQ(log.Only({WM_MOUSELEAVE}), (Log{{"a", WM_MOUSELEAVE}}));
    // Asking while the pointer is elsewhere answers at once.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    Pump();
    EXPECT_EQ(log.Only({WM_MOUSELEAVE}), (Log{{"a", WM_MOUSELEAVE}}));
    // The pointer is at (1060, 150), inside this window, so the request stays pending until
    // TME_CANCEL withdraws it. Leaving afterwards must then report nothing.
    tme.hwndTrack = b;
    TrackMouseEvent(&tme);
    tme.dwFlags = TME_LEAVE | TME_CANCEL;
    TrackMouseEvent(&tme);
    InputMouseMove(POINT{950, 150});
    Pump();
    EXPECT_TRUE(log.Only({WM_MOUSELEAVE}).empty());
    DestroyWindow(a);
    DestroyWindow(b);
}

// Holds copies, because the structure behind lParam is only there while WM_DRAWITEM is handled.
// The plain values can be checked later, but the device context in a copy must not be used.
std::vector<DRAWITEMSTRUCT> g_drawn;
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DRAWITEM) {
        g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    }
    // A list box with LBS_OWNERDRAWFIXED asks for its item height while it is being created, so
    // the parent must answer from the start.
    if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 30;
        return TRUE;
    }
    return DefWindowProc(h, msg, w, l);
}

TEST(InputTest, OwnerDrawnControlsAskTheirParentToDraw) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "OwnerParent";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND parent =
        CreateWindowEx(0, "OwnerParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowEx(0, "Button", "x", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 80, 24, parent,
                   reinterpret_cast<HMENU>(5), nullptr, nullptr);
    HWND list = CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 100, 10, 100, 100, parent,
                               reinterpret_cast<HMENU>(6), nullptr, nullptr);
    SendMessage(list, LB_ADDSTRING, 0, 0x1234); // no strings: the value is the item data
    SendMessage(list, LB_SETCURSEL, 0, 0);
    // Drops what was drawn during set-up, so the two entries expected are one button and one list
    // item from a single paint.
    g_drawn.clear();
    // UpdateWindow paints before it returns, so no message loop is needed.
    UpdateWindow(parent);
    ASSERT_EQ(g_drawn.size(), 2u);
    EXPECT_EQ(g_drawn[0].CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(g_drawn[0].CtlID, 5u);
    // The rectangle is in the button's own coordinates: its width of 80, not the 90 at which it
    // ends in the parent.
    EXPECT_EQ(g_drawn[0].rcItem.right, 80);
    EXPECT_EQ(g_drawn[1].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(g_drawn[1].itemData, 0x1234u);
    EXPECT_TRUE(g_drawn[1].itemState & ODS_SELECTED);
    EXPECT_EQ(g_drawn[1].rcItem.bottom - g_drawn[1].rcItem.top, 30); // from WM_MEASUREITEM
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 30);
    DestroyWindow(parent);
    UnregisterClass("OwnerParent", nullptr);
}

} // namespace

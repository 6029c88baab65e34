// Windows on a real (virtual) X screen: what the screen shows, and input made by X tools coming back as
// the messages a program receives.
#include "tests/support/PumpUntil.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VirtualScreen.h"
#include "tests/platform/user/TemplateBuilder.h"

#include "platform/display/Screen.h"
#include "platform/gdi/Surface.h"
#include "platform/user/Controls.h"
#include "platform/user/Display.h"
#include "platform/user/Menus.h"
#include "platform/user/MessageBox.h"
#include "platform/user/ShellApi.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace tlx;

// X and SDL keep some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::string file; // a dropped file
};
std::vector<Seen> g_seen;
WNDPROC g_buttonProc = nullptr;
std::vector<int> g_dragPath; // left edges of a dragged window

constexpr COLORREF kBackground = RGB(40, 160, 90);
constexpr uint32_t kBackgroundOnScreen = 0x28A05A; // as the screenshot gives it
constexpr int kButtonId = 100;
constexpr int kEditId = 101;

bool Recorded(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_COMMAND:
    case WM_CLOSE:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MENUSELECT:
    case WM_INITMENU:
        return true;
    }
    return false;
}

LRESULT CALLBACK TopProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Recorded(msg))
        g_seen.push_back({h, msg, wParam, lParam, {}});
    if (msg == WM_CLOSE)
        return 0; // the test decides when the window goes
    if (msg == WM_DROPFILES) {
        std::vector<char> name(512);
        for (UINT i = 0; i < DragQueryFile(reinterpret_cast<HDROP>(wParam), 0xFFFFFFFF, nullptr, 0); ++i) {
            DragQueryFile(reinterpret_cast<HDROP>(wParam), i, name.data(), static_cast<UINT>(name.size()));
            g_seen.push_back({h, WM_DROPFILES, i, 0, name.data()});
        }
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

// A window the program drags itself, as skinned windows are: while the button is down it follows the pointer.
LRESULT CALLBACK DragProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    static POINT grab;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_LBUTTONDOWN:
        grab = pt;
        SetCapture(h);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h) {
            RECT r;
            GetWindowRect(h, &r);
            SetWindowPos(h, nullptr, r.left + pt.x - grab.x, r.top + pt.y - grab.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            g_dragPath.push_back(r.left + pt.x - grab.x);
            std::this_thread::sleep_for(std::chrono::milliseconds(3)); // a program takes its time to repaint
        }
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        return 0;
    }
    return TopProc(h, msg, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND)
        g_seen.push_back({h, msg, wParam, lParam, {}});
    return msg == WM_INITDIALOG;
}

LRESULT CALLBACK ButtonSpy(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Recorded(msg))
        g_seen.push_back({h, msg, wParam, lParam, {}});
    return CallWindowProc(g_buttonProc, h, msg, wParam, lParam);
}

const Seen* FindSeen(HWND h, UINT msg) {
    for (const Seen& s : g_seen)
        if (s.hwnd == h && s.msg == msg)
            return &s;
    return nullptr;
}

using testsupport::PumpUntil;
using namespace std::chrono_literals;

void Settle() {
    testsupport::PumpFor(150ms);
}

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        screen_ = new test::VirtualScreen(1024, 768);
        if (!screen_->Up())
            return;
        WNDCLASS wc{};
        wc.lpfnWndProc = TopProc;
        wc.hbrBackground = CreateSolidBrush(kBackground);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "ScreenTestWindow";
        RegisterClass(&wc);
        wc.lpfnWndProc = DragProc;
        wc.lpszClassName = "ScreenTestDrag";
        RegisterClass(&wc);
    }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override {
        if (!screen_->Up())
            GTEST_SKIP() << "no X server to show windows on";
        g_seen.clear();
    }
    void TearDown() override {
        for (HWND h : made_)
            DestroyWindow(h);
        if (!made_.empty())
            Settle();
    }
    HWND Shown(HWND h) {
        made_.push_back(h);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        Settle();
        return h;
    }

    // A dialog with a push button (its clicks watched) and an edit field.
    HWND ShowDialog(HWND* button, HWND* edit) {
        test::TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 60, 40, 180, 90, u"Screen test");
        t.Item(0x80, u"Press", kButtonId, BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14);
        t.Item(0x81, u"", kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 40, 120, 12);
        HWND dialog = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, DialogProc, 0);
        *button = GetDlgItem(dialog, kButtonId);
        *edit = GetDlgItem(dialog, kEditId);
        g_buttonProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtr(*button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonSpy)));
        return Shown(dialog);
    }

    // A window of the test's own class: its background colour is known.
    HWND ShowPlainWindow(DWORD style, int x, int y, int width, int height, HRGN shape = nullptr) {
        HWND h = CreateWindowEx(0, "ScreenTestWindow", "Plain", style, x, y, width, height, nullptr, nullptr, nullptr,
                                nullptr);
        if (shape)
            SetWindowRgn(h, shape, FALSE);
        return Shown(h);
    }

    static void Click(POINT screen) {
        ASSERT_EQ(test::RunProgram(
                      {"xdotool", "mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"}),
                  0);
    }

    void ExpectTypedWithAGermanLayout(const std::vector<std::vector<std::string>>& typing, const std::string& wanted);

    static test::VirtualScreen* screen_;
    std::vector<HWND> made_;
};

test::VirtualScreen* Screen::screen_ = nullptr;

// Skips the calling test (a skip inside a helper function would only leave the helper).
#define NEED_PROGRAM(name)                                                                                             \
    do {                                                                                                               \
        if (!test::HaveProgram(name))                                                                                  \
            GTEST_SKIP() << name << " is not installed";                                                               \
    } while (0)

TEST_F(Screen, ClickArrivesAtTheClientPointOfTheWindowUnderIt) {
    NEED_PROGRAM("xdotool");
    HWND button, edit;
    HWND dialog = ShowDialog(&button, &edit);
    POINT at{17, 9};
    ClientToScreen(button, &at);
    Click(at);
    ASSERT_TRUE(PumpUntil([&] { return FindSeen(dialog, WM_COMMAND) != nullptr; }, 3s));

    const Seen* down = FindSeen(button, WM_LBUTTONDOWN);
    const Seen* up = FindSeen(button, WM_LBUTTONUP);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->lParam, MAKELPARAM(17, 9));
    EXPECT_EQ(up->lParam, MAKELPARAM(17, 9));
    EXPECT_TRUE(down->wParam & MK_LBUTTON);
    const Seen* command = FindSeen(dialog, WM_COMMAND);
    EXPECT_EQ(command->wParam, MAKEWPARAM(kButtonId, BN_CLICKED));
    EXPECT_EQ(command->lParam, reinterpret_cast<LPARAM>(button));
}

// A window the desktop moves (its window manager does, xdotool here) is where the program has it: its
// rectangle follows, and a click where the user sees it reaches the control under the pointer.
TEST_F(Screen, AWindowMovedFromOutsideTakesClicksWhereItIs) {
    NEED_PROGRAM("xdotool");
    HWND button, edit;
    HWND dialog = ShowDialog(&button, &edit);
    SetWindowText(dialog, "Moved from outside");
    Settle();
    ASSERT_EQ(test::RunProgram({"xdotool", "search", "--sync", "--name", "^Moved from outside$", "windowmove", "--sync",
                                "420", "310"}),
              0);
    RECT r{};
    EXPECT_TRUE(PumpUntil(
        [&] {
            GetWindowRect(dialog, &r);
            return r.left == 420 && r.top == 310;
        },
        3s))
        << "the window is at " << r.left << "," << r.top;
    POINT at{17, 9};
    ClientToScreen(button, &at);
    Click(at);
    ASSERT_TRUE(PumpUntil([&] { return FindSeen(dialog, WM_COMMAND) != nullptr; }, 3s));
    const Seen* down = FindSeen(button, WM_LBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->lParam, MAKELPARAM(17, 9));
}

// How many pixels of a top-level window on the screen differ from what the window system drew.
int PixelsNotOnScreen(HWND top, const test::Screenshot& shot) {
    RECT r;
    GetWindowRect(top, &r);
    HDC dc = GetWindowDC(top);
    GdiSurface drawn;
    int wrong = -1;
    if (GetSurface(GetDCBitmap(dc), &drawn) && drawn.width == r.right - r.left && drawn.height == r.bottom - r.top) {
        wrong = 0;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x)
                if ((drawn.pixels[y * drawn.pitch + x] & 0xFFFFFF) != shot.At(r.left + x, r.top + y))
                    ++wrong;
    }
    ReleaseDC(top, dc);
    return wrong;
}

TEST_F(Screen, ScreenShowsWhatTheDialogPainted) {
    NEED_PROGRAM("xwd");
    HWND button, edit;
    HWND dialog = ShowDialog(&button, &edit);
    RECT client;
    GetClientRect(dialog, &client);
    POINT inside{client.right - 4, client.bottom - 4}; // dialog face, clear of the controls
    ClientToScreen(dialog, &inside);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    uint32_t faceOnScreen = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);

    test::Screenshot shot;
    const std::string file = std::string(TLX_TEST_BINARY_DIR) + "/dialog.xwd";
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), file, &shot));
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    EXPECT_EQ(shot.At(inside.x, inside.y), faceOnScreen);
    // Every pixel is the one the window system drew: frame, caption, controls.
    EXPECT_EQ(PixelsNotOnScreen(dialog, shot), 0);

    // A control that repaints alone updates its part of the screen.
    SetWindowText(edit, "Typed on the screen");
    Settle();
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), file, &shot));
    EXPECT_EQ(PixelsNotOnScreen(dialog, shot), 0);

    // Moved and made larger, it shows at its new place at its new size.
    RECT r;
    GetWindowRect(dialog, &r);
    MoveWindow(dialog, 300, 250, r.right - r.left + 40, r.bottom - r.top + 30, TRUE);
    Settle();
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), file, &shot));
    EXPECT_EQ(PixelsNotOnScreen(dialog, shot), 0);
    EXPECT_NE(shot.At(inside.x, inside.y), faceOnScreen); // the old place is free

    // Hidden, it leaves the screen.
    GetClientRect(dialog, &client);
    inside = POINT{client.right - 4, client.bottom - 4};
    ClientToScreen(dialog, &inside);
    EXPECT_EQ(shot.At(inside.x, inside.y), faceOnScreen);
    ShowWindow(dialog, SW_HIDE);
    Settle();
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/hidden.xwd", &shot));
    EXPECT_NE(shot.At(inside.x, inside.y), faceOnScreen);
}

// A thread drawing into a window (as a video renderer does) reaches the screen through the interface
// thread's message loop.
TEST_F(Screen, DrawingFromAnotherThreadReachesTheScreen) {
    NEED_PROGRAM("xwd");
    HWND h = ShowPlainWindow(WS_POPUP, 500, 400, 160, 120);
    std::thread painter([h] {
        HDC dc = GetDC(h);
        HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
        RECT part{20, 10, 100, 60};
        FillRect(dc, &part, red);
        DeleteObject(red);
        ReleaseDC(h, dc);
    });
    painter.join();
    Settle();
    test::Screenshot shot;
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/thread.xwd", &shot));
    EXPECT_EQ(shot.At(500 + 20, 400 + 10), 0xDC1E1Eu);
    EXPECT_EQ(shot.At(500 + 99, 400 + 59), 0xDC1E1Eu);
    EXPECT_EQ(shot.At(500 + 100, 400 + 60), kBackgroundOnScreen);
    EXPECT_EQ(PixelsNotOnScreen(h, shot), 0);
}

// A window shown before it ever painted (black at first) has its first picture on the screen once it has
// painted, before the thread goes back to its messages: the program may go on to long work first.
TEST_F(Screen, AFirstPictureReachesTheScreenBeforeTheThreadGoesOn) {
    NEED_PROGRAM("xwd");
    HWND h =
        CreateWindowEx(0, "ScreenTestWindow", "First", WS_POPUP, 700, 300, 100, 80, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    UpdateWindow(h);
    test::Screenshot shot;
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/first.xwd", &shot));
    EXPECT_EQ(shot.At(700 + 50, 300 + 40), kBackgroundOnScreen);
    EXPECT_EQ(PixelsNotOnScreen(h, shot), 0);
}

// A window resized while it was hidden shows its whole new picture when it appears again: what it
// presented while hidden waits for its showing.
TEST_F(Screen, AWindowResizedWhileHiddenShowsItsNewPictureWhenShownAgain) {
    NEED_PROGRAM("xwd");
    HWND h = ShowPlainWindow(WS_POPUP, 600, 100, 120, 80);
    ShowWindow(h, SW_HIDE);
    Settle();
    MoveWindow(h, 600, 100, 200, 150, TRUE);
    Settle();
    ShowWindow(h, SW_SHOWNOACTIVATE);
    Settle();
    test::Screenshot shot;
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/reshown.xwd", &shot));
    EXPECT_EQ(shot.At(600 + 199, 100 + 149), kBackgroundOnScreen);
    EXPECT_EQ(PixelsNotOnScreen(h, shot), 0);
}

// A window another thread makes and paints appears, through the interface thread's message loop.
TEST_F(Screen, WindowOfAnotherThreadAppears) {
    NEED_PROGRAM("xwd");
    std::promise<HWND> shown;
    std::promise<void> seen;
    std::thread owner([&] {
        HWND h =
            CreateWindowEx(0, "ScreenTestWindow", "", WS_POPUP, 700, 500, 90, 70, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        shown.set_value(h);
        seen.get_future().wait();
        DestroyWindow(h);
    });
    HWND h = shown.get_future().get();
    Settle();
    test::Screenshot shot;
    bool taken = test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/owner.xwd", &shot);
    int wrong = taken ? PixelsNotOnScreen(h, shot) : -1;
    seen.set_value();
    owner.join();
    Settle();
    ASSERT_TRUE(taken);
    EXPECT_EQ(shot.At(745, 535), kBackgroundOnScreen);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Screen, ShapedWindowShowsOnlyItsRegion) {
    NEED_PROGRAM("xwd");
    ShowPlainWindow(WS_POPUP, 600, 100, 100, 80, CreateRectRgn(0, 0, 50, 80)); // the left half

    test::Screenshot shot;
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/shape.xwd", &shot));
    EXPECT_EQ(shot.At(610, 140), kBackgroundOnScreen);
    EXPECT_EQ(shot.At(649, 179), kBackgroundOnScreen);
    EXPECT_NE(shot.At(651, 140), kBackgroundOnScreen);
    EXPECT_NE(shot.At(690, 170), kBackgroundOnScreen);
}

TEST_F(Screen, TypedKeysBecomeKeysAndCharacters) {
    NEED_PROGRAM("xdotool");
    HWND button, edit;
    ShowDialog(&button, &edit);
    POINT at{10, 5};
    ClientToScreen(edit, &at);
    Click(at); // the field takes the focus; the pointer rests on the dialog, which then gets the keys
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }, 3s));
    ASSERT_EQ(test::RunProgram({"xdotool", "type", "--delay", "20", "aB3 x"}), 0);
    ASSERT_EQ(test::RunProgram({"xdotool", "key", "BackSpace", "Return"}), 0);
    char text[64] = {};
    EXPECT_TRUE(PumpUntil(
        [&] {
            GetWindowText(edit, text, sizeof text);
            return std::string(text) == "aB3 ";
        },
        3s))
        << text;
}

TEST_F(Screen, WheelTurnsReachTheFocusWindow) {
    NEED_PROGRAM("xdotool");
    HWND top = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 120, 90, 320, 220);
    SetFocus(top);
    POINT at{10, 150};
    ClientToScreen(top, &at);
    ASSERT_EQ(test::RunProgram({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "4",
                                "click", "5", "click", "5"}),
              0);
    std::vector<int> deltas;
    PumpUntil(
        [&] {
            deltas.clear();
            for (const Seen& s : g_seen)
                if (s.msg == WM_MOUSEWHEEL && s.hwnd == top)
                    deltas.push_back(static_cast<SHORT>(HIWORD(s.wParam)));
            return deltas.size() == 3;
        },
        3s);
    EXPECT_EQ(deltas, (std::vector<int>{120, -120, -120}));
    const Seen* wheel = FindSeen(top, WM_MOUSEWHEEL);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->lParam, MAKELPARAM(at.x, at.y)); // the wheel reports screen coordinates
}

TEST_F(Screen, WindowDraggedByTheProgramFollowsThePointer) {
    NEED_PROGRAM("xdotool");
    HWND h = CreateWindowEx(0, "ScreenTestDrag", "", WS_POPUP, 100, 100, 120, 80, nullptr, nullptr, nullptr, nullptr);
    Shown(h);
    std::vector<std::string> drag = {"xdotool", "mousemove", "130", "120", "mousedown", "1"};
    for (int i = 0; i < 40; ++i)
        for (const char* arg : {"mousemove_relative", "--sync", "7", "4", "sleep", "0.005"})
            drag.push_back(arg);
    drag.push_back("mouseup");
    drag.push_back("1");
    g_dragPath.clear();
    pid_t tool = test::StartProgram(drag);
    ASSERT_GT(tool, 0);
    int code = -1;
    PumpUntil([&] { return test::ProgramExited(tool, &code); }, 10s);
    ASSERT_EQ(code, 0);
    Settle();
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 100 + 40 * 7);
    EXPECT_EQ(r.top, 100 + 40 * 4);
    // On its way it went with the pointer, not back and forth.
    int back = 0;
    for (size_t i = 1; i < g_dragPath.size(); ++i)
        back += g_dragPath[i] < g_dragPath[i - 1];
    EXPECT_EQ(back, 0) << "steps back of " << g_dragPath.size();
}

// A dialog dragged by its caption follows the pointer on the screen, also when one jump takes the pointer
// far outside the window before the window catches up.
TEST_F(Screen, DialogDraggedByItsCaptionMovesOnTheScreen) {
    NEED_PROGRAM("xdotool");
    NEED_PROGRAM("xwd");
    HWND button, edit;
    HWND dialog = ShowDialog(&button, &edit);
    RECT start;
    GetWindowRect(dialog, &start);
    POINT grab{start.left + 40, start.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessage(dialog, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
    std::vector<std::string> drag = {"xdotool",   "mousemove", std::to_string(grab.x), std::to_string(grab.y),
                                     "mousedown", "1"};
    for (int i = 0; i < 10; ++i)
        for (const char* arg : {"mousemove_relative", "--sync", "6", "3", "sleep", "0.01"})
            drag.push_back(arg);
    for (const char* arg : {"mousemove_relative", "--sync", "250", "180", "sleep", "0.1", "mouseup", "1"})
        drag.push_back(arg);
    // The program takes the pointer's moves while the tool runs, and the release after it ended.
    pid_t tool = test::StartProgram(drag);
    ASSERT_GT(tool, 0);
    int code = -1;
    for (int i = 0; i < 70 && !test::ProgramExited(tool, &code); ++i)
        Settle();
    ASSERT_EQ(code, 0);
    Settle();
    RECT r;
    GetWindowRect(dialog, &r);
    const int dx = 10 * 6 + 250, dy = 10 * 3 + 180;
    EXPECT_EQ(r.left, start.left + dx);
    EXPECT_EQ(r.top, start.top + dy);
    EXPECT_EQ(r.right - r.left, start.right - start.left);
    EXPECT_EQ(GetCapture(), nullptr);

    // The screen shows the dialog whole at its new place, and no longer at the old one.
    test::Screenshot shot;
    const std::string file = std::string(TLX_TEST_BINARY_DIR) + "/dragged.xwd";
    ASSERT_TRUE(test::TakeScreenshot(std::getenv("DISPLAY"), file, &shot)); // the test's own X server
    EXPECT_EQ(PixelsNotOnScreen(dialog, shot), 0);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    uint32_t faceOnScreen = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    EXPECT_NE(shot.At(start.left + 5, start.bottom - 5), faceOnScreen);
}

// A popup menu appears where the program places it, over its owner, and takes the click on its item.
TEST_F(Screen, PopupMenuTakesTheClickOnItsItem) {
    NEED_PROGRAM("xdotool");
    HWND owner = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 120, 90, 320, 220);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 201, "First");
    AppendMenu(menu, MF_STRING, 202, "Second");
    // The click starts from the menu's own loop, so the menu is up when it comes.
    static pid_t tool;
    tool = -1;
    SetTimer(owner, 2, 1, [](HWND h, UINT, UINT_PTR id, DWORD) {
        KillTimer(h, id);
        tool = test::StartProgram({"xdotool", "mousemove", "215", "207", "click", "1"});
    });
    // Should the click miss, the menu still ends.
    SetTimer(owner, 1, 20000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, 200, 200, 0, owner, nullptr);
    KillTimer(owner, 1);
    ASSERT_GT(tool, 0);
    int code = -1;
    PumpUntil([&] { return test::ProgramExited(tool, &code); }, 5s);
    DestroyMenu(menu);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(chosen, 201);
}

// The pointer moved over an open menu's rows (no button held) moves the highlight with it.
TEST_F(Screen, ThePointerMovesAMenusHighlight) {
    NEED_PROGRAM("xdotool");
    HWND owner = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 120, 90, 320, 220);
    static HMENU menu;
    menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 201, "First");
    AppendMenu(menu, MF_STRING, 202, "Second");
    AppendMenu(menu, MF_STRING, 203, "Third");
    static pid_t tool;
    tool = -1;
    SetTimer(owner, 2, 1, [](HWND h, UINT, UINT_PTR id, DWORD) {
        KillTimer(h, id);
        std::vector<std::string> args{"xdotool"};
        for (UINT item : {0u, 2u, 1u}) {
            RECT r{};
            GetMenuItemRect(nullptr, menu, item, &r);
            for (std::string a : {std::string("mousemove"), std::to_string((r.left + r.right) / 2),
                                  std::to_string((r.top + r.bottom) / 2), std::string("sleep"), std::string("0.3")})
                args.push_back(a);
        }
        args.push_back("key");
        args.push_back("Escape");
        tool = test::StartProgram(args);
    });
    SetTimer(owner, 1, 20000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    g_seen.clear();
    TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, 200, 200, 0, owner, nullptr);
    KillTimer(owner, 1);
    ASSERT_GT(tool, 0);
    int code = -1;
    PumpUntil([&] { return test::ProgramExited(tool, &code); }, 5s);
    DestroyMenu(menu);
    std::vector<UINT> selected;
    for (const Seen& seen : g_seen)
        if (seen.hwnd == owner && seen.msg == WM_MENUSELECT && LOWORD(seen.wParam) >= 201 &&
            (selected.empty() || selected.back() != LOWORD(seen.wParam)))
            selected.push_back(LOWORD(seen.wParam));
    EXPECT_EQ(selected, (std::vector<UINT>{201, 203, 202}));
}

// Types into a dialog's edit with a German keyboard layout set on the screen, each command a run of
// xdotool, and expects the edit to come to hold `wanted`.
void Screen::ExpectTypedWithAGermanLayout(const std::vector<std::vector<std::string>>& typing,
                                          const std::string& wanted) {
    ASSERT_EQ(test::RunProgram({"setxkbmap", "-display", screen_->Display(), "de"}), 0);
    HWND button, edit;
    ShowDialog(&button, &edit);
    POINT at{10, 5};
    ClientToScreen(edit, &at);
    Click(at);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }, 3s));
    for (const std::vector<std::string>& command : typing)
        ASSERT_EQ(test::RunProgram(command), 0);
    char text[64] = {};
    EXPECT_TRUE(PumpUntil(
        [&] {
            GetWindowText(edit, text, sizeof text);
            return std::string(text) == wanted;
        },
        5s))
        << text;
    test::RunProgram({"setxkbmap", "-display", screen_->Display(), "us"});
}

// On a German keyboard @, \\ and { are typed with AltGr.
TEST_F(Screen, ThirdLevelCharactersOfAGermanKeyboard) {
    NEED_PROGRAM("xdotool");
    NEED_PROGRAM("setxkbmap");
    ExpectTypedWithAGermanLayout({{"xdotool", "type", "--delay", "30", "z@\\{"}}, "z@\\{");
}

// On a German keyboard the umlauts have keys of their own; shifted they give the capitals, also typed
// fast.
TEST_F(Screen, UmlautsOfAGermanKeyboardShiftedAndTypedFast) {
    NEED_PROGRAM("xdotool");
    NEED_PROGRAM("setxkbmap");
    ExpectTypedWithAGermanLayout(
        {{"xdotool", "key", "--delay", "0", "shift+adiaeresis", "shift+odiaeresis", "shift+udiaeresis"},
         {"xdotool", "type", "--delay", "0", "\xC3\xA4\xC3\xB6\xC3\xBC"}},
        "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"); // ÄÖÜäöü
}

// The screen giving a window the keyboard activates it.
TEST_F(Screen, WindowGivenTheFocusBecomesActive) {
    NEED_PROGRAM("xdotool");
    HWND first = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 50, 50, 200, 120);
    HWND second = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 400, 50, 200, 120);
    SetWindowText(first, "Focus one");
    SetWindowText(second, "Focus two");
    for (HWND h : {first, second, first}) {
        const char* name = h == first ? "^Focus one$" : "^Focus two$";
        ASSERT_EQ(test::RunProgram({"xdotool", "search", "--name", name, "windowfocus", "--sync"}), 0);
        EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == h; }, 3s)) << name;
    }
}

// Key sequences as the screen reports them, typed into a focused edit field.
TEST_F(Screen, KeySequencesTypeTheirText) {
    HWND button, edit;
    ShowDialog(&button, &edit);
    SetFocus(edit);
    struct Step {
        Uint32 type;
        SDL_Keycode key;
        SDL_Scancode scancode;
        const char* text; // the text event that follows a press
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* typed;
    };
    const Uint32 down = SDL_KEYDOWN, up = SDL_KEYUP;
    const Case cases[] = {
        {"a third-level character typed with AltGr is typing, not a menu key",
         {{down, SDLK_RALT, SDL_SCANCODE_RALT, nullptr},
          {down, SDLK_q, SDL_SCANCODE_Q, "@"},
          {up, SDLK_q, SDL_SCANCODE_Q, nullptr},
          {up, SDLK_RALT, SDL_SCANCODE_RALT, nullptr}},
         "@"},
        {"one key typing two texts in quick succession",
         {{down, SDLK_a, SDL_SCANCODE_A, "a"},
          {up, SDLK_a, SDL_SCANCODE_A, nullptr},
          {down, SDLK_a, SDL_SCANCODE_A, "A"},
          {up, SDLK_a, SDL_SCANCODE_A, nullptr}},
         "aA"},
        {"text of an input method, without keys",
         {{SDL_TEXTINPUT, 0, SDL_SCANCODE_UNKNOWN, "\xC3\xA4\xE2\x82\xAC"}},
         "\xC3\xA4\xE2\x82\xAC"},
        {"a letter's text that comes after its key (Shift+\xC3\x84 of a German layout) types it once",
         {{down, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, nullptr},
          {down, 0xE4, SDL_SCANCODE_A, nullptr},
          {up, 0xE4, SDL_SCANCODE_A, nullptr},
          {SDL_TEXTINPUT, 0, SDL_SCANCODE_UNKNOWN, "\xC3\x84"},
          {up, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, nullptr}},
         "\xC3\x84"},
        {"a key the platform has no code for still types its text",
         {{down, 0xFC, SDL_SCANCODE_UNKNOWN, "\xC3\xBC"}, {up, 0xFC, SDL_SCANCODE_UNKNOWN, nullptr}},
         "\xC3\xBC"},
        {"Backspace and Escape type their control characters",
         {{down, SDLK_x, SDL_SCANCODE_X, "x"},
          {down, SDLK_y, SDL_SCANCODE_Y, "y"},
          {down, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr},
          {down, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr}},
         "x"},
    };
    for (const Case& c : cases) {
        SetWindowText(edit, "");
        for (const Step& step : c.steps) {
            SDL_Event e{};
            e.type = step.type;
            if (step.type == SDL_TEXTINPUT) {
                SDL_strlcpy(e.text.text, step.text, sizeof e.text.text);
                SDL_PushEvent(&e);
                continue;
            }
            e.key.state = step.type == down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = step.key;
            e.key.keysym.scancode = step.scancode;
            SDL_PushEvent(&e);
            if (step.text) {
                SDL_Event t{};
                t.type = SDL_TEXTINPUT;
                SDL_strlcpy(t.text.text, step.text, sizeof t.text.text);
                SDL_PushEvent(&t);
            }
        }
        char text[64] = {};
        // Every pushed event taken from the screen's queue, then the messages made of them dispatched.
        EXPECT_TRUE(PumpUntil(
            [] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }, 10s))
            << c.what;
        PumpUntil([&] { return GetWindowText(edit, text, sizeof text) >= 0 && std::string(text) == c.typed; }, 10s);
        GetWindowText(edit, text, sizeof text);
        EXPECT_EQ(std::string(text), c.typed) << c.what;
        EXPECT_GE(GetKeyState(VK_CONTROL), 0) << c.what << ": no Ctrl is left pressed";
        EXPECT_GE(GetKeyState(VK_MENU), 0) << c.what << ": no Alt is left pressed";
    }
}

// Requests the screen makes of a window: closing it, and files dropped on it.
TEST_F(Screen, CloseRequestsAndDroppedFilesReachTheWindow) {
    NEED_PROGRAM("xdotool");
    HWND top = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 120, 90, 320, 220);
    DragAcceptFiles(top, TRUE);
    POINT at{200, 150};
    ClientToScreen(top, &at);
    ASSERT_EQ(test::RunProgram({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)}), 0);
    Settle();
    SDL_Window* window = SDL_GetMouseFocus();
    ASSERT_NE(window, nullptr);
    Uint32 id = SDL_GetWindowID(window);

    const char* files[] = {"/tmp/first clip.mpg", "/tmp/second.vob"};
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    e.drop.windowID = id;
    SDL_PushEvent(&e);
    for (const char* f : files) {
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(f);
        SDL_PushEvent(&e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = id;
    SDL_PushEvent(&close);

    ASSERT_TRUE(PumpUntil([&] { return FindSeen(top, WM_CLOSE) != nullptr; }, 3s));
    std::vector<std::string> names;
    for (const Seen& s : g_seen)
        if (s.msg == WM_DROPFILES && s.hwnd == top)
            names.push_back(s.file);
    EXPECT_EQ(names, (std::vector<std::string>{WindowsPathFromLinux(files[0]), WindowsPathFromLinux(files[1])}));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].find('/'), std::string::npos);
}

// A window destroyed by the X server from outside (a window manager's kill, xdotool windowclose) is closed
// as a click on its close box would close it; the X errors that follow never end the process, and the
// window shows again when the program shows it.
TEST_F(Screen, WindowDestroyedFromOutsideIsClosedAndTheProgramGoesOn) {
    NEED_PROGRAM("xdotool");
    NEED_PROGRAM("xwd");
    HWND top = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 150, 110, 300, 200);
    SetWindowText(top, "Closed from outside");
    Settle();
    ASSERT_EQ(test::RunProgram({"xdotool", "search", "--sync", "--name", "^Closed from outside$", "windowclose"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return FindSeen(top, WM_CLOSE) != nullptr; }, 5s));
    // The program goes on drawing, moving and hiding the window as if nothing happened.
    SetWindowPos(top, nullptr, 160, 120, 320, 210, SWP_NOZORDER);
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    ShowWindow(top, SW_HIDE);
    Settle();
    ShowWindow(top, SW_SHOWNORMAL);
    UpdateWindow(top);
    Settle();
    test::Screenshot shot;
    ASSERT_TRUE(test::TakeScreenshot(screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/reshown.xwd", &shot));
    POINT centre{160, 100};
    ClientToScreen(top, &centre);
    EXPECT_EQ(shot.At(centre.x, centre.y), kBackgroundOnScreen) << "the window is on the screen again";
}

// A modeless owned window (a log window) destroyed from outside hides as its close box would hide it,
// and its owner goes on taking clicks; shown again, it is back on the screen.
TEST_F(Screen, OwnedWindowDestroyedFromOutsideLeavesItsOwnerAnswering) {
    NEED_PROGRAM("xdotool");
    static WNDPROC hideOnClose = [](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_CLOSE) {
            ShowWindow(h, SW_HIDE);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = hideOnClose;
    wc.lpszClassName = "ScreenTestHideOnClose";
    RegisterClass(&wc);
    HWND owner = ShowPlainWindow(WS_OVERLAPPED | WS_CAPTION, 50, 50, 300, 200);
    HWND log = CreateWindowEx(0, "ScreenTestHideOnClose", "Owned log", WS_POPUP | WS_CAPTION | WS_SYSMENU, 50, 260, 300,
                              100, owner, nullptr, nullptr, nullptr);
    Shown(log);
    ASSERT_EQ(test::RunProgram({"xdotool", "search", "--sync", "--name", "^Owned log$", "windowclose"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(log); }, 5s));
    POINT at{100, 100};
    ClientToScreen(owner, &at);
    Click(at);
    EXPECT_TRUE(PumpUntil([&] { return FindSeen(owner, WM_LBUTTONUP) != nullptr; }, 5s)) << "the owner answers";
    ShowWindow(log, SW_SHOW);
    Settle();
    EXPECT_EQ(test::RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Owned log$"}), 0);
}

// After a drop-down list closes, the keyboard is with the window it belongs to (without a window
// manager nobody else gives the keyboard back), and a click into a window of ours takes it there.
TEST_F(Screen, KeysReachTheListAfterItsDropDownCloses) {
    NEED_PROGRAM("xdotool");
    constexpr int kComboId = 102;
    test::TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 60, 40, 180, 90, u"Drop-down test");
    t.Item(0x85, u"", kComboId, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 100, 80);
    HWND dialog = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, DialogProc, 0);
    HWND combo = GetDlgItem(dialog, kComboId);
    for (const char* item : {"First", "Second", "Third", "Fourth"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    Shown(dialog);
    RECT box;
    GetWindowRect(combo, &box);
    const int height = box.bottom - box.top;
    const std::string x = std::to_string(box.right - 6), y = std::to_string(box.top + height / 2);
    for (int round = 0; round < 2; ++round) {
        // Opened by a click and closed by a click on its second row; then a key moves the selection.
        Click(POINT{box.right - 6, box.top + height / 2});
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3s));
        RECT list{};
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        const int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
        Click(POINT{box.left + 20, box.bottom + row + row / 2});
        ASSERT_TRUE(PumpUntil([&] { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 3s));
        ASSERT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
        ASSERT_EQ(GetFocus(), combo);
        ASSERT_EQ(test::RunProgram({"xdotool", "key", "Down"}), 0);
        EXPECT_TRUE(PumpUntil([&] { return SendMessage(combo, CB_GETCURSEL, 0, 0) == 2; }, 3s))
            << "round " << round << ": the key did not reach the list";
    }
}

// Steps run from inside a modal loop (a message box, a dialog): each starts an X tool once the one before
// it ended, and the last one ends the loop should the window fail to.
struct ModalScript {
    std::vector<std::function<std::vector<std::string>()>> steps; // the tool's arguments, made when run
    std::function<void()> giveUp;
    size_t next = 0;
    pid_t running = -1;
    int ticks = 0;
    static ModalScript* current;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript& s = *current;
        int code = 0;
        if (s.running > 0 && !test::ProgramExited(s.running, &code))
            return;
        if (++s.ticks % 4) // a moment for the program to take what the tool did
            return;
        s.running = -1;
        if (s.next < s.steps.size())
            s.running = test::StartProgram(s.steps[s.next++]());
        else if (s.ticks > 400 && s.giveUp)
            s.giveUp();
    }
};
ModalScript* ModalScript::current = nullptr;

std::vector<std::string> ClickAt(POINT pt) {
    return {"xdotool", "mousemove", std::to_string(pt.x), std::to_string(pt.y), "click", "1"};
}

// While a message box is up its owner takes no input: a click on the owner's menu bar opens no menu and
// leaves the box on top, active, on the screen; the box's button takes the first click.
TEST_F(Screen, AMessageBoxHoldsItsOwner) {
    NEED_PROGRAM("xdotool");
    NEED_PROGRAM("xwd");
    HWND owner = CreateWindowEx(0, "ScreenTestWindow", "Box owner", WS_OVERLAPPEDWINDOW, 100, 80, 500, 360, nullptr,
                                nullptr, nullptr, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 301, "Quit");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
    SetMenu(owner, bar);
    Shown(owner);
    static HWND box;
    static bool boxOnTop, boxActive;
    box = nullptr;
    boxOnTop = boxActive = false;
    POINT menuBar{20, -GetSystemMetrics(SM_CYMENU) / 2};
    ClientToScreen(owner, &menuBar);
    ModalScript script;
    script.steps = {[&] {
                        box = GetActiveWindow();
                        return ClickAt(menuBar);
                    },
                    [&] {
                        test::Screenshot shot;
                        boxActive = GetActiveWindow() == box;
                        boxOnTop = test::TakeScreenshot(screen_->Display(),
                                                        std::string(TLX_TEST_BINARY_DIR) + "/boxontop.xwd", &shot) &&
                                   PixelsNotOnScreen(box, shot) == 0;
                        POINT ok{10, 5};
                        ClientToScreen(GetDlgItem(box, IDOK), &ok);
                        return ClickAt(ok);
                    }};
    script.giveUp = [] { EndDialog(box, IDCANCEL); };
    ModalScript::current = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, ModalScript::Tick);
    int answer = MessageBox(owner, "A question that holds the window", "Held", MB_OK);
    KillTimer(nullptr, timer);
    EXPECT_EQ(FindSeen(owner, WM_INITMENU), nullptr) << "a menu of the held window opened";
    EXPECT_TRUE(boxActive);
    EXPECT_TRUE(boxOnTop) << "the box is under its owner on the screen";
    EXPECT_EQ(answer, IDOK) << "the box's button did not take the click";
}

// A dialog of a topmost window stays above it and takes clicks and typing.
TEST_F(Screen, ADialogOfATopmostWindowTakesTyping) {
    NEED_PROGRAM("xdotool");
    HWND owner = CreateWindowEx(WS_EX_TOPMOST, "ScreenTestWindow", "Topmost owner", WS_OVERLAPPEDWINDOW, 100, 80, 500,
                                360, nullptr, nullptr, nullptr, nullptr);
    Shown(owner);
    test::TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 60, 40, 180, 90, u"Owned dialog");
    t.Item(0x81, u"", kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 40, 120, 12);
    t.Item(0x80, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14);
    static HWND dialog;
    static std::string typed;
    dialog = nullptr;
    typed.clear();
    ModalScript script;
    script.steps = {[&] {
                        dialog = GetActiveWindow();
                        POINT at{5, 5};
                        ClientToScreen(GetDlgItem(dialog, kEditId), &at);
                        return ClickAt(at);
                    },
                    [] {
                        return std::vector<std::string>{"xdotool", "type", "--delay", "20", "typed"};
                    },
                    [&] {
                        char text[64] = "";
                        GetDlgItemText(dialog, kEditId, text, sizeof text);
                        typed = text;
                        POINT ok{10, 5};
                        ClientToScreen(GetDlgItem(dialog, IDOK), &ok);
                        return ClickAt(ok);
                    }};
    script.giveUp = [] { EndDialog(dialog, IDCANCEL); };
    ModalScript::current = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, ModalScript::Tick);
    INT_PTR answer = DialogBoxIndirectParam(
        nullptr, t.Get(), owner,
        [](HWND, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
            if (msg == WM_COMMAND && LOWORD(wParam) == IDOK)
                EndDialog(dialog, IDOK);
            return msg == WM_INITDIALOG;
        },
        0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(typed, "typed");
    EXPECT_EQ(answer, IDOK);
}

TEST(ScreenWithoutDisplay, StaysHeadless) {
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_FALSE(display::InstallScreen());
    EXPECT_FALSE(display::ScreenInstalled());
    EXPECT_EQ(user::Display(), nullptr);
    HWND h = CreateWindowEx(0, "Button", "x", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(IsWindow(h));
    DestroyWindow(h);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace

// The message pump of long work: pending messages are dispatched, a quit request is kept for after
// the work, the owner window's commands and close requests are held back while work runs, and a
// click made on it while it runs is dropped even when the screen is read only after the work.
#include "foundation/wnd/ShellHelpers.h"
#include "resources/resource.h"

#include "platform/user/Display.h"
#include "platform/user/User.h"
#include "tests/support/QuietScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> g_seen;

LRESULT CALLBACK RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP || msg == WM_CLOSE)
        g_seen.push_back(msg);
    if (msg == WM_COMMAND)
        g_seen.push_back(LOWORD(wParam));
    if (msg == WM_LBUTTONDOWN)
        g_seen.push_back(msg);
    if (msg == WM_CLOSE)
        return 0; // recorded, not acted on
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "PumpTestWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "PumpTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(m_window);
        m_other = CreateWindowEx(0, "PumpTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        g_seen.clear();
        Drain();
    }
    void TearDown() override {
        DestroyWindow(m_window);
        DestroyWindow(m_other);
        Drain();
    }
    static void Drain() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // The exit code of a quit request waiting in the queue, or -1.
    static int WaitingQuit() {
        MSG msg;
        return PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? static_cast<int>(msg.wParam) : -1;
    }
    HWND m_window = nullptr;
    HWND m_other = nullptr;
};

TEST_F(PumpTest, DispatchesEverythingAndKeepsAQuitForLater) {
    PostMessage(m_window, WM_APP, 0, 0);
    PostQuitMessage(7);
    PostMessage(m_window, WM_APP, 0, 0);
    PumpMessages();
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_APP, WM_APP})) << "messages after the quit are dispatched too";
    EXPECT_EQ(WaitingQuit(), 7) << "the quit request is posted again";
    EXPECT_EQ(WaitingQuit(), -1);
}

TEST_F(PumpTest, LongWorkHoldsBackOwnerCommandsAndActsOnQuitAndCloseAfterTheWork) {
    {
        LongWork work(m_window);
        EXPECT_FALSE(IsWindowEnabled(m_window));
        PostMessage(m_window, WM_COMMAND, ID_MEDIA_FILE, 0); // would start work again: dropped
        PostMessage(m_window, WM_CLOSE, 0, 0);               // close request: kept
        PostMessage(m_other, WM_COMMAND, ID_MEDIA_FILE, 0);  // another window's command: dispatched
        PostQuitMessage(3);
        for (int report = 0; report < 3; ++report) {
            PumpMessages();
            EXPECT_EQ(WaitingQuit(), -1) << "no quit while the work runs";
        }
        EXPECT_EQ(g_seen, (std::vector<UINT>{ID_MEDIA_FILE})) << "only the other window's command";
    }
    EXPECT_TRUE(IsWindowEnabled(m_window));
    g_seen.clear();
    MSG msg;
    std::vector<UINT> after;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        after.push_back(msg.message);
        if (msg.message == WM_QUIT) {
            EXPECT_EQ(msg.wParam, 3u);
        }
        DispatchMessage(&msg);
    }
    EXPECT_EQ(after, (std::vector<UINT>{WM_CLOSE, WM_QUIT}));
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE}));
}

TEST_F(PumpTest, NestedWorkEnablesTheOwnerOnlyAtTheEnd) {
    {
        LongWork outer(m_window);
        {
            LongWork inner(m_window);
            PostQuitMessage(1);
            PumpMessages();
        }
        EXPECT_FALSE(IsWindowEnabled(m_window));
        EXPECT_EQ(WaitingQuit(), -1);
    }
    EXPECT_TRUE(IsWindowEnabled(m_window));
    EXPECT_EQ(WaitingQuit(), 1);
}

// A screen whose clicks reach the program only when its message loop reads the screen.
class ClickScreen : public tlx::test::QuietScreen {
public:
    void Click(POINT at) { m_clicks.push_back(at); }
    void Pump(int) override {
        std::vector<POINT> clicks;
        clicks.swap(m_clicks);
        for (POINT at : clicks) {
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
        }
    }

private:
    std::vector<POINT> m_clicks;
};

// The user clicks the owner after the work's last look at the screen: the click was made while the
// owner was disabled and does not reach it once it is enabled again.
TEST_F(PumpTest, AClickMadeWhileLongWorkRunsIsDroppedWhenReadAfterIt) {
    ShowWindow(m_window, SW_SHOWNORMAL);
    RECT client{};
    GetClientRect(m_window, &client);
    POINT inside{client.right / 2, client.bottom / 2};
    ClientToScreen(m_window, &inside);
    ClickScreen screen;
    tlx::user::InstallDisplayDriver(&screen);
    screen.Click(inside);
    Drain();
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_LBUTTONDOWN})) << "a click on the enabled window reaches it";
    g_seen.clear();
    {
        LongWork work(m_window);
        PumpMessages();
        screen.Click(inside);
    }
    Drain();
    tlx::user::InstallDisplayDriver(nullptr);
    EXPECT_TRUE(IsWindowEnabled(m_window));
    EXPECT_TRUE(g_seen.empty()) << "the click made during the work reached the window after it";
}

} // namespace

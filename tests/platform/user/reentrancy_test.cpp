// Windows, dialogs and timers that go away while their own code is still running, and sends racing a
// window's destruction on another thread.
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "tests/platform/user/TemplateBuilder.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using tlx::test::TemplateBuilder;

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// A parent that destroys whichever control reports anything to it.
int g_reports = 0;
LRESULT CALLBACK DestroyingParent(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((msg == WM_COMMAND || msg == WM_HSCROLL || msg == WM_VSCROLL) && lParam) {
        ++g_reports;
        DestroyWindow(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

LRESULT CALLBACK SelfDestroying(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_USER:
        DestroyWindow(h);
        return 77;
    case WM_DESTROY:
        DestroyWindow(h); // a nested call while already going away
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

TEST(ReentrancyTest, WindowsDestroyedInsideTheirOwnHandlers) {
    WNDCLASS wc{};
    wc.lpfnWndProc = SelfDestroying;
    wc.lpszClassName = "SelfDestroying";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "SelfDestroying", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    PostMessage(w, WM_USER + 1, 0, 0); // still queued when the window goes
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 77);
    EXPECT_FALSE(IsWindow(w));
    Pump(); // the stale posted message is dropped
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    UnregisterClass("SelfDestroying", nullptr);

    // Every standard control whose parent destroys it on its first notification survives the rest of its
    // own handler.
    wc.lpfnWndProc = DestroyingParent;
    wc.lpszClassName = "DestroyingParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "DestroyingParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    struct Input {
        UINT msg;
        WPARAM wParam;
    };
    struct Case {
        const char* cls;
        DWORD style;
        std::vector<Input> input;
    };
    const LPARAM at = MAKELPARAM(3, 3);
    const Case cases[] = {
        {"Button", BS_PUSHBUTTON, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        {"Button", BS_AUTORADIOBUTTON, {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}},
        {"Button", BS_AUTOCHECKBOX | BS_NOTIFY, {{WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_SETFOCUS, 0}}},
        {"Static", SS_NOTIFY, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        {"Edit", ES_AUTOHSCROLL, {{WM_CHAR, 'a'}, {WM_CHAR, 'b'}}},
        {"ListBox", LBS_NOTIFY, {{WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        {"ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL, {{WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
        {"ListBox", LBS_NOTIFY, {{WM_KEYDOWN, VK_DOWN}, {WM_CHAR, 'b'}}},
        {"ComboBox", CBS_DROPDOWNLIST, {{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_DOWN}}},
        {"ComboBox", CBS_DROPDOWNLIST, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_KEYDOWN, VK_RETURN}}},
        {"ScrollBar", SBS_HORZ, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
    };
    for (const Case& c : cases) {
        HWND ctl = CreateWindowEx(0, c.cls, "x", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 120, 80, parent,
                                  reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(ctl) << c.cls;
        if (!strcmp(c.cls, "ListBox") || !strcmp(c.cls, "ComboBox"))
            for (const char* s : {"a", "b", "c"})
                SendMessage(ctl, !strcmp(c.cls, "ListBox") ? LB_ADDSTRING : CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(s));
        if (!strcmp(c.cls, "ScrollBar"))
            SetScrollRange(ctl, SB_CTL, 0, 10, FALSE);
        g_reports = 0;
        for (const Input& in : c.input)
            SendMessage(ctl, in.msg, in.wParam, at);
        Pump();
        EXPECT_GE(g_reports, 1) << c.cls << " " << c.style; // losing the focus on the way may report again
        EXPECT_FALSE(IsWindow(ctl)) << c.cls << " " << c.style;
    }
    DestroyWindow(parent);
    UnregisterClass("DestroyingParent", nullptr);
}

// A parent that destroys a new child as soon as it is told of it: the notice still goes on up to the
// grandparent, with the child's id, and the creation reports failure.
std::vector<WORD> g_noticeIds;
LRESULT CALLBACK NoticeTaker(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE) {
        g_noticeIds.push_back(HIWORD(wParam));
        if (GetWindowLongPtr(h, GWLP_USERDATA)) // a rejecting parent
            DestroyWindow(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

TEST(ReentrancyTest, ChildDestroyedByItsCreationNotice) {
    WNDCLASS wc{};
    wc.lpfnWndProc = NoticeTaker;
    wc.lpszClassName = "NoticeTaker";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "NoticeTaker", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND middle =
        CreateWindowEx(0, "NoticeTaker", "", WS_CHILD, 0, 0, 50, 50, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(middle);
    SetWindowLongPtr(middle, GWLP_USERDATA, 1);
    g_noticeIds.clear();
    HWND leaf = CreateWindowEx(0, "NoticeTaker", "", WS_CHILD, 0, 0, 20, 20, middle, reinterpret_cast<HMENU>(42),
                               nullptr, nullptr);
    EXPECT_FALSE(leaf);
    EXPECT_EQ(g_noticeIds, (std::vector<WORD>{42, 42}));
    DestroyWindow(top);
    UnregisterClass("NoticeTaker", nullptr);
}

// Dialog A opens dialog B from a timer; B ends A and then itself.  A's loop must not end before B's, and each
// call returns its own result.
HWND g_outer = nullptr;
INT_PTR g_innerResult = 0;
bool g_outerAliveAfterInner = false;

INT_PTR CALLBACK InnerProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        EndDialog(g_outer, 7);
        SetTimer(dlg, 1, 10, nullptr);
        return TRUE;
    }
    if (msg == WM_TIMER) {
        KillTimer(dlg, 1);
        EndDialog(dlg, 3);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK OuterProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        g_outer = dlg;
        SetTimer(dlg, 1, 10, nullptr);
        return TRUE;
    }
    if (msg == WM_TIMER) {
        KillTimer(dlg, 1);
        TemplateBuilder inner(WS_POPUP | WS_VISIBLE, 0, 0, 50, 30, u"inner");
        g_innerResult = DialogBoxIndirectParam(nullptr, inner.Get(), dlg, InnerProc, 0);
        g_outerAliveAfterInner = IsWindow(dlg);
        return TRUE;
    }
    (void)lParam;
    return FALSE;
}

INT_PTR CALLBACK EndsAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        EndDialog(dlg, lParam);
    return msg == WM_INITDIALOG;
}

TEST(ReentrancyTest, DialogEndedInsideANestedLoopReturnsAfterIt) {
    TemplateBuilder outer(WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, u"outer");
    g_innerResult = 0;
    g_outerAliveAfterInner = false;
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, outer.Get(), nullptr, OuterProc, 0), 7);
    EXPECT_EQ(g_innerResult, 3);
    EXPECT_TRUE(g_outerAliveAfterInner); // ended, but destroyed only when its own loop returns
    EXPECT_FALSE(IsWindow(g_outer));
    // Ended while it is being created: the loop never waits.
    TemplateBuilder quick(WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, u"quick");
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, quick.Get(), nullptr, EndsAtOnce, 12), 12);
}

int g_selfKills = 0;
void CALLBACK KillsItself(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ++g_selfKills;
    KillTimer(hwnd, id);
}
int g_destroyerCalls = 0;
void CALLBACK DestroysItsWindow(HWND hwnd, UINT, UINT_PTR, DWORD) {
    ++g_destroyerCalls;
    DestroyWindow(hwnd);
}

TEST(ReentrancyTest, TimersKilledInsideTheirOwnCallbacksStop) {
    Pump();
    g_selfKills = g_destroyerCalls = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TimerHost";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "TimerHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND doomed = CreateWindowEx(0, "TimerHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetTimer(nullptr, 0, 10, KillsItself));
    ASSERT_TRUE(SetTimer(host, 4, 10, KillsItself));
    ASSERT_TRUE(SetTimer(doomed, 5, 10, DestroysItsWindow));
    EXPECT_TRUE(
        testsupport::PumpUntil([] { return g_selfKills >= 2 && g_destroyerCalls >= 1; }, std::chrono::seconds(10)));
    testsupport::PumpFor(std::chrono::milliseconds(50)); // past their period, and none comes again
    EXPECT_EQ(g_selfKills, 2);
    EXPECT_EQ(g_destroyerCalls, 1);
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_FALSE(KillTimer(host, 4));
    DestroyWindow(host);
    UnregisterClass("TimerHost", nullptr);
}

LRESULT CALLBACK Answers(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_USER ? 5 : DefWindowProc(h, msg, wParam, lParam);
}

TEST(ReentrancyTest, SendsFromAnotherThreadRaceTheWindowsDestruction) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Answers;
    wc.lpszClassName = "Answers";
    RegisterClass(&wc);
    std::atomic<HWND> current{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread sender([&] {
        while (!stop) {
            HWND h = current;
            if (!h)
                continue;
            if (SendMessage(h, WM_USER, 0, 0) == 5)
                ++answered;
            PostMessage(h, WM_USER, 0, 0);
            IsWindowVisible(h);
            GetWindowThreadProcessId(h, nullptr);
        }
    });
    for (int i = 0; i < 100; ++i) {
        HWND h = CreateWindowEx(0, "Answers", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        const int before = answered;
        current = h;
        // The window answers a send before it goes, while the sender goes on sending.
        testsupport::PumpUntil([&] { return answered > before; }, std::chrono::seconds(10));
        DestroyWindow(h);
    }
    current = nullptr;
    stop = true;
    // The sender may be waiting on a send that this thread must answer.
    std::atomic<bool> joined{false};
    std::thread joiner([&] {
        sender.join();
        joined = true;
    });
    testsupport::PumpUntil([&] { return joined.load(); }, std::chrono::minutes(1));
    joiner.join();
    EXPECT_GE(answered.load(), 100);
    Pump();
    UnregisterClass("Answers", nullptr);
}

// A loop that filters by window searches its queue while another thread invalidates the window: the
// invalidating thread wakes the queue while it holds the window lock, so the search must not need it.
TEST(ReentrancyTest, FilteredPeeksAndInvalidationFromAnotherThreadDoNotDeadlock) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Filtered";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "Filtered", "", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, "Filtered", "", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 50; ++i) // posted messages the filtered search walks past
        PostMessage(other, WM_USER, 0, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> invalidations{0};
    std::thread painter([&] {
        while (!stop) {
            InvalidateRect(w, nullptr, TRUE);
            ++invalidations;
        }
    });
    // Searches run while the painter changes the queue, until it has done so many times over.
    MSG m;
    int searches = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((invalidations < 2000 || searches < 2000) && std::chrono::steady_clock::now() < until) {
        if (PeekMessage(&m, w, WM_USER, WM_USER, PM_REMOVE))
            ADD_FAILURE() << "a message of another window passed the filter";
        ++searches;
    }
    EXPECT_GE(invalidations.load(), 2000);
    stop = true;
    painter.join();
    ValidateRect(w, nullptr);
    DestroyWindow(w);
    DestroyWindow(other);
    Pump();
    UnregisterClass("Filtered", nullptr);
}

} // namespace

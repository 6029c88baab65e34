// Sending and posting: nesting, modal loops, other threads, quit, timers, hooks, registered messages.
#include "platform/user/User.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"
#include "tests/platform/user/MessageLog.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using tlx::test::Log;
using tlx::test::MessageLog;

// Drains everything that is waiting without blocking.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Four numbers from the private ranges are posted with values derived from the number, so a mix-up
// of any field shows. For WM_USER + 5, which is 0x405, wParam is 0x80A and lParam is -0x405.
TEST(MessageTest, PostedMessagesArriveInOrderAndPrivateNumbersPassUntouched) {
    MessageLog log("Posted");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    Pump(); // what earlier tests left behind
    log.Take();
    const UINT numbers[] = {WM_USER + 5, WM_APP + 1, 0xC123, 0x8000};
    // The cast to LPARAM comes before the minus sign: negating the UINT itself would wrap to a
    // large positive number instead of giving a negative lParam.
    for (UINT n : numbers)
        ASSERT_TRUE(PostMessage(w, n, n * 2, -static_cast<LPARAM>(n)));
    MSG m;
    for (UINT n : numbers) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(m.hwnd, w);
        EXPECT_EQ(m.message, n);
        EXPECT_EQ(m.wParam, n * 2);
        EXPECT_EQ(m.lParam, -static_cast<LPARAM>(n));
    }
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // A post to a handle that names no window has to fail at the call, not later when the message
    // is fetched.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
    DestroyWindow(w);
}

TEST(MessageTest, PeekFiltersByRangeAndWindowAndQuitEndsGetMessage) {
    MessageLog log("Filter");
    HWND a = log.Create("a", WS_POPUP, nullptr);
    HWND b = log.Create("b", WS_POPUP, nullptr);
    Pump();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_APP, 0, 0); // a thread message
    MSG m;
    // PM_NOREMOVE leaves b's message queued, and the range filter further down relies on finding
    // it again.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // The window handle -1 selects messages posted to no window, so the two older window messages
    // are passed over.
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
    // Equal lower and upper bounds select one number. The older WM_USER + 1 for a is skipped and
    // stays behind for the quit check.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    // The exit code 3 travels as the wParam of WM_QUIT.
    PostQuitMessage(3);
    // The quit flag is seen after what was posted before it.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    // GetMessage returns FALSE for WM_QUIT but still fills in m, which is why the message and exit
    // code can be checked afterwards.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    // A bad window handle gives -1, a third result besides TRUE and FALSE. A plain while
    // (GetMessage(...)) would treat it as true and go on.
    EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(0x7777), 0, 0), -1);
    DestroyWindow(a);
    DestroyWindow(b);
}

// A window that runs a nested loop when asked and records what it handles meanwhile.
struct Nested {
    // The state is static because a window procedure is a plain function with no object behind it.
    // The test clears the list itself; depth has to return to 0 through the procedure.
    static inline std::vector<UINT> seen;
    static inline int depth = 0;
    // One WM_USER send sets off the whole chain: it posts + 1 and starts the loop, + 1 sends + 2
    // and gets 11 back (10 plus depth 1), then posts + 9 with that 11, which ends the loop, and
    // the first send returns 77.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // System messages such as those of window creation lie below WM_USER and would clutter the
        // recorded order.
        if (msg >= WM_USER)
            seen.push_back(msg);
        if (msg == WM_USER) { // a modal loop, ended by WM_USER + 9
            ++depth;
            PostMessage(hwnd, WM_USER + 1, 0, 0);
            MSG m;
            // The message is dispatched before it is compared, so WM_USER + 9 also passes through
            // this procedure and is recorded before the loop ends.
            while (GetMessage(&m, nullptr, 0, 0)) {
                DispatchMessage(&m);
                if (m.message == WM_USER + 9)
                    break;
            }
            --depth;
            return 77;
        }
        if (msg == WM_USER + 1) {
            // A send from inside the nested loop, re-entering the same procedure.
            LRESULT r = SendMessage(hwnd, WM_USER + 2, depth, 0);
            // This has to be a post. A sent message goes straight to the procedure and does not
            // come out of GetMessage, so the loop above would not see its end signal.
            PostMessage(hwnd, WM_USER + 9, r, 0);
            return 0;
        }
        if (msg == WM_USER + 2)
            return 10 + static_cast<LRESULT>(wParam);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
};

TEST(MessageTest, SendInsideAModalLoopNestsAndReturnsThroughTheLoop) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Nested::Proc;
    wc.lpszClassName = "Nested";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w = CreateWindowEx(0, "Nested", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Nested::seen.clear();
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 77);
    // WM_USER + 2 stands before WM_USER + 9 because a send to a window of the same thread runs at
    // once, inside the handler of WM_USER + 1.
    EXPECT_EQ(Nested::seen, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 9}));
    EXPECT_EQ(Nested::depth, 0);
    DestroyWindow(w);
    UnregisterClass("Nested", nullptr);
}

TEST(MessageTest, SendFromAnotherThreadWaitsForTheOwnerAndRunsThere) {
    MessageLog log("Cross");
    log.answer = 99;
    HWND w = log.Create("w", WS_POPUP, nullptr);
    log.Take();
    // The start value -1 differs from the window's answer 99, so 99 at the end can only have come
    // through the send.
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = SendMessage(w, WM_USER + 3, 0, 0);
        PostMessage(w, WM_USER + 4, 0, 0);
        done = true;
    });
    // The owner answers sent messages while it waits in GetMessage.
    MSG m;
    // The sent WM_USER + 3 is handled inside this call without making it return. That frees the
    // other thread to post WM_USER + 4, the first message handed out here.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    t.join();
    EXPECT_EQ(result.load(), 99);
    // WM_USER + 4 is absent from the log because it was fetched but not dispatched.
    EXPECT_EQ(log.Take(), (Log{{"w", WM_USER + 3}}));
    DestroyWindow(w);
}

TEST(MessageTest, InvalidatingFromAnotherThreadWakesTheOwnersLoopWithPaint) {
    MessageLog log("RemotePaint");
    HWND w = log.Create("w", WS_POPUP | WS_VISIBLE, nullptr);
    // Showing the window leaves a paint due. Unless it is used up here, GetMessage would return
    // that one and not depend on the other thread.
    Pump();
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // while the owner sleeps in GetMessage
        InvalidateRect(w, nullptr, TRUE);
    });
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0)); // would block for ever without the wake-up
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, w);
    DispatchMessage(&m);
    t.join();
    DestroyWindow(w);
}

// This thread waits in its send of WM_USER + 7 while the other thread's handler sends WM_USER + 8
// back to it. Both finish only because a thread blocked in SendMessage still answers sends made to
// its own windows.
TEST(MessageTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    MessageLog log("Mutual");
    log.answer = 1;
    HWND mine = log.Create("mine", WS_POPUP, nullptr);
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<LRESULT> fromThem{0};
    std::thread t([&] {
        struct P {
            static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
                if (msg == WM_USER + 7) // answer by asking the other thread first
                    return 1 + SendMessage(reinterpret_cast<HWND>(wp), WM_USER + 8, 0, 0);
                return DefWindowProc(h, msg, wp, lp);
            }
        };
        WNDCLASS wc{};
        wc.lpfnWndProc = P::Proc;
        wc.lpszClassName = "MutualOther";
        RegisterClass(&wc);
        theirs = CreateWindowEx(0, "MutualOther", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // The window belongs to this thread, so the WM_USER + 7 send is answered only when this
        // thread looks at its queue. The pumping lambda does that until stop is set.
        testsupport::WaitUntil([&] { return stop.load(); }, std::chrono::minutes(1), std::chrono::milliseconds(1),
                               [] {
                                   MSG m;
                                   while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                                       DispatchMessage(&m);
                               });
        // A window can be destroyed only by the thread that created it, so this happens here and
        // not after the join.
        DestroyWindow(theirs);
    });
    testsupport::WaitUntil([&] { return theirs.load() != nullptr; }, std::chrono::minutes(1));
    // wParam carries the handle to ask back, since the procedure of a local struct cannot capture
    // mine.
    fromThem = SendMessage(theirs, WM_USER + 7, reinterpret_cast<WPARAM>(mine), 0);
    stop = true;
    t.join();
    // The log window answers 1 and the other procedure adds 1.
    EXPECT_EQ(fromThem.load(), 2);
    DestroyWindow(mine);
}

TEST(MessageTest, PostThreadMessageNeedsAQueue) {
    std::atomic<DWORD> id{0};
    std::atomic<UINT> got{0};
    std::thread t([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        // The id is published after the queue exists, so a waiter that sees a nonzero id can post
        // at once without the call failing.
        id = GetCurrentThreadId();
        if (GetMessage(&m, nullptr, 0, 0))
            got = m.message;
    });
    testsupport::WaitUntil([&] { return id.load() != 0; }, std::chrono::minutes(1));
    EXPECT_TRUE(PostThreadMessage(id, WM_APP + 3, 0, 0));
    t.join();
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_APP + 3));
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// TimerProc runs inside DispatchMessage on the test's own thread, so this list needs no lock.
std::vector<UINT_PTR> g_timerCalls;
void CALLBACK TimerProc(HWND, UINT msg, UINT_PTR id, DWORD) {
    if (msg == WM_TIMER)
        g_timerCalls.push_back(id);
}

TEST(MessageTest, TimersFireRepeatedlyUntilKilledAndCallbacksAreChecked) {
    MessageLog log("Timers");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    log.Take();
    ASSERT_EQ(SetTimer(w, 5, 10, nullptr), 5u);
    // Without a window the id passed in is not used. The returned id is the one to compare with
    // and the one KillTimer needs.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, TimerProc);
    ASSERT_NE(threadTimer, 0u);
    g_timerCalls.clear();
    int windowTimers = 0;
    MSG m;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Three ticks at 10 ms take about 30 ms; the five seconds bound a slow machine. GetMessage
    // does not block for good, as both timers keep repeating.
    while ((windowTimers < 3 || g_timerCalls.size() < 3) && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        // The window timer has no callback and is counted from its message. The thread timer has
        // no window and is counted in TimerProc, which the dispatch below calls.
        if (m.message == WM_TIMER && m.hwnd == w)
            ++windowTimers;
        DispatchMessage(&m);
    }
    EXPECT_GE(windowTimers, 3);
    EXPECT_GE(g_timerCalls.size(), 3u);
    EXPECT_EQ(g_timerCalls[0], threadTimer);
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // past their period, and no timer comes
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // A posted WM_TIMER naming a callback no timer holds is not called.
    g_timerCalls.clear();
    PostMessage(nullptr, WM_TIMER, 1, reinterpret_cast<LPARAM>(TimerProc));
    Pump();
    EXPECT_TRUE(g_timerCalls.empty());
    // Timers die with their window.
    SetTimer(w, 6, 10, nullptr);
    DestroyWindow(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // past its period, and no timer comes
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// The hooks share one list and add 1000 or 2000 to the number, so it shows both who saw a message
// and in what order.
std::vector<UINT> g_hooked;
HHOOK g_hook1, g_hook2;
LRESULT CALLBACK Hook1(int code, WPARAM wParam, LPARAM lParam) {
    g_hooked.push_back(1000 + reinterpret_cast<CWPSTRUCT*>(lParam)->message);
    // Passing the call on is what lets an older hook see the message. Hook2 is installed last and
    // called first, so without its own call Hook1 would record nothing.
    return CallNextHookEx(g_hook1, code, wParam, lParam);
}
LRESULT CALLBACK Hook2(int code, WPARAM wParam, LPARAM lParam) {
    g_hooked.push_back(2000 + reinterpret_cast<CWPSTRUCT*>(lParam)->message);
    return CallNextHookEx(g_hook2, code, wParam, lParam);
}

TEST(MessageTest, CallWndProcHooksSeeSentMessagesNewestFirstButNotPostedOnes) {
    MessageLog log("Hooks");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    g_hook1 = SetWindowsHookEx(WH_CALLWNDPROC, Hook1, nullptr, GetCurrentThreadId());
    g_hook2 = SetWindowsHookEx(WH_CALLWNDPROC, Hook2, nullptr, GetCurrentThreadId());
    g_hooked.clear();
    log.Take();
    SendMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    Pump();
    // WM_USER + 1 is 1025, so the list reads 3025 from Hook2, then 2025 from Hook1.
    EXPECT_EQ(g_hooked, (std::vector<UINT>{2000 + WM_USER + 1, 1000 + WM_USER + 1}));
    // Both messages reached the window, so the posted one is missing from the hook list because it
    // bypasses these hooks and not because it was lost.
    EXPECT_EQ(log.Take(), (Log{{"w", WM_USER + 1}, {"w", WM_USER + 2}}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook2));
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook2));
    g_hooked.clear();
    SendMessage(w, WM_USER + 3, 0, 0);
    EXPECT_EQ(g_hooked, (std::vector<UINT>{1000 + WM_USER + 3}));
    UnhookWindowsHookEx(g_hook1);
    DestroyWindow(w);
}

TEST(MessageTest, MsgWaitReturnsForTheObjectOrForAMessage) {
    Pump();
    // The event is manual-reset: it stays set after a wait succeeds. Without the ResetEvent below,
    // the next wait would report the event instead of the message.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // while the owner sleeps in the wait
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    t.join();
    ResetEvent(event);
    PostMessage(nullptr, WM_APP + 9, 0, 0);
    // A message is reported as WAIT_OBJECT_0 plus the number of handles, here 1. Index 0 stands
    // for the event.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    Pump();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    // A message sent from another thread wakes the wait too.
    MessageLog log("MsgWaitTarget");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    std::thread sender([&] { SendMessage(w, WM_USER + 4, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    MSG m;
    // The sender is blocked until this thread looks at its queue, so the peek must come before the
    // join or the join would hang.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // answers the sent message
    sender.join();
    // A timer falling due ends a wait on nothing else, long before its time-out.
    SetTimer(w, 1, 30, nullptr);
    // With no handles the message result is WAIT_OBJECT_0 + 0, and a time-out would give
    // WAIT_TIMEOUT instead.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30000, QS_TIMER), WAIT_OBJECT_0);
    KillTimer(w, 1);
    CloseHandle(event);
    DestroyWindow(w);
}

TEST(MessageTest, RegisteredMessagesAreStableAndCaseBlind) {
    UINT a = RegisterWindowMessage("TalvixPing");
    // Registered numbers start at 0xC000, above the WM_USER and WM_APP ranges, so they cannot
    // clash with a program's fixed private messages.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("talvixping"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

} // namespace

// The player's host dialogs: subclassed once, seen before their own procedure, driven together,
// and let go when their window is destroyed; the player's time texts.
#include "app/xPlayerHosts.h"
#include "platform/user/Dialog.h"
#include "platform/user/User.h"
#include "platform/user/UserStyles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int g_ownMessages = 0; // messages the hosts' own procedure saw

LRESULT CALLBACK OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7)
        ++g_ownMessages;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct Recorder : xPlayerHosts::Handler {
    void OnHostMessage(HWND host, UINT message, WPARAM, LPARAM) override {
        if (message == WM_USER + 7) {
            seen.push_back(host);
            if (hosts && letGo)
                DestroyWindow(host); // a handler that ends its host while it is being called
        }
    }
    std::vector<HWND> seen;
    xPlayerHosts* hosts = nullptr;
    bool letGo = false;
};

const int kIds[xPlayerHosts::ControlCount] = {435, 32813, 430, 2275, 2276, 1024, 1051, 1060, 1084, 2272, 2273};

// A host window with one child per control of the block.
HWND MakeHost() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = OwnProc;
        wc.lpszClassName = "PlayerHostTest";
        RegisterClass(&wc);
        registered = true;
    }
    HWND host = CreateWindowEx(0, "PlayerHostTest", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    for (int id : kIds)
        CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    return host;
}

std::string Text(HWND host, int id) {
    char text[64] = "";
    GetDlgItemText(host, id, text, sizeof text);
    return text;
}

TEST(PlayerHosts, HostsAreSubclassedOnceAndLeaveWhenDestroyed) {
    Recorder recorder;
    HWND first = MakeHost(), second = MakeHost();
    const LONG_PTR own = GetWindowLongPtr(first, GWLP_WNDPROC);
    {
        xPlayerHosts hosts(&recorder);
        recorder.hosts = &hosts;
        EXPECT_TRUE(hosts.AddHost(first));
        EXPECT_FALSE(hosts.AddHost(first)) << "a second attach does not subclass again";
        EXPECT_TRUE(hosts.AddHost(second));
        EXPECT_FALSE(hosts.AddHost(nullptr));
        EXPECT_EQ(hosts.GetHostCount(), 2);

        g_ownMessages = 0;
        SendMessage(first, WM_USER + 7, 0, 0);
        EXPECT_EQ(recorder.seen, std::vector<HWND>{first});
        EXPECT_EQ(g_ownMessages, 1) << "the host's own procedure still runs";

        DestroyWindow(second);
        EXPECT_FALSE(hosts.HasHost(second));
        EXPECT_EQ(hosts.GetHostCount(), 1);
        hosts.SetControls(kIds);
        hosts.SetText(xPlayerHosts::PositionText, "00:00:01.00"); // reaches only the living host
        EXPECT_EQ(Text(first, 1051), "00:00:01.00");

        // A host ended from inside the handler is let go once its own procedure has run.
        HWND third = MakeHost();
        hosts.AddHost(third);
        recorder.letGo = true;
        SendMessage(third, WM_USER + 7, 0, 0);
        recorder.letGo = false;
        EXPECT_FALSE(IsWindow(third));
        EXPECT_FALSE(hosts.HasHost(third));
        EXPECT_EQ(hosts.GetHostCount(), 1);
    }
    // The player gone, the remaining host has its own procedure back and works as before.
    EXPECT_EQ(GetWindowLongPtr(first, GWLP_WNDPROC), own);
    recorder.seen.clear();
    SendMessage(first, WM_USER + 7, 0, 0);
    EXPECT_TRUE(recorder.seen.empty());
    DestroyWindow(first);
}

TEST(PlayerHosts, ControlsOfEveryHostAreDrivenTogether) {
    Recorder recorder;
    HWND a = MakeHost(), b = MakeHost();
    {
        xPlayerHosts hosts(&recorder);
        hosts.AddHost(a);
        hosts.AddHost(b);
        hosts.SetControls(kIds);
        hosts.Enable({xPlayerHosts::Stop, xPlayerHosts::Pause}, false);
        hosts.SetText(xPlayerHosts::DurationText, "01:02:05.50");
        for (HWND host : {a, b}) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(host, 32813)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(host, 430)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(host, 435)));
            EXPECT_EQ(Text(host, 1060), "01:02:05.50");
        }
        // The track-edit dialog's block: 0 for the last three; a 0 ends an enabling list.
        int shortBlock[xPlayerHosts::ControlCount] = {435, 32813, 430, 2275, 2276, 1024, 1051, 1060, 0, 0, 0};
        hosts.SetControls(shortBlock);
        hosts.Enable({xPlayerHosts::Pause, xPlayerHosts::Mute, xPlayerHosts::Stop}, true);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(a, 430)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(a, 32813)));
    }
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(PlayerHosts, TimeTexts) {
    struct {
        LONGLONG time;
        const char* text;
    } cases[] = {
        {0, "00:00:00.00"},     {37255000000LL, "01:02:05.50"}, {90LL * 3600 * 10000000, "90:00:00.00"},
        {99999, "00:00:00.00"}, {5990000, "00:00:00.59"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PlayerTimeText(c.time), c.text) << c.time;
}

} // namespace

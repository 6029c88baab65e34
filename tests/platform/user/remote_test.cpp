// The single-instance guard's use: a second process finds the first one's window by class or title and
// restores and raises it.
#include "platform/user/User.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kClass = "TalvixGuardProbe";

// Runs only inside the helper process the test below starts: shows a minimised window and waits until
// another process restores it and makes it the foreground window.
TEST(RemoteHelper, ServesAWindowUntilRestored) {
    const char* title = getenv("TLX_REMOTE_HELPER_TITLE");
    if (!title)
        GTEST_SKIP() << "started by RemoteWindowTest only";
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kClass;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w =
        CreateWindowEx(0, kClass, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    ShowWindow(w, SW_SHOWMINIMIZED);
    SetTimer(nullptr, 0, 60000, nullptr); // gives up after a minute
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && !m.hwnd)
            break;
        DispatchMessage(&m);
        if (!IsIconic(w) && GetForegroundWindow() == w)
            break;
    }
    EXPECT_FALSE(IsIconic(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    DestroyWindow(w);
}

TEST(RemoteWindowTest, AnotherProcessWindowIsFoundRestoredAndRaised) {
    std::string title = "Probe " + std::to_string(getpid());
    std::string filter = "--gtest_filter=RemoteHelper.ServesAWindowUntilRestored";
    std::string env = "TLX_REMOTE_HELPER_TITLE=" + title;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(env.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    HWND found = nullptr;
    // A busy machine may take its time to start the helper.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!found && std::chrono::steady_clock::now() < until) {
        found = FindWindow(kClass, title.c_str());
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(IsWindow(found));
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(child));
    EXPECT_EQ(FindWindow(nullptr, title.c_str()) != nullptr, true); // by title alone
    EXPECT_EQ(FindWindow(kClass, "Some other title"), nullptr);
    ShowWindow(found, SW_RESTORE);
    BringWindowToTop(found);
    SetForegroundWindow(found);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsWindow(found)); // gone with its process
}

} // namespace

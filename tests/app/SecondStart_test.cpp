// The program started twice: the second copy brings the first forward and ends, whatever module the
// first one shows.
#include "AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "foundation/xArchive.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace {

std::string Program() {
    return (std::filesystem::path(TLX_TEST_BINARY_DIR) / ".." / ".." / "app" / "talvix").lexically_normal().string();
}

// Starts the program; its standard error goes to `errors` when one is named.
pid_t Start(const std::string& program, const std::string& errors = {}) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Waits for the process to end; its exit status, or -1 when it still runs after `seconds`.
int WaitExit(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

HWND WaitWindow(const char* title, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (HWND found = FindWindow(nullptr, title))
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// The state file of the program's next start, showing `module`.
void WriteState(int module) {
    const std::string folder = std::string(std::getenv("HOME")) + "/.config/talvix";
    std::filesystem::create_directories(folder);
    iArchive* state = xArchive::Open();
    state->SetStoring(1);
    state->SetString("versionString", tlxApp::kStateVersion);
    tlxOptions options;
    options.ResetDefaults();
    options.m_UIMode = module;
    state->SerializeChild("Options", &options);
    ASSERT_TRUE(state->Save(WindowsPathFromLinux(folder + "/talvix.dat").c_str()));
    state->Close();
}

} // namespace

TEST(SecondStart, BringsTheRunningCopyForwardAndEnds) {
    const std::string program = Program();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    for (int module : {1, 2}) {
        SCOPED_TRACE(kMainTitles[module]);
        ScratchRun run("second_start");
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
        WriteState(module);
        const pid_t first = Start(program);
        ASSERT_GT(first, 0);
        HWND running = WaitWindow(kMainTitles[module], 60);
        EXPECT_NE(running, nullptr) << "the first copy shows its module";
        const std::string errors = LinuxPath(run.home().folder()) + "/second.err";
        const pid_t second = Start(program, errors);
        ASSERT_GT(second, 0);
        const int code = WaitExit(second, 60);
        if (code < 0)
            kill(second, SIGKILL), waitpid(second, nullptr, 0);
        EXPECT_EQ(code, 0) << "the second copy ends at once (a message box would keep it)";
        std::ifstream said(errors);
        const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("is already running on this display"), std::string::npos)
            << "the second copy says where it went: " << text;
        EXPECT_EQ(WaitExit(first, 0), -1) << "the first copy runs on";
        kill(first, SIGTERM);
        if (WaitExit(first, 20) < 0)
            kill(first, SIGKILL), waitpid(first, nullptr, 0);
    }
}

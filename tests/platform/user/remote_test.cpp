// The single-instance guard's use: a second process finds the first one's window by class or title and
// restores and raises it. The list of windows lies in a folder of the user's own: one someone else made
// or linked is refused, and no entry is written through a link planted in it.
#include "platform/user/User.h"
#include "platform/win32/LogSink.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    testsupport::WaitUntil([&] { return (found = FindWindow(kClass, title.c_str())) != nullptr; },
                           std::chrono::seconds(60), std::chrono::milliseconds(20));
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

namespace fs = std::filesystem;

// A runtime folder of the test's own (XDG_RUNTIME_DIR) while the object lives, with the window list
// folder's path in it, and the log's lines.
class ScratchRuntime : tlx::iLogReceiver {
public:
    ScratchRuntime() {
        char name[] = "/tmp/tlx-remote-XXXXXX";
        root_ = mkdtemp(name);
        const char* old = getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        previous_ = tlx::SetLogReceiver(this);
    }
    ~ScratchRuntime() override {
        tlx::SetLogReceiver(previous_);
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root() const { return root_; }
    fs::path lists() const { return root_ / ("tlx-windows-" + std::to_string(getuid())); }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    void Receive(const tlx::LogLine& line) override {
        lines_.push_back(std::string(line.component) + ": " + line.text);
    }
    fs::path root_;
    std::string old_;
    bool hadOld_ = false;
    tlx::iLogReceiver* previous_ = nullptr;
    std::vector<std::string> lines_;
};

std::string Text(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HWND ListedWindow(const char* title) {
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TalvixListProbe";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowEx(0, "TalvixListProbe", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                          nullptr);
}

TEST(RemoteWindowList, AFolderThatIsNotTheUsersOwnIsRefusedAndNothingIsWrittenThere) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& lists, const fs::path& elsewhere);
        const char* cause;
    };
    const Case cases[] = {
        {"open to everyone",
         [](const fs::path& lists, const fs::path&) {
             fs::create_directory(lists);
             chmod(lists.c_str(), 0777);
         },
         "other users may use it (mode 0777)"},
        {"a link to another folder",
         [](const fs::path& lists, const fs::path& elsewhere) { fs::create_symlink(elsewhere, lists); },
         "it is a symbolic link"},
        {"another user's",
         [](const fs::path& lists, const fs::path&) {
             fs::create_directory(lists);
             chmod(lists.c_str(), 0700);
             if (chown(lists.c_str(), 65534, 65534) != 0)
                 perror("chown");
         },
         "it belongs to another user (uid 65534)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && getuid() != 0)
            continue; // only root can give a folder to another user
        ScratchRuntime runtime;
        const fs::path elsewhere = runtime.root() / "elsewhere";
        fs::create_directory(elsewhere);
        c.plant(runtime.lists(), elsewhere);
        HWND w = ListedWindow("Refused list");
        ASSERT_TRUE(w);
        SetWindowText(w, "Refused list, again");
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing through the link";
        if (!fs::is_symlink(runtime.lists())) {
            EXPECT_TRUE(fs::is_empty(runtime.lists())) << "nothing in the refused folder";
        }
        DestroyWindow(w);
        const std::string said = "windows: The window list folder " + runtime.lists().string() +
                                 " is not used: " + c.cause +
                                 ". Another start of the program cannot find this one's window.";
        EXPECT_EQ(std::count(runtime.lines().begin(), runtime.lines().end(), said), 1)
            << testing::PrintToString(runtime.lines());
    }
}

TEST(RemoteWindowList, AnEntryIsNeverWrittenThroughALinkPlantedAtItsNames) {
    ScratchRuntime runtime;
    const fs::path victim = runtime.root() / "victim.txt";
    std::ofstream(victim) << "the user's own file";
    HWND w = ListedWindow("Listed");
    ASSERT_TRUE(w);
    char entry[64];
    std::snprintf(entry, sizeof entry, "%d.%lx", static_cast<int>(getpid()), reinterpret_cast<unsigned long>(w));
    ASSERT_TRUE(fs::is_regular_file(runtime.lists() / entry));
    EXPECT_EQ(fs::status(runtime.lists()).permissions(), fs::perms::owner_all) << "the folder is the user's alone";
    // The names an entry was written through before: a fixed temporary name, and the entry's own.
    fs::create_symlink(victim, runtime.lists() / (std::string(entry) + ".tmp"));
    SetWindowText(w, "Listed again");
    fs::remove(runtime.lists() / entry);
    fs::create_symlink(victim, runtime.lists() / entry);
    SetWindowText(w, "Listed once more");
    EXPECT_EQ(Text(victim), "the user's own file");
    EXPECT_FALSE(fs::is_symlink(runtime.lists() / entry));
    EXPECT_EQ(Text(runtime.lists() / entry), "TalvixListProbe\nListed once more\n");
    DestroyWindow(w);
}

} // namespace

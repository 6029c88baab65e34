// The program started as the user starts it: started twice, the second copy brings the first forward
// and ends, whatever module the first one shows; started without a display, it says so and ends.
#include "AppShellSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"
#include "tests/support/XWindows.h"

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
#include <libavformat/version_major.h>
#include <libavutil/macros.h>

#include <X11/keysym.h>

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
    int status = 0;
    if (!testsupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(seconds)))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit status of a copy that should end by itself; one still running after `seconds` is killed,
// which gives -1.
int Ended(pid_t pid, int seconds) {
    const int code = WaitExit(pid, seconds);
    if (code < 0)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    return code;
}

HWND WaitWindow(const char* title, int seconds) {
    HWND found = nullptr;
    testsupport::WaitUntil([&] { return (found = FindWindow(nullptr, title)) != nullptr; },
                           std::chrono::seconds(seconds), std::chrono::milliseconds(20));
    return found;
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

// Sets an environment variable (null: removes it) while the object lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = old ? old : "";
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// The leak checker's options for a sanitized copy of the program: SDL's video opens a bus connection
// whose buffer libdbus keeps past SDL's own clean-up, which a copy that ends at once would count as
// its own (and end with status 1 for it).
std::string LeakOptions() {
    const std::string suppressions = std::filesystem::path(TLX_TEST_BINARY_DIR) / "program-start.lsan";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    return "suppressions=" + suppressions + ":print_suppressions=0";
}

std::string FileText(const std::string& path) {
    std::ifstream said(path);
    return std::string((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
}

// The program shows itself on a display, as a user's does: a virtual screen of its own while this
// lives, with the leak checker's options for the program.
struct ProgramScreen {
    const std::string program = Program();
    const ScopedVariable display{"DISPLAY", std::getenv("DISPLAY")};
    tlx::test::XServer screen;
    const ScopedVariable leaks{"LSAN_OPTIONS", LeakOptions().c_str()};
    bool Start() { return std::filesystem::exists(program) && screen.Start(1280, 1024); }
};

} // namespace

TEST(SecondStart, BringsTheRunningCopyForwardAndEnds) {
    ProgramScreen on;
    ASSERT_TRUE(on.Start()) << on.program;
    const std::string& program = on.program;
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
        EXPECT_EQ(Ended(second, 60), 0) << "the second copy ends at once (a message box would keep it)";
        const std::string text = FileText(errors);
        EXPECT_NE(text.find("is already running on this display"), std::string::npos)
            << "the second copy says where it went: " << text;
        EXPECT_EQ(WaitExit(first, 0), -1) << "the first copy runs on";
        kill(first, SIGTERM);
        Ended(first, 20);
    }
}

// Without a display nobody could see the program or end it: it says which display it tried and ends
// with status 1 at once, holding no single-copy lock.
TEST(ProgramStart, WithoutADisplayItSaysWhichAndEnds) {
    const std::string program = Program();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    ScratchRun run("no_display");
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    const ScopedVariable leaks("LSAN_OPTIONS", LeakOptions().c_str());
    // A display number no server here answers.
    int number = 90;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string name = ":" + std::to_string(number);
    for (const char* display : {name.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(display ? display : "DISPLAY not set");
        const ScopedVariable variable("DISPLAY", display);
        const std::string errors = LinuxPath(run.home().folder()) + "/no-display.err";
        const pid_t started = Start(program, errors);
        ASSERT_GT(started, 0);
        EXPECT_EQ(Ended(started, 60), 1);
        const std::string text = FileText(errors);
        EXPECT_NE(text.find(display ? "talvix: cannot open display " + name + ": "
                                    : std::string("talvix: cannot open a display: DISPLAY is not set")),
                  std::string::npos)
            << text;
    }
}

// FFmpeg's libraries are loaded right after the first window. A damaged one is named in a box of the
// program's own; when the user closes the box the program ends as its Exit ends it, with the state saved.
TEST(ProgramStart, ADamagedFfmpegLibraryIsNamedAndTheProgramEndsSavingItsState) {
    ProgramScreen on;
    ASSERT_TRUE(on.Start()) << on.program;
    ScratchRun run("damaged_ffmpeg");
    const std::string home = LinuxPath(run.home().folder());
    const std::string state = home + "/.config/talvix/talvix.dat";
    const std::string damaged = home + "/libraries/libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    std::filesystem::create_directories(home + "/libraries");
    std::ofstream(damaged) << "not a library";
    // The loader looks in LD_LIBRARY_PATH first (read by the child at its start, not by this process).
    const ScopedVariable libraries("LD_LIBRARY_PATH", (home + "/libraries").c_str());
    const ScopedVariable trace("TALVIX_DEBUG_OUTPUT", "1");
    const std::string errors = home + "/damaged.err";
    const pid_t started = Start(on.program, errors);
    ASSERT_GT(started, 0);
    unsigned long box = 0;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return (box = tlx::test::FindXWindow("talvix")) != 0; },
                                       std::chrono::seconds(60), std::chrono::milliseconds(50)))
        << "no box; the program said: " << FileText(errors);
    EXPECT_NE(tlx::test::FindXWindow(kMainTitles[0]), 0u) << "the box stands over the main window";
    EXPECT_NE(FileText(errors).find("FFmpeg cannot be loaded: " + damaged + ": "), std::string::npos)
        << FileText(errors);
    EXPECT_EQ(WaitExit(started, 1), -1) << "the program waits for the user to read the box";
    // What the end saves comes anew.
    WriteState(2);
    ASSERT_TRUE(box && tlx::test::PressXKey(box, XK_Return));
    EXPECT_EQ(Ended(started, 60), 0) << FileText(errors);
    // The end stores the state of this run (the converter's page, not the cutter's written meanwhile).
    iArchive* saved = xArchive::Open();
    ASSERT_TRUE(saved->Load(WindowsPathFromLinux(state).c_str()));
    saved->SetStoring(0);
    tlxOptions options;
    saved->SerializeChild("Options", &options);
    saved->Close();
    EXPECT_EQ(options.m_UIMode, 0);
}

// A test of the screen that hangs (a wait for a window system's answer that never comes) is ended
// with the stacks of every thread of its program, instead of holding the run until ctest's time-out
// with no word of where it waited.
#include "tests/support/HangWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace tlx::test {
namespace {

namespace fs = std::filesystem;

// The processes started under `parent`, their own first (an X server left running would hold ctest's
// output pipe open).
void KillDescendants(pid_t parent) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent) {
            const pid_t child = static_cast<pid_t>(std::stol(name));
            KillDescendants(child);
            kill(child, SIGKILL);
        }
    }
}

// What the watching thread reads: never destroyed, since the thread outlives the test framework's
// listeners (they go at exit, while it may be between two looks).
struct Watched {
    std::mutex lock;
    std::string name;
    long started = 0;
    bool running = false;
    int limit = 0;
};

Watched& State() {
    static Watched& state = *new Watched;
    return state;
}

long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Watch() {
    Watched& state = State();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // a look every second
        std::string name;
        {
            std::lock_guard<std::mutex> g(state.lock);
            if (!state.running || Now() - state.started < state.limit)
                continue;
            name = state.name;
        }
        std::fprintf(stderr, "\n%s has run %d s: it hangs. The stacks of its threads:\n", name.c_str(), state.limit);
        std::fflush(stderr);
        const std::string command =
            "gdb -p " + std::to_string(getpid()) + " -batch -nx -ex 'thread apply all bt' >&2 2>/dev/null </dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "(gdb could not show them)\n");
        KillDescendants(getpid());
        std::_Exit(3);
    }
}

class HangWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        Watched& state = State();
        std::lock_guard<std::mutex> g(state.lock);
        state.name = std::string(info.test_suite_name()) + "." + info.name();
        state.started = Now();
        state.running = true;
        if (!watching_) {
            watching_ = true;
            std::thread(Watch).detach();
        }
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        Watched& state = State();
        std::lock_guard<std::mutex> g(state.lock);
        state.running = false;
    }

private:
    bool watching_ = false;
};

} // namespace

void WatchForHangs() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const char* set = std::getenv("TLX_TEST_HANG_SECONDS");
    const int limit = set && *set ? std::atoi(set) : 480;
    if (limit > 0) {
        State().limit = limit;
        ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatch);
    }
}

} // namespace tlx::test

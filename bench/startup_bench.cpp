// Start-up time of the program to its first painted main window: each run is a fresh process (a new
// scratch home, so settings and state are made anew the first time and read the next times), timed
// from the process's start to the moment the main window has painted. Prints each run and the
// minimum, median and maximum. Usage: bench_startup [runs]
#include "app/tlxApp.h"
#include "app/tlxMainDlg.h"

#include "platform/user/User.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The moment the process started, as close as a static of the program can take it.
const Clock::time_point g_processStart = Clock::now();
double g_paintedAfter = -1;

void CALLBACK Painted(HWND, UINT, UINT_PTR timer, DWORD) {
    iMainDlg* main = GetMainDlg();
    if (!main || !main->GetHwnd() || !IsWindowVisible(main->GetHwnd()))
        return;
    KillTimer(nullptr, timer);
    UpdateWindow(main->GetHwnd()); // whatever paint is still due is done now
    g_paintedAfter = std::chrono::duration<double>(Clock::now() - g_processStart).count();
    PostMessage(main->GetHwnd(), WM_CLOSE, 0, 0);
}

// One start-up in this process; prints the seconds to the first painted main window.
int RunOnce() {
    tlxApp app;
    if (!app.StartUp())
        return 1;
    SetTimer(nullptr, 0, 1, Painted);
    app.RunMainWindow();
    app.ExitInstance();
    std::printf("%.4f\n", g_paintedAfter);
    return g_paintedAfter > 0 ? 0 : 1;
}

double RunChild(const char* self, const std::string& home) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(self, self, "--once", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char text[64] = "";
    const ssize_t n = read(pipeFds[0], text, sizeof text - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text) : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--once")
        return RunOnce();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string home = std::filesystem::temp_directory_path() / ("tlx startup bench " + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const double s = RunChild("/proc/self/exe", home);
        std::printf("run %d: %s\n", i + 1, s < 0 ? "failed" : (std::to_string(s * 1000).substr(0, 6) + " ms").c_str());
        if (s >= 0)
            seconds.push_back(s);
    }
    std::filesystem::remove_all(home);
    if (seconds.empty())
        return 1;
    std::sort(seconds.begin(), seconds.end());
    std::printf("start-up to the first painted main window: min %.1f ms, median %.1f ms, max %.1f ms (%zu runs)\n",
                seconds.front() * 1000, seconds[seconds.size() / 2] * 1000, seconds.back() * 1000, seconds.size());
    return 0;
}

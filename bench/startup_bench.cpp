// Start-up time of the program until it answers: each run is a fresh process (a new scratch home, so
// settings and state are made anew the first time and read the next times), timed from the process's
// start to the first timer after the main window has painted. That timer comes after the work the
// start leaves until the window is on the screen (the saved lists, FFmpeg's libraries): this is more
// than the time to the first painted window, which bench/startup_x.sh takes from the X server's view.
// Prints each run and the minimum, median and maximum. With a number of entries, the same is
// measured again with a state file holding that many playlist entries and conversion tracks (of real
// files), and the ratio of the two medians is printed. Usage: bench_startup [runs [entries]]
// bench_startup --make-home FOLDER ENTRIES makes a home holding such a state file, for the program
// itself to start in (bench/startup_x.sh BUILD_DIR RUNS FOLDER).
#include "app/tlxApp.h"
#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "foundation/xFilePath.h"

#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// Fills the state file of this process's home with the entries: a playlist and a conversion list of
// that many files (links to one short clip, the first track with its picture), then ends the run so
// that the state is saved, and copies it to the program's own state file (see --make-home).
int Fill(int entries) {
    const std::string folder = std::string(getenv("HOME")) + "/media";
    std::filesystem::create_directories(folder);
    const std::string clip = folder + "/clip.mpg";
    if (std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine "
                     "-t 1 -c:v mpeg2video -c:a mp2 '" +
                     clip + "'")
                        .c_str()) != 0)
        return 1;
    tlxApp app;
    if (!app.StartUp())
        return 1;
    auto* module = dynamic_cast<tlxConvertModule*>(app.ConvertModule());
    CStringArray first;
    first.Add(WindowsPathFromLinux(clip).c_str());
    if (!module || !module->AddFiles(&first, true) || module->Tracks().GetCount() != 1)
        return 1;
    tlxConvertTrack& track = module->Tracks().GetHead()->value;
    xArray<xFilePath, LPCSTR> files;
    for (int i = 0; i < entries; ++i) {
        const std::string name = folder + "/clip " + std::to_string(i) + ".mpg";
        std::filesystem::create_hard_link(clip, name);
        const std::string path = WindowsPathFromLinux(name);
        files.Add(path.c_str());
        if (i > 0) {
            // Copies without the 300 KB picture: 10,000 of them would pass what a list can store (2 GB).
            tlxConvertTracks::CAssoc* node = module->Tracks().NewAssoc();
            node->key.SetPath(path.c_str());
            node->value.CopyFrom(&track);
            node->value.thumbnail = std::make_unique<xDib>();
            node->value.smallThumbnail = std::make_unique<xDib>();
        }
    }
    app.AddToPlaylist(files);
    const CString state = app.StateFilePath();
    app.ExitInstance();
    // The state file is named after the program that saves it: a copy under the program's own name
    // makes the home one the program starts in with these entries (bench/startup_x.sh HOME).
    std::string saved;
    if (!LinuxPathFromWindows(state, saved))
        return 1;
    std::error_code failed;
    std::filesystem::copy_file(saved, std::filesystem::path(saved).replace_filename("talvix.dat"),
                               std::filesystem::copy_options::overwrite_existing, failed);
    return failed ? 1 : 0;
}

bool FillChild(const char* self, const std::string& home, int entries) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(self, self, "--fill", std::to_string(entries).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// Times the runs in the home; prints each and the summary under the label; returns the median (-1: none).
double TimeRuns(const std::string& home, int runs, const char* label) {
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const double s = RunChild("/proc/self/exe", home);
        std::printf("run %d: %s\n", i + 1, s < 0 ? "failed" : (std::to_string(s * 1000).substr(0, 6) + " ms").c_str());
        if (s >= 0)
            seconds.push_back(s);
    }
    if (seconds.empty())
        return -1;
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s: min %.1f ms, median %.1f ms, max %.1f ms (%zu runs)\n", label, seconds.front() * 1000,
                seconds[seconds.size() / 2] * 1000, seconds.back() * 1000, seconds.size());
    return seconds[seconds.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--once")
        return RunOnce();
    if (argc > 2 && std::string(argv[1]) == "--fill")
        return Fill(std::atoi(argv[2]));
    if (argc > 3 && std::string(argv[1]) == "--make-home") { // a home for bench/startup_x.sh
        std::filesystem::create_directories(argv[2]);
        return FillChild("/proc/self/exe", std::filesystem::absolute(argv[2]), std::max(1, std::atoi(argv[3]))) ? 0 : 1;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int entries = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    const std::string base = std::filesystem::temp_directory_path() / ("tlx startup bench " + std::to_string(getpid()));
    const std::string home = base + "/empty", full = base + "/full";
    std::filesystem::create_directories(home);
    const double empty = TimeRuns(home, runs, "start-up until the program answers");
    double loaded = -1;
    if (entries > 0 && empty > 0) {
        std::filesystem::create_directories(full);
        if (!FillChild("/proc/self/exe", full, entries)) {
            std::printf("the state of %d entries could not be made\n", entries);
        } else {
            char label[160];
            std::snprintf(label, sizeof label, "the same with %d playlist entries and %d conversion tracks", entries,
                          entries);
            loaded = TimeRuns(full, runs, label);
            if (loaded > 0)
                std::printf("ratio to the empty start: %.2f\n", loaded / empty);
        }
    }
    std::filesystem::remove_all(base);
    return empty > 0 && (entries == 0 || loaded > 0) ? 0 : 1;
}

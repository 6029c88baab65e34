// Start-up of the program as the X server sees it: from the fork of a fresh process to the moment a
// top-level window of it is mapped with its content drawn (a window of many colours, not one blank
// fill). The first run starts in an empty home (the very first start: settings and registered
// classes made anew), the later runs in the same home. Each run's window is closed as a user closes
// it (the window manager's delete request), so the program saves what it saves at its end.
// Usage (DISPLAY set, no other windows on the screen): bench_startup_x PROGRAM [runs [home]]
// With a home (for example one holding a state file of many entries), the runs start in it and it is kept.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A window of the program may go away between the query of the tree and the look at it: such errors
// are expected here, not fatal.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A viewable top-level window of a main window's size whose content has been drawn; 0 when none.
Window DrawnWindow(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.width < 320 ||
            a.height < 200)
            continue;
        XImage* image = XGetImage(display, children[i], 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!image)
            continue;
        std::set<unsigned long> colours;
        for (int y = 0; y < a.height && colours.size() < 16; y += 7)
            for (int x = 0; x < a.width && colours.size() < 16; x += 5)
                colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        if (colours.size() >= 16)
            found = children[i];
    }
    XFree(children);
    return found;
}

// Asks the window to close as a window manager does.
void RequestClose(Display* display, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
}

// Waits up to `seconds` for the child to end; kills it after that.
void Reap(pid_t pid, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "the program did not end when its window was closed\n");
            return;
        }
        usleep(10000);
    }
}

// Seconds from the start of the program to its drawn window; -1 when none came within a minute.
double TimeStart(Display* display, const char* program, const std::string& home) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (const Window window = DrawnWindow(display)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            RequestClose(display, window);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1; // ended without a window
        usleep(2000);  // the resolution of the measurement
    }
    Reap(pid, 20);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [runs [home]]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 6;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (DISPLAY=%s)\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    const bool given = argc > 3;
    const std::string home =
        given ? std::string(argv[3])
              : std::string(std::filesystem::temp_directory_path() / ("tlx startup x " + std::to_string(getpid())));
    std::filesystem::create_directories(home);
    std::vector<double> later;
    double first = -1;
    for (int i = 0; i < runs; ++i) {
        const double s = TimeStart(display, argv[1], home);
        std::printf("run %d%s: %s\n", i + 1, i == 0 ? " (first start)" : "",
                    s < 0 ? "no drawn window" : (std::to_string(s * 1000).substr(0, 6) + " ms").c_str());
        if (i == 0)
            first = s;
        else if (s >= 0)
            later.push_back(s);
    }
    if (!given)
        std::filesystem::remove_all(home);
    XCloseDisplay(display);
    if (first < 0 || later.empty())
        return 1;
    std::sort(later.begin(), later.end());
    std::printf("first start: %.1f ms; later starts: min %.1f ms, median %.1f ms, max %.1f ms (%zu runs)\n",
                first * 1000, later.front() * 1000, later[later.size() / 2] * 1000, later.back() * 1000, later.size());
    return 0;
}

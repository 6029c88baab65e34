// Start-up of the program as the X server sees it: from the fork of a fresh process to the moment a
// top-level window of it is mapped with its content drawn (a window of many colours, not one blank
// fill). The first run starts in an empty home (the very first start: settings and registered
// classes made anew), the later runs in the same home. Each run's window is closed as a user closes
// it (the window manager's delete request), so the program saves what it saves at its end.
// Usage (DISPLAY set, no other windows on the screen): bench_startup_x PROGRAM [runs [home]]
// With a home (for example one holding a state file of many entries), the runs start in it and it is kept.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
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

// Set when the server refuses the shared memory (one of another user, for example).
bool g_sharingRefused = false;
int NoteSharingRefused(Display*, XErrorEvent*) {
    g_sharingRefused = true;
    return 0;
}

// The pictures of windows, read through shared memory where the server offers it. Sent over the
// socket, a main window's 2 MB at every look kept the server and this process busy for tens of
// milliseconds of each start, on the same cores as the program measured.
class WindowPictures {
public:
    explicit WindowPictures(Display* display) : m_display(display) {
        Screen* screen = DefaultScreenOfDisplay(display);
        if (!XShmQueryExtension(display))
            return;
        m_image =
            XShmCreateImage(display, DefaultVisualOfScreen(screen), unsigned(DefaultDepthOfScreen(screen)), ZPixmap,
                            nullptr, &m_segment, unsigned(WidthOfScreen(screen)), unsigned(HeightOfScreen(screen)));
        if (!m_image)
            return;
        m_segment.shmid =
            shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_segment.shmid < 0) {
            Drop();
            return;
        }
        m_segment.shmaddr = m_image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
        shmctl(m_segment.shmid, IPC_RMID, nullptr); // gone once both sides detach
        m_segment.readOnly = False;
        if (m_segment.shmaddr == reinterpret_cast<char*>(-1)) {
            Drop();
            return;
        }
        // The server answers an attachment it refuses with an error, not with the call's result.
        g_sharingRefused = false;
        const auto handler = XSetErrorHandler(NoteSharingRefused);
        const bool sent = XShmAttach(display, &m_segment);
        XSync(display, False);
        XSetErrorHandler(handler);
        if (!sent || g_sharingRefused) {
            Drop();
            return;
        }
        m_attached = true;
    }
    ~WindowPictures() {
        if (m_attached)
            XShmDetach(m_display, &m_segment);
        Drop();
    }
    WindowPictures(const WindowPictures&) = delete;
    WindowPictures& operator=(const WindowPictures&) = delete;

    // Whether the window's picture, sampled on a grid, has at least 16 colours.
    bool Drawn(Window window, const XWindowAttributes& a) {
        if (m_attached && a.width <= m_image->width && a.height <= m_image->height) {
            // The shared image is the screen's size; the window's picture fills its top left.
            const int fullWidth = m_image->width, fullHeight = m_image->height;
            m_image->width = a.width;
            m_image->height = a.height;
            const bool read = XShmGetImage(m_display, window, m_image, 0, 0, AllPlanes);
            const bool drawn = read && ManyColours(m_image, a);
            m_image->width = fullWidth;
            m_image->height = fullHeight;
            return drawn;
        }
        XImage* image = XGetImage(m_display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        const bool drawn = ManyColours(image, a);
        XDestroyImage(image);
        return drawn;
    }

private:
    static bool ManyColours(XImage* image, const XWindowAttributes& a) {
        std::set<unsigned long> colours;
        for (int y = 0; y < a.height && colours.size() < 16; y += 7)
            for (int x = 0; x < a.width && colours.size() < 16; x += 5)
                colours.insert(XGetPixel(image, x, y));
        return colours.size() >= 16;
    }
    void Drop() {
        if (m_segment.shmaddr && m_segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(m_segment.shmaddr);
        m_segment.shmaddr = nullptr;
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
            m_image = nullptr;
        }
    }

    Display* m_display;
    XShmSegmentInfo m_segment{};
    XImage* m_image = nullptr;
    bool m_attached = false;
};

// A viewable top-level window of a main window's size whose content has been drawn; 0 when none.
Window DrawnWindow(Display* display, WindowPictures& pictures) {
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
        if (pictures.Drawn(children[i], a))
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
double TimeStart(Display* display, WindowPictures& pictures, const char* program, const std::string& home) {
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
        if (const Window window = DrawnWindow(display, pictures)) {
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
    {
        WindowPictures pictures(display);
        for (int i = 0; i < runs; ++i) {
            const double s = TimeStart(display, pictures, argv[1], home);
            std::printf("run %d%s: %s\n", i + 1, i == 0 ? " (first start)" : "",
                        s < 0 ? "no drawn window" : (std::to_string(s * 1000).substr(0, 6) + " ms").c_str());
            if (i == 0)
                first = s;
            else if (s >= 0)
                later.push_back(s);
        }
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

#include "tests/support/XServer.h"

#include "tests/support/HangWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

extern char** environ;

namespace tlx::test {

namespace {

// Every program with tests on a screen watches them for hangs.
const bool kWatchingForHangs = (WatchForHangs(), true);

// The arguments as exec takes them (pointing into args, null-ended).
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv = Argv(args);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// A server of the test program (the X server, its window manager): it ends with the thread that
// started it, so a test program that crashes leaves none behind, and it holds none of the program's
// outputs, so the run that reads them sees their end. displayFd (or -1) becomes its descriptor 3.
pid_t SpawnServer(const std::vector<std::string>& args, int displayFd) {
    std::vector<char*> argv = Argv(args);
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls safe between fork and exec in a program with threads.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(127);
        if (displayFd >= 0 && (displayFd == 3 ? fcntl(3, F_SETFD, 0) : dup2(displayFd, 3)) < 0)
            _exit(127);
        if (dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0 || dup2(nothing, 2) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(nothing);
    return pid;
}

uint32_t Big32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The 8-bit value of one colour channel given its mask.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

} // namespace

bool HaveProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

pid_t StartProgram(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool ProgramExited(pid_t pid, int* exitCode) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0)
        return false;
    *exitCode = r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int RunProgram(const std::vector<std::string>& args) {
    pid_t pid = StartProgram(args);
    if (pid < 0)
        return -1;
    // A helper that hangs (an input tool waiting for an event that never comes) fails its test instead
    // of holding the whole run until the test's time-out.
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (exited >= 0) {
        pollfd p{exited, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, 120'000)) < 0 && errno == EINTR) {
        }
        if (ready == 0)
            kill(pid, SIGKILL);
        close(exited);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XServer::Start(int width, int height) {
    if (!HaveProgram("Xvfb")) {
        const char* existing = std::getenv("DISPLAY");
        if (!existing || !*existing)
            return false;
        display_ = existing;
        return true;
    }
    // The server picks a free display number and writes it to the pipe once it accepts connections.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = SpawnServer({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        Stop();
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display_.c_str(), 1);
    const char* manager = std::getenv("TLX_TEST_WINDOW_MANAGER");
    if (manager && *manager && !StartWindowManager(manager)) {
        Stop();
        return false;
    }
    return true;
}

bool XServer::StartWindowManager(const std::string& program) {
    ::Display* x = XOpenDisplay(display_.c_str());
    if (!x)
        return false;
    windowManager_ = SpawnServer({program}, -1);
    // A window manager that follows the desktop's conventions names its check window on the root.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    bool running = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (windowManager_ > 0 && !running && std::chrono::steady_clock::now() < deadline) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        running = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format,
                                     &count, &after, &data) == Success &&
                  type != None && count > 0;
        if (data)
            XFree(data);
        if (!running)
            poll(nullptr, 0, 50);
    }
    // The check window comes early in its start, and a window mapped before it has finished starting
    // is never shown: it is ready once it shows a window of ours (asked again each second).
    if (running) {
        const ::Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XWindowAttributes a{};
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int round = 0; XGetWindowAttributes(x, probe, &a) && a.map_state != IsViewable &&
                            std::chrono::steady_clock::now() < deadline;
             ++round) {
            if (round % 50 == 0)
                XMapWindow(x, probe);
            poll(nullptr, 0, 20);
        }
        running = a.map_state == IsViewable;
        XDestroyWindow(x, probe);
        XSync(x, False);
    }
    XCloseDisplay(x);
    return running;
}

void XServer::Stop() {
    if (windowManager_ > 0) {
        kill(windowManager_, SIGTERM);
        while (waitpid(windowManager_, nullptr, 0) < 0 && errno == EINTR) {
        }
        windowManager_ = -1;
    }
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

bool TakeScreenshot(const std::string& display, const std::string& workFile, Screenshot* out) {
    // The dump goes to a name of its own first: runs of one test program beside each other (its
    // tests one by one and under a window manager) name the same work files.
    std::string own = workFile + ".XXXXXX";
    const int fd = mkstemp(own.data());
    if (fd < 0)
        return false;
    close(fd);
    const bool dumped = RunProgram({"xwd", "-root", "-silent", "-display", display, "-out", own}) == 0;
    std::ifstream in(own, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last dump stays under the asked name, to be looked at after a failure.
    if (std::rename(own.c_str(), workFile.c_str()) != 0)
        std::remove(own.c_str());
    return dumped && ReadXwd(file, out);
}

bool ReadXwd(const std::vector<unsigned char>& file, Screenshot* out) {
    constexpr size_t kFields = 25;
    if (file.size() < kFields * 4)
        return false;
    uint32_t f[kFields];
    for (size_t i = 0; i < kFields; ++i)
        f[i] = Big32(&file[i * 4]);
    const uint32_t headerSize = f[0], version = f[1], format = f[2], width = f[4], height = f[5];
    const uint32_t byteOrder = f[7], bitsPerPixel = f[11], bytesPerLine = f[12];
    const uint32_t redMask = f[14], greenMask = f[15], blueMask = f[16], colours = f[19];
    constexpr uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
    if (version != 7 || format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (f[13] != kTrueColor && f[13] != kDirectColor))
        return false;
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    const uint32_t unit = bitsPerPixel / 8;
    if (bytesPerLine < width * unit)
        return false;
    uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
    if (start + uint64_t{bytesPerLine} * height > file.size())
        return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = &file[start + uint64_t{bytesPerLine} * y];
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * unit;
            uint32_t v = 0;
            for (uint32_t i = 0; i < unit; ++i) // byte order 0: least significant byte first
                v |= uint32_t{p[i]} << (8 * (byteOrder ? unit - 1 - i : i));
            out->pixels[static_cast<size_t>(y) * width + x] =
                (Channel(v, redMask) << 16) | (Channel(v, greenMask) << 8) | Channel(v, blueMask);
        }
    }
    return true;
}

} // namespace tlx::test

// Top-level windows of other processes of the program, as far as FindWindow and the single-instance guard
// need them: each process lists its application top-level windows (class and title) in a folder of the
// user's runtime directory and listens on a datagram socket there; FindWindow finds another process's window
// in that folder and hands out a stand-in handle on which ShowWindow, SetForegroundWindow and
// BringWindowToTop are forwarded to the owning process.
#include "platform/user/RemoteWindows.h"
#include "platform/user/UserInternal.h"
#include "platform/mfc/ComponentLog.h"
#include "platform/win32/PrivateFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tlx::user {

namespace {

constinit ComponentLog WindowsLog{"windows"};

struct Proxy {
    pid_t pid;
    uintptr_t remote;
};

std::mutex g_remoteLock;
std::map<uintptr_t, Proxy> g_proxies;
uintptr_t g_nextProxy = 0x7F000000;
bool g_listening = false;

// The folder of the lists, private to the user; empty when the folder found there is not the user's
// own private one (another user may have made it, or planted a link): it is refused, and the log is
// told once per folder.
std::string Folder() {
    const char* base = getenv("XDG_RUNTIME_DIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/tlx-windows-" + std::to_string(getuid());
    if (const std::string fault = win32::MakePrivateFolder(dir); !fault.empty()) {
        static std::mutex saidLock;
        static std::string saidFor;
        std::lock_guard<std::mutex> said(saidLock);
        if (saidFor != dir && WindowsLog.Warning("The window list folder %s is not used: %s. Another start of the "
                                                 "program cannot find this one's window.",
                                                 dir.c_str(), fault.c_str()))
            saidFor = dir;
        return {};
    }
    return dir;
}

std::string EntryName(pid_t pid, uintptr_t handle) {
    char buf[64];
    snprintf(buf, sizeof buf, "%d.%lx", static_cast<int>(pid), static_cast<unsigned long>(handle));
    return buf;
}

std::string SocketPath(pid_t pid) {
    return Folder() + "/" + std::to_string(pid) + ".sock";
}

bool Alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the entries and sockets of processes that ended (all of them with `own`: those of this
// process as it ends).
void RemoveEntries(bool own) {
    const std::string dir = Folder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        int pid = 0;
        if (sscanf(e->d_name, "%d.", &pid) != 1 || pid <= 0)
            continue;
        if (own ? pid == getpid() : pid != getpid() && !Alive(pid))
            unlink((dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

// Windows listed for other processes: application windows and dialogs (a program's main window may be
// one); menus, tooltips and the other system classes stay private.
bool Listable(const Window* w) {
    return IsTopLevel(w) && (!w->cls->system || w->cls->name == "#32770");
}

// Receives "<handle> <command>" datagrams and hands them to the window's own thread.
void Listen(int fd) {
    char buf[64];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
        if (n <= 0)
            continue;
        buf[n] = 0;
        unsigned long handle = 0;
        int command = 0;
        if (sscanf(buf, "%lx %d", &handle, &command) != 2)
            continue;
        auto hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
        if (IsWindow(hwnd))
            PostMessage(hwnd, RemoteCommandMessage(), static_cast<WPARAM>(command), 0);
    }
}

void StartListening() {
    if (g_listening || Folder().empty())
        return;
    g_listening = true;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = SocketPath(getpid());
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return;
    }
    strcpy(addr.sun_path, path.c_str());
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return;
    }
    std::thread(Listen, fd).detach();
    // What ended processes left behind goes now; what this one lists goes when it ends.
    RemoveEntries(false);
    atexit([] { RemoveEntries(true); });
}

bool Send(const Proxy& p, int command) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = SocketPath(p.pid);
    strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    char buf[64];
    int n = snprintf(buf, sizeof buf, "%lx %d", static_cast<unsigned long>(p.remote), command);
    bool ok = sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == n;
    close(fd);
    return ok;
}

bool ProxyOf(HWND hwnd, Proxy* out) {
    std::lock_guard<std::mutex> g(g_remoteLock);
    auto it = g_proxies.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == g_proxies.end())
        return false;
    *out = it->second;
    return true;
}

bool Listed(const Proxy& p) {
    struct stat st;
    const std::string dir = Folder();
    return Alive(p.pid) && !dir.empty() && stat((dir + "/" + EntryName(p.pid, p.remote)).c_str(), &st) == 0;
}

} // namespace

UINT RemoteCommandMessage() {
    static UINT msg = RegisterWindowMessage("TlxRemoteWindowCommand");
    return msg;
}

void PublishWindow(const Window* w) {
    if (!Listable(w))
        return;
    // Listening first: a process that finds the entry can send to the window at once.
    StartListening();
    std::string dir = Folder();
    if (dir.empty())
        return;
    std::string name = dir + "/" + EntryName(getpid(), reinterpret_cast<uintptr_t>(w->hwnd));
    std::string tmp;
    const int fd = win32::OpenTemporaryBeside(name, tmp);
    if (fd < 0)
        return;
    const std::string text = w->cls->name + '\n' + w->text + '\n';
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) == 0 && written && rename(tmp.c_str(), name.c_str()) == 0)
        return;
    unlink(tmp.c_str());
}

void UnpublishWindow(const Window* w) {
    const std::string dir = Listable(w) ? Folder() : std::string();
    if (!dir.empty())
        unlink((dir + "/" + EntryName(getpid(), reinterpret_cast<uintptr_t>(w->hwnd))).c_str());
}

HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName) {
    if ((className && IS_INTRESOURCE(className)) || (!className && !windowName))
        return nullptr;
    RemoveEntries(false);
    std::string dir = Folder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d)
        return nullptr;
    HWND found = nullptr;
    while (dirent* e = readdir(d)) {
        int pid = 0;
        unsigned long handle = 0;
        char rest[8] = {};
        int fields = sscanf(e->d_name, "%d.%lx%7s", &pid, &handle, rest);
        if (fields != 2 || pid == getpid())
            continue;
        if (!Alive(pid))
            continue;
        std::ifstream f(dir + "/" + e->d_name);
        std::string cls, title;
        std::getline(f, cls);
        std::getline(f, title);
        if ((className && strcasecmp(cls.c_str(), className) != 0) ||
            (windowName && strcasecmp(title.c_str(), windowName) != 0))
            continue;
        std::lock_guard<std::mutex> g(g_remoteLock);
        uintptr_t h = g_nextProxy;
        g_nextProxy += 4;
        g_proxies[h] = Proxy{pid, handle};
        found = reinterpret_cast<HWND>(h);
        break;
    }
    closedir(d);
    return found;
}

bool IsRemoteWindow(HWND hwnd, DWORD* processId) {
    Proxy p;
    if (!ProxyOf(hwnd, &p) || !Listed(p))
        return false;
    if (processId)
        *processId = static_cast<DWORD>(p.pid);
    return true;
}

bool ForwardToRemote(HWND hwnd, int command) {
    Proxy p;
    if (!ProxyOf(hwnd, &p))
        return false;
    if (!Listed(p) || !Send(p, command))
        SetError(ERROR_INVALID_WINDOW_HANDLE);
    return true;
}

} // namespace tlx::user

// Mutexes: in-process ownership with recursion, plus for named mutexes a lock file that other
// processes see. Lock file layout: byte 0 is held shared by every process with a handle open
// (held exclusively for a moment by the creator, which is how a creator knows it is first);
// byte 1 is held exclusively by the owning process; byte 2 holds '1' while owned, so an owner
// that died is recognised (abandoned) by the next one.
#include "platform/win32/PrivateFolder.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/Waitable.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tlx::win32 {
namespace {

class MutexObject;
// Mutexes each thread owns, marked abandoned when the thread ends without releasing them.
struct OwnedMutexes {
    std::vector<std::weak_ptr<MutexObject>> owned;
    ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

class MutexObject : public Waitable, public std::enable_shared_from_this<MutexObject> {
public:
    DWORD owner = 0;
    DWORD count = 0;
    bool abandoned = false;
    std::string name;
    int fd = -1; // named mutexes only
    bool fileLocked = false;

    ~MutexObject() override {
        if (fd >= 0)
            close(fd); // drops every lock this process held on the file
    }
    bool Signaled(DWORD threadId) override {
        if (owner == threadId)
            return true;
        if (owner != 0)
            return false;
        if (fd >= 0 && !fileLocked)
            fileLocked = LockByte(F_WRLCK, 1, false);
        return fd < 0 || fileLocked;
    }
    bool Acquire(DWORD threadId) override {
        if (count++ == 0) {
            owner = threadId;
            auto& owned = t_owned.owned;
            std::erase_if(owned, [&](const std::weak_ptr<MutexObject>& weak) {
                auto other = weak.lock();
                return !other || other->owner != threadId;
            });
            owned.push_back(weak_from_this());
            if (fd >= 0) {
                char marker = 0;
                if (pread(fd, &marker, 1, 2) == 1 && marker == '1')
                    abandoned = true;
                pwrite(fd, "1", 1, 2);
            }
        }
        bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
    void Unprobe() override {
        if (fd >= 0 && fileLocked && owner == 0) {
            LockByte(F_UNLCK, 1, false);
            fileLocked = false;
        }
    }
    bool NeedsPolling() const override { return fd >= 0; }

    // Called with WaitLock held when the owner lets go of its last count.
    void Free(bool markAbandoned) {
        owner = 0;
        count = 0;
        abandoned = markAbandoned;
        if (fd >= 0) {
            if (!markAbandoned)
                pwrite(fd, "0", 1, 2);
            LockByte(F_UNLCK, 1, false);
            fileLocked = false;
        }
    }

    bool LockByte(short type, off_t at, bool wait) const {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = at;
        lock.l_len = 1;
        while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
};

void FreeAbandoned(std::vector<std::weak_ptr<MutexObject>>& owned) {
    for (auto& weak : owned)
        if (auto mutex = weak.lock())
            if (mutex->owner == GetCurrentThreadId())
                mutex->Free(true);
    owned.clear();
}

OwnedMutexes::~OwnedMutexes() {
    std::lock_guard<std::mutex> lock(WaitLock());
    FreeAbandoned(owned);
    WakeWaiters();
}

std::map<std::string, std::weak_ptr<MutexObject>>& MutexNames() {
    static auto* names = new std::map<std::string, std::weak_ptr<MutexObject>>;
    return *names;
}

} // namespace

void AbandonOwnedMutexes() {
    FreeAbandoned(t_owned.owned);
}

namespace {

// A folder of the user's that only the user may use; empty when it is not one.
std::string OwnFolder(const std::string& folder) {
    return MakePrivateFolder(folder).empty() ? folder : std::string();
}

std::string Escaped(const std::string& name) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        if (isalnum(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The session a named object belongs to, as the platform's names belong to a log-on session: the
// display the program shows on (its screen number left out), else the desktop session; empty when
// there is neither.
std::string Session() {
    if (const char* x = getenv("DISPLAY"); x && *x) {
        std::string display = x;
        const size_t colon = display.rfind(':');
        const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
        return "display-" + Escaped(display.substr(0, dot));
    }
    if (const char* wayland = getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        return "wayland-" + Escaped(wayland);
    if (const char* session = getenv("XDG_SESSION_ID"); session && *session)
        return "session-" + Escaped(session);
    return {};
}

// The folder of the lock files of the user's session: in the user's runtime folder, else in one of
// the user's own under /tmp; refused when someone else owns either.
std::string RuntimeFolder() {
    const char* xdg = getenv("XDG_RUNTIME_DIR");
    std::string folder =
        OwnFolder(xdg && *xdg == '/' ? std::string(xdg) + "/talvix" : "/tmp/talvix-" + std::to_string(getuid()));
    const std::string session = Session();
    return folder.empty() || session.empty() ? folder : OwnFolder(folder + "/" + session);
}

std::string LockFileName(const std::string& name) {
    const std::string out = "mutex-" + Escaped(name);
    return out.size() > 200 ? out.substr(0, 200) + "-" + std::to_string(std::hash<std::string>()(name)) : out;
}

// Opens the lock file and joins the processes holding it; sets existed when one already did.
bool OpenNamed(MutexObject& mutex, bool& existed) {
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return Fail(ERROR_ACCESS_DENIED);
    mutex.fd = open((folder + "/" + LockFileName(mutex.name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mutex.fd < 0)
        return FailErrno();
    existed = !mutex.LockByte(F_WRLCK, 0, false);
    if (!existed)
        pwrite(mutex.fd, "0", 1, 2); // a fresh mutex: any marker left by a dead process is void
    // Converting our exclusive hold to a shared one is atomic; otherwise wait out a creator's moment.
    if (!mutex.LockByte(F_RDLCK, 0, true))
        return FailErrno();
    return true;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    std::unique_lock<std::mutex> lock(WaitLock());
    std::string name = lpName ? lpName : "";
    if (!name.empty()) {
        auto it = MutexNames().find(name);
        if (it != MutexNames().end()) {
            if (auto existing = it->second.lock()) {
                HANDLE handle = AddHandle(existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return handle;
            }
        }
    }
    auto mutex = std::make_shared<MutexObject>();
    mutex->name = name;
    bool existed = false;
    if (!name.empty() && !OpenNamed(*mutex, existed))
        return nullptr;
    if (bInitialOwner && !existed && mutex->Signaled(GetCurrentThreadId()))
        mutex->Acquire(GetCurrentThreadId());
    if (!name.empty())
        MutexNames()[name] = mutex;
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return AddHandle(mutex);
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto mutex = HandleAs<MutexObject>(hMutex);
    if (!mutex)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(WaitLock());
        if (mutex->owner != GetCurrentThreadId() || mutex->count == 0)
            return Fail(ERROR_NOT_OWNER);
        if (--mutex->count == 0)
            mutex->Free(false);
    }
    WakeWaiters();
    return TRUE;
}

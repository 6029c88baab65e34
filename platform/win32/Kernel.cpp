/*
 * Holds the process-wide table that turns numeric handles into shared objects, and converts
 * between POSIX and Windows conventions for errors, file times and text buffers. AddHandle stores
 * an object and gives out its number, FindHandle lends a shared reference, and RemoveHandle drops
 * the table's own; all three take the table's lock. Failures travel through the last error, which
 * Fail and FailErrno set while returning FALSE. The time and copy helpers keep no state.
 */
#include "platform/win32/Kernel.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tlx::win32 {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Grows with each handle and is never set back, so a closed handle's number does not soon name
    // a newer object. The first two handles are 0x1000 and 0x1004.
    uintptr_t next = 0x1000;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // never destroyed: handles may be closed during exit
    return *table;
}

} // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4; // handle values are multiples of four, as on the platform
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The returned reference keeps the object alive even if another thread removes the handle while
// the caller still works with it.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    // Must be declared before the guard: locals are destroyed in reverse order, so the lock is
    // released first and a destructor that uses the table cannot deadlock.
    std::shared_ptr<KernelObject> last; // destroyed outside the table lock
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    last = std::move(it->second);
    table.objects.erase(it);
    return true;
}

DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EIO:
        return ERROR_IO_DEVICE;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Call it directly after the failed call, since any library call in between may change errno.
BOOL FailErrno() {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

static constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;

// One second and 250 nanoseconds give 116444736000000000 + 10000000 + 2; the remainder below 100
// nanoseconds is dropped. Times before 1601 become 0.
ULONGLONG FileTimeTicksFromUnix(int64_t seconds, int64_t nanoseconds) {
    int64_t ticks = seconds * 10000000 + nanoseconds / 100 + static_cast<int64_t>(kUnixEpochTicks);
    return ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks);
}

FILETIME FileTimeFromTicks(ULONGLONG ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

ULONGLONG TicksFromFileTime(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// "abc" with size 4 is copied and returns 3; with size 3 nothing is copied and 4 is returned. A
// result below size therefore means success.
DWORD CopyOutNeeded(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool CopyOutTruncated(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return false;
    // One place is kept for the zero: "abcdef" with size 4 copies "abc" and returns false.
    size_t n = text.size() < size ? text.size() : size - 1;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}

} // namespace tlx::win32

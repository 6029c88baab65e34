// Internal to the kernel stand-in: the handle table, errno translation, time conversions and module files.
// The system's code never includes this header.
#pragma once

#include "platform/win32/WinError.h"

#include <memory>
#include <string>

namespace tlx::win32 {

// Every object a HANDLE names derives from this; CloseHandle drops the table's reference.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
// Removes the handle from the table; false when it names nothing.
bool RemoveHandle(HANDLE handle);

// Looks the handle up as the given kind; sets ERROR_INVALID_HANDLE and returns null otherwise.
template <class T> std::shared_ptr<T> HandleAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(FindHandle(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// The Windows error for a POSIX errno value. ENOENT maps to ERROR_FILE_NOT_FOUND; callers that
// know the parent folder is missing use ERROR_PATH_NOT_FOUND instead.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno and returns FALSE, for the common failure return.
BOOL FailErrno();
BOOL Fail(DWORD error);

// 100-nanosecond ticks since 1601-01-01 UTC.
ULONGLONG FileTimeTicksFromUnix(int64_t seconds, int64_t nanoseconds);
FILETIME FileTimeFromTicks(ULONGLONG ticks);
ULONGLONG TicksFromFileTime(const FILETIME& ft);

// Copies text into a caller's buffer by the common "returns length, or the size needed" rule:
// fits -> copies with the zero and returns the length without it; too small -> returns the size
// needed including the zero and leaves the buffer untouched.
DWORD CopyOutNeeded(const std::string& text, LPSTR buffer, DWORD size);
// Copies as much as fits (always zero-terminated when size > 0); true when all of it fitted.
bool CopyOutTruncated(const std::string& text, LPSTR buffer, DWORD size);

// The program's own file as a Linux path; empty when it cannot be read.
std::string ProgramLinuxPath();
// The file a dlopen handle came from; empty when unknown.
std::string LibraryLinuxPath(void* library);
// The dlopen handle behind a module handle; null when the handle names no library.
void* LibraryFromModule(HMODULE module);

} // namespace tlx::win32

#include <string_view>
#include <vector>

namespace tlx::win32 {

// UTF-8 text as code points with simple case folding (ASCII, Latin-1, Greek, Cyrillic), for the
// platform's case-insensitive name comparisons. Bytes that are not valid UTF-8 stand for themselves.
std::u32string FoldCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
// Whether a comes before b once both are folded (FoldCase(a) < FoldCase(b)), without folding copies.
bool LessNoCase(std::string_view a, std::string_view b);
// '*' matches any run, '?' one character; case-insensitive. No special rules for dots.
bool WildcardMatch(std::string_view pattern, std::string_view name);

} // namespace tlx::win32

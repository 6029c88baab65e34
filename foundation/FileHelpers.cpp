/*
 * Wraps the kernel's file calls for creating, writing, closing, probing and measuring files, and
 * finds a module's folder. FileExists and FileSize64 open the file themselves and close it again,
 * while FileCreateForWrite hands its handle to the caller, who passes it to FileWrite, FileTell64
 * and finally FileClose.
 */
#include "foundation/FileHelpers.h"

#include "platform/win32/FileApi.h"

#include <cstdio>
#include <cstring>

namespace {

// An existing file opened for reading, shared with every other opener.
HANDLE OpenForReading(LPCSTR path) {
    return CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

HANDLE FileCreateForWrite(LPCSTR path) {
    return CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL FileWrite(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    DWORD done = 0;
    BOOL ok = WriteFile(file, bytes, count, &done, nullptr);
    if (written)
        *written = ok ? done : 0;
    return ok;
}

BOOL FileClose(HANDLE file) {
    // CreateFile reports failure as INVALID_HANDLE_VALUE and other calls use null, so both are
    // turned away.
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return FALSE;
    return CloseHandle(file);
}

bool FileExists(LPCSTR path) {
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

LONGLONG FileSize64(LPCSTR path, ULONGLONG* size) {
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("Input file %s was not found.", path ? path : "");
        std::fflush(stdout);
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return -2;
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    ULONGLONG whole = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size)
        *size = whole;
    return static_cast<LONGLONG>(whole);
}

DWORD FileTellError = 0;

LONGLONG FileTell64(HANDLE file) {
    LONG high = 0;
    // 0xFFFFFFFF is also the low half of a valid position such as 4294967295, so only the last
    // error tells failure apart. It is cleared first so that an older error is not taken for this
    // call's.
    SetLastError(ERROR_SUCCESS);
    DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
        FileTellError = GetLastError();
        return 0;
    }
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low);
}

DWORD GetModuleDirectory(HMODULE module, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    char path[1024] = "";
    GetModuleFileName(module, path, sizeof(path));
    const char* slash = std::strrchr(path, '\\');
    const char* other = std::strrchr(path, '/');
    if (!slash || (other && other > slash))
        slash = other;
    size_t length = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    // A folder too long for the buffer is cut to leave room for the zero: "C:\apps" with size 4
    // becomes "C:\", and 3 is returned.
    if (length >= size)
        length = size - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
}

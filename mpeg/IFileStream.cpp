/*
 * Reads a file through one Win32 handle whose own file pointer is the position: read() advances
 * it, seek() sets it and tell() asks for it. INVALID_HANDLE_VALUE stands for closed.
 */
#include "mpeg/IFileStream.h"

#include "platform/win32/FileApi.h"

namespace mpdx {

IFileStream::IFileStream(const char* path) {
    if (path)
        handle =
            CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

IFileStream::~IFileStream() {
    close();
}

bool IFileStream::close() {
    if (!isOpen())
        return true;
    const bool closed = CloseHandle(handle) != FALSE;
    // Reset even after a failed close, so the destructor does not close the handle again.
    handle = INVALID_HANDLE_VALUE;
    return closed;
}

bool IFileStream::atEnd() {
    return !isOpen() || tell() >= size();
}

int IFileStream::read(void* buffer, int n) {
    if (!isOpen() || !buffer || n <= 0)
        return 0;
    DWORD got = 0;
    // A failed read gives 0, the same answer as the end of the file.
    if (!ReadFile(handle, buffer, static_cast<DWORD>(n), &got, nullptr))
        return 0;
    return static_cast<int>(got);
}

int IFileStream::seek(int64_t position) {
    if (!isOpen())
        return 1;
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ? 0 : 1;
}

int64_t IFileStream::tell() {
    if (!isOpen())
        return -1;
    LARGE_INTEGER zero, now;
    zero.QuadPart = 0;
    // A move by 0 from the current place changes nothing and reports the pointer.
    if (!SetFilePointerEx(handle, zero, &now, FILE_CURRENT))
        return -1;
    return now.QuadPart;
}

int64_t IFileStream::size() {
    if (!isOpen())
        return 0;
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(handle, &bytes))
        return -1;
    return bytes.QuadPart;
}

} // namespace mpdx

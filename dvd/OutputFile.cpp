/*
 * Wraps one Win32 file handle for writing. INVALID_HANDLE_VALUE marks the closed state and is also
 * what CreateFile returns on failure, so the calls that use the handle test isOpen() and need no
 * separate error flag.
 */
#include "dvd/OutputFile.h"

#include "platform/win32/FileApi.h"

OutputFile::~OutputFile() {
    close();
}

OutputFile& OutputFile::open(const char* name, bool create) {
    close();
    handle_ = CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         create ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return *this;
}

int32_t OutputFile::write(const void* bytes, int32_t count) {
    if (!isOpen() || count <= 0)
        return 0;
    DWORD written = 0;
    WriteFile(handle_, bytes, DWORD(count), &written, nullptr); // a failure shows in the count
    return int32_t(written);
}

int OutputFile::seek(int64_t offset) {
    if (!isOpen())
        return 1;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? 0 : 1;
}

int OutputFile::flush() {
    return isOpen() ? FlushFileBuffers(handle_) : 1;
}

bool OutputFile::atEnd() {
    return !isOpen() || position() >= size();
}

int64_t OutputFile::position() {
    if (!isOpen())
        return 0;
    LARGE_INTEGER zero, now;
    zero.QuadPart = 0;
    // Moving by zero bytes from the current position changes nothing and reports where the pointer
    // is.
    return SetFilePointerEx(handle_, zero, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

int64_t OutputFile::size() {
    if (!isOpen())
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_, &info))
        return -1;
    // The high half is widened before the shift; a high part of 1 and a low part of 0 give
    // 4294967296.
    return int64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
}

int OutputFile::close() {
    if (isOpen()) {
        CloseHandle(handle_);
        // Resetting the handle makes a second close, such as the destructor's, a no-op.
        handle_ = INVALID_HANDLE_VALUE;
    }
    return 1;
}

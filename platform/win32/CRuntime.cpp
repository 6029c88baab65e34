/*
 * Provides Microsoft-style low-level file calls on top of POSIX ones. Functions that take a path
 * first turn it into a host path through HostPath, and the rest work directly on the descriptor or
 * FILE they are given. Failures come back as -1, or as null from _fsopen, with errno left as the
 * failing step set it. Opening, reading and writing start again when a signal interrupts them.
 */
#include "platform/win32/CRuntime.h"

#include "platform/win32/DrivePaths.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A null, empty or untranslatable path is reported alike, as ENOENT.
bool HostPath(const char* path, std::string& out) {
    if (!path || !*path || !LinuxPathFromWindows(path, out)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

} // namespace

int _open(const char* path, int oflag, int pmode) {
    std::string host;
    if (!HostPath(path, host))
        return -1;
    int flags = O_CLOEXEC;
    switch (oflag & (_O_RDONLY | _O_WRONLY | _O_RDWR)) {
    case _O_WRONLY:
        flags |= O_WRONLY;
        break;
    case _O_RDWR:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (oflag & _O_APPEND)
        flags |= O_APPEND;
    if (oflag & _O_CREAT)
        flags |= O_CREAT;
    if (oflag & _O_TRUNC)
        flags |= O_TRUNC;
    if (oflag & _O_EXCL)
        flags |= O_EXCL;
    // Matters only when the file is created: 0444 without _S_IWRITE, 0666 with it, before the
    // process umask applies.
    mode_t mode = 0444;
    if (pmode & _S_IWRITE)
        mode |= 0222;
    int fd;
    do
        fd = ::open(host.c_str(), flags, mode & ~0111u);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Not retried on EINTR: Linux has already released the descriptor by then, and a second close
// could hit one another thread just opened.
int _close(int fd) {
    return ::close(fd) == 0 ? 0 : -1;
}

// May return fewer bytes than asked, and 0 at end of file.
int _read(int fd, void* buffer, unsigned int count) {
    ssize_t got;
    do
        got = ::read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int>(got);
}

int _write(int fd, const void* buffer, unsigned int count) {
    ssize_t put;
    do
        put = ::write(fd, buffer, count);
    while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<int>(put);
}

int64_t _lseeki64(int fd, int64_t offset, int origin) {
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), origin);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t _telli64(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

// Asks fstat rather than seeking to the end, so the file position stays put.
int64_t _filelengthi64(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// The sharing argument is ignored.
FILE* _fsopen(const char* path, const char* mode, int) {
    std::string host;
    if (!HostPath(path, host) || !mode)
        return nullptr;
    return std::fopen(host.c_str(), mode);
}

int _fseeki64(FILE* file, int64_t offset, int origin) {
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

int64_t _ftelli64(FILE* file) {
    const off_t at = ::ftello(file);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

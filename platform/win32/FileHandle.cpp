/*
 * Puts the platform's file handles on top of Linux descriptors: opening with share modes, reading,
 * writing, seeking, sizes, status and write-behind. CreateFile resolves the name, opens it, enters
 * the resulting object in a process-wide list and only then cuts the file and gives out a handle.
 * The other calls find the object again through its handle, some by way of helpers that also check
 * for write access or fetch the status. The list and its lock are the state shared between
 * threads; the object's destructor takes it off the list before closing the descriptor. Failures
 * travel as a return value plus the last error, translated from errno where the kernel refused.
 */
#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace tlx::win32 {
namespace {

// Open files of this process, for share-mode checks.
std::mutex g_openLock;
// Plain pointers that own nothing: RegisterUnlessConflict adds an object and its destructor
// removes it, both under g_openLock, so whoever holds the lock can follow every entry.
std::vector<FileObject*> g_open;

// Folds the access bits into the FILE_SHARE_* bits, so that an access and a share mode compare as
// plain masks. GENERIC_READ | GENERIC_WRITE gives 1 | 2 = 3; FILE_READ_ATTRIBUTES alone gives 0,
// which no share mode can refuse.
DWORD Rights(DWORD access) {
    DWORD rights = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))
        rights |= FILE_SHARE_READ;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        rights |= FILE_SHARE_WRITE;
    if (access & (DELETE | GENERIC_ALL))
        rights |= FILE_SHARE_DELETE;
    return rights;
}

// Whether an open with these rights and share mode conflicts with one of the open files; call
// with g_openLock held.
bool ConflictLocked(dev_t device, ino_t inode, DWORD access, DWORD share) {
    DWORD wanted = Rights(access);
    for (const FileObject* other : g_open) {
        // Device and inode identify the file, so two different names of it (hard links, or a link
        // and its target) still meet here.
        if (other->device != device || other->inode != inode)
            continue;
        DWORD held = Rights(other->access);
        // Both directions count: the newcomer's rights must be shared by the earlier open, and the
        // earlier open's rights by the newcomer. If a writer (held 2) shares reading (1), a reader
        // that shares only reading passes the first half (1 & ~1 = 0) but fails the second (2 & ~1
        // = 2).
        if ((wanted & ~other->share) || (held & ~share))
            return true;
    }
    return false;
}

// Checks the share modes and enters the file in one step, so that two opens racing for the same
// file cannot both pass the check.
bool RegisterUnlessConflict(FileObject* file) {
    std::lock_guard<std::mutex> guard(g_openLock);
    if (ConflictLocked(file->device, file->inode, file->access, file->share))
        return false;
    g_open.push_back(file);
    return true;
}

bool ReadAll(int fd, BYTE* data, size_t size, size_t& done, const OVERLAPPED* at) {
    // The two halves form one 64-bit offset: OffsetHigh 1 with Offset 0 is byte 4294967296.
    // Without an OVERLAPPED, -1 makes ReadFully read at the descriptor's own position and advance
    // it.
    const off_t offset = at ? static_cast<off_t>(static_cast<ULONGLONG>(at->OffsetHigh) << 32 | at->Offset) : -1;
    return ReadFully(fd, data, size, offset, done);
}

// The ranges in pieces of at most IOV_MAX, each piece resumed after a short write.
bool WriteRangesAll(int fd, const FILE_BYTE_RANGE* ranges, DWORD count, size_t& done, const OVERLAPPED* at) {
    // Counts what reached the file even when a later piece fails, since WriteFileRanges reports
    // the count in both cases.
    done = 0;
    iovec pieces[IOV_MAX];
    DWORD next = 0;  // the first range not yet in a piece
    size_t skip = 0; // bytes of ranges[next] already written
    while (next < count) {
        int n = 0;
        for (DWORD i = next; i < count && n < IOV_MAX; ++i, ++n) {
            // Only the first range of a piece can have been written in part before; the others
            // start at their first byte.
            const size_t from = i == next ? skip : 0;
            pieces[n] = {const_cast<BYTE*>(static_cast<const BYTE*>(ranges[i].Buffer)) + from, ranges[i].Length - from};
        }
        // A positioned write leaves the descriptor's position alone, so each further piece has to
        // add what is already done to the offset; writev advances the position by itself.
        ssize_t moved =
            at ? pwritev(fd, pieces, n,
                         static_cast<off_t>((static_cast<ULONGLONG>(at->OffsetHigh) << 32 | at->Offset) + done))
               : writev(fd, pieces, n);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return false;
        done += static_cast<size_t>(moved);
        // Past the ranges the write took whole, then into the one it took in part.
        for (size_t left = static_cast<size_t>(moved); next < count;) {
            // With ranges of 10, 0 and 20 bytes and 14 bytes taken: the first leaves 14 - 10 = 4,
            // the empty one is passed because 4 < 0 is false, and in the third 4 < 20 sets skip to
            // 4. The next piece then starts at its fifth byte.
            const size_t rest = ranges[next].Length - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            skip = 0;
            ++next;
        }
        // A request made of empty ranges also moves 0 bytes, but the loop above has then passed
        // them all and next equals count, so it succeeds.
        if (moved == 0 && next < count) { // nothing taken: the file cannot grow (a full device)
            errno = ENOSPC;
            return false;
        }
    }
    return true;
}

std::shared_ptr<FileObject> OpenFile(HANDLE handle) {
    return HandleAs<FileObject>(handle);
}

// The file behind a handle opened for writing; null with the last error set otherwise.
std::shared_ptr<FileObject> WritableFile(HANDLE handle) {
    auto file = HandleAs<FileObject>(handle);
    // Judged by the access asked for at the open, not by the descriptor's flags. FILE_APPEND_DATA
    // alone counts as writing.
    if (file && !(Rights(file->access) & FILE_SHARE_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// The file behind a handle and its status; null with the last error set otherwise.
std::shared_ptr<FileObject> StatFile(HANDLE handle, struct stat& st) {
    auto file = HandleAs<FileObject>(handle);
    if (file && fstat(file->fd, &st) != 0) {
        FailErrno();
        return nullptr;
    }
    return file;
}

// Moves the handle's position; ERROR_NEGATIVE_SEEK leaves it where it was.
bool Seek(FileObject& file, LONGLONG distance, DWORD method, LONGLONG& position) {
    // Works out the absolute target itself instead of leaving the sum to lseek, so that a target
    // before the start is reported as ERROR_NEGATIVE_SEEK before the position has moved.
    LONGLONG base = 0;
    if (method == FILE_CURRENT) {
        // Moving by 0 only asks for the position; on a pipe it fails, and the negative base is
        // turned into the error below.
        base = lseek(file.fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = fstat(file.fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (base < 0)
        return FailErrno();
    // The first test must come before the addition, which would otherwise overflow: a base of
    // LLONG_MAX - 5 and a distance of 10 stop there. A negative distance cannot overflow, as base
    // is at least 0 here.
    if ((distance > 0 && base > LLONG_MAX - distance) || base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    position = lseek(file.fd, base + distance, SEEK_SET);
    if (position < 0)
        return FailErrno();
    return true;
}

} // namespace

// The inner block ends the lock before unlink and close, so slow file system work does not hold up
// other opens. An object that was refused by the share check is not on the list, and the search
// then simply finds nothing.
FileObject::~FileObject() {
    {
        std::lock_guard<std::mutex> guard(g_openLock);
        for (size_t i = 0; i < g_open.size(); ++i)
            if (g_open[i] == this) {
                g_open.erase(g_open.begin() + static_cast<long>(i));
                break;
            }
    }
    if (deleteOnClose)
        unlink(path.c_str());
    if (fd >= 0)
        close(fd);
}

// Repeats short reads until size bytes have arrived or the input ends. The end is no failure: the
// result is true with done below size. On a pipe this waits until the buffer is full or the
// writers have closed. An offset of 0 or more reads there without moving the position; a negative
// one reads at the position. After an error, done still counts the bytes that came before it.
bool ReadFully(int fd, void* data, size_t size, off_t offset, size_t& done) {
    auto* bytes = static_cast<BYTE*>(data);
    done = 0;
    while (done < size) {
        const ssize_t n = offset >= 0 ? pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done))
                                      : read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The lock is released on return, so the answer can be out of date at once. It serves to refuse
// early; RegisterUnlessConflict makes the binding check.
bool ShareConflict(dev_t device, ino_t inode, DWORD access, DWORD share) {
    std::lock_guard<std::mutex> guard(g_openLock);
    return ConflictLocked(device, inode, access, share);
}

// Looks only at the last component: "/a*b/c" has no wildcard, "/a/c?" has one. A path without a
// slash is searched from its start.
bool HasWildcard(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return path.find_first_of("*?", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

// Tells whether a handle of this process forbids deleting the file. A file whose status cannot be
// read gives false, and a link is followed to the file it names.
bool OpenWithoutShareDelete(const std::string& linuxPath) {
    struct stat st;
    if (stat(linuxPath.c_str(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> guard(g_openLock);
    for (const FileObject* other : g_open)
        if (other->device == st.st_dev && other->inode == st.st_ino && !(other->share & FILE_SHARE_DELETE))
            return true;
    return false;
}

FileStatus StatusFrom(const struct stat& st, const std::string& name) {
    FileStatus status{};
    if (S_ISDIR(st.st_mode))
        status.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        status.attributes |= FILE_ATTRIBUTE_READONLY;
    // The length test keeps "." from counting as hidden, and ".." is excluded by name; ".x" is
    // hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        status.attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands only by itself, so it is given when no other attribute was set.
    if (status.attributes == 0)
        status.attributes = FILE_ATTRIBUTE_NORMAL;
    status.creation = FileTimeFromTicks(FileTimeTicksFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
    status.access = FileTimeFromTicks(FileTimeTicksFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec));
    status.write = FileTimeFromTicks(FileTimeTicksFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    // Linux reports a size for a folder's own entry table, which is not a file length, so folders
    // get 0.
    status.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    return status;
}

} // namespace tlx::win32

using namespace tlx::win32;

// The checks by name come first, so that most refusals happen before anything is created. Once the
// file is open, its status is read again from the descriptor, because the name may have come to
// mean another file in between. The security attributes and the template handle are ignored.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    ResolvedPath resolved;
    if (!ResolvePath(lpFileName, resolved))
        return INVALID_HANDLE_VALUE;
    if (HasWildcard(resolved.native)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    DWORD rights = Rights(dwDesiredAccess);
    // Keeps the descriptor from being inherited by programs this process starts.
    int flags = O_CLOEXEC;
    if ((rights & FILE_SHARE_READ) && (rights & FILE_SHARE_WRITE))
        flags |= O_RDWR;
    else if (rights & FILE_SHARE_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Append access without any other write right makes the kernel put each write at the end.
    // Together with GENERIC_WRITE the flag is left out and writes go to the position.
    if (dwDesiredAccess & FILE_APPEND_DATA && !(dwDesiredAccess & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
        flags |= O_APPEND;

    struct stat st;
    // stat follows links, so a link to nothing counts as missing here; CREATE_NEW still refuses
    // it, because O_EXCL fails on any existing name.
    bool existed = stat(resolved.native.c_str(), &st) == 0;
    bool isDirectory = existed && S_ISDIR(st.st_mode);
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        if (existed) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL | O_NOFOLLOW; // a name taken by a link is taken
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!(rights & FILE_SHARE_WRITE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Reached with a missing file only for OPEN_EXISTING and TRUNCATE_EXISTING, the two
    // dispositions that do not add O_CREAT.
    if (!existed && !(flags & O_CREAT)) {
        SetLastError(MissingError(resolved.native));
        return INVALID_HANDLE_VALUE;
    }
    if (isDirectory && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A missing name with a separator at its end, such as "new\", is spelled as a folder, so it is
    // refused before open could create a file.
    if (!existed && resolved.trailingSeparator) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    if (existed && ShareConflict(st.st_dev, st.st_ino, dwDesiredAccess, dwShareMode)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Replaces the flags gathered so far: Linux opens folders for reading only, and O_DIRECTORY
    // makes the open fail if the name is no longer a folder. The access asked for is still
    // recorded below and counts in share checks.
    if (isDirectory)
        flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    else if (dwDesiredAccess == 0 && existed)
        flags = O_PATH | O_CLOEXEC; // attributes only: a pipe, whose open waits for a writer, is not opened
    // Matters only when the file is created, and the process's umask is taken off it. A new file
    // with 0444 can still be written through this descriptor, since the mode applies to later
    // opens.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = open(resolved.native.c_str(), flags, mode);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? MissingError(resolved.native) : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>(); // from here on it closes the descriptor
    file->fd = fd;
    file->path = resolved.native;
    file->access = dwDesiredAccess;
    file->share = dwShareMode;
    file->isDirectory = isDirectory;
    bool regular = false;
    if (fstat(fd, &st) == 0) {
        file->device = st.st_dev;
        file->inode = st.st_ino;
        regular = S_ISREG(st.st_mode);
    }
    // The check above answers early; this one decides, against opens made meanwhile.
    if (!RegisterUnlessConflict(file.get())) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncate only after the share check passed and the open succeeded, and only a regular file that
    // has bytes: a device (/dev/null, /dev/full) has no length to cut and opens for writing as it is,
    // and cutting an empty file would only have the file system write the whole new file out again
    // at its close (it guards a file cut to nothing that way).
    if (existed && regular && st.st_size > 0 &&
        (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) &&
        ftruncate(fd, 0) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Taken over only after the last early return, so an open that fails above does not ask for
    // the file to be deleted.
    file->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    HANDLE handle = AddHandle(std::move(file));
    bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    // Zeroed before any check, so a refused call reports 0 bytes; after a failed transfer the
    // count holds what arrived before the error.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = OpenFile(hFile);
    if (!file)
        return FALSE;
    if (!(Rights(file->access) & FILE_SHARE_READ) || file->isDirectory)
        return Fail(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToRead)
        return Fail(ERROR_INVALID_PARAMETER);
    size_t done = 0;
    bool ok = ReadAll(file->fd, static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, done, lpOverlapped);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(done);
    if (!ok)
        return FailErrno();
    // For a file of 100 bytes, 20 bytes asked at offset 90 succeed with 10, while offset 100
    // fails. Without lpOverlapped, the end is reported as success with 0 bytes.
    if (lpOverlapped && done == 0 && nNumberOfBytesToRead)
        return Fail(ERROR_HANDLE_EOF); // a positioned read wholly past the end
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    const FILE_BYTE_RANGE whole{lpBuffer, nNumberOfBytesToWrite};
    return WriteFileRanges(hFile, &whole, 1, lpNumberOfBytesWritten, lpOverlapped);
}

BOOL WriteFileRanges(HANDLE hFile, const FILE_BYTE_RANGE* lpRanges, DWORD nRangeCount, LPDWORD lpNumberOfBytesWritten,
                     LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = WritableFile(hFile);
    if (!file)
        return FALSE;
    if (!lpRanges && nRangeCount)
        return Fail(ERROR_INVALID_PARAMETER);
    // Every range is checked before the first byte goes out, so a bad one late in the list leaves
    // the file untouched.
    for (DWORD i = 0; i < nRangeCount; ++i)
        if (!lpRanges[i].Buffer && lpRanges[i].Length)
            return Fail(ERROR_INVALID_PARAMETER);
    size_t done = 0;
    bool ok = WriteRangesAll(file->fd, lpRanges, nRangeCount, done, lpOverlapped);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = static_cast<DWORD>(done);
    return ok ? TRUE : FailErrno();
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto file = OpenFile(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high part, the halves join into one signed 64-bit distance: high -1 and low -10
    // (0xFFFFFFF6) give -10. The casts to DWORD keep the low half's sign from spreading over the
    // high half. Without a high part, lDistanceToMove is itself the signed distance.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : lDistanceToMove;
    LONGLONG before = lseek(file->fd, 0, SEEK_CUR);
    LONGLONG position = 0;
    if (!Seek(*file, distance, dwMoveMethod, position))
        return INVALID_SET_FILE_POINTER;
    // The highest position that can be returned is 0xFFFFFFFE, since 0xFFFFFFFF is
    // INVALID_SET_FILE_POINTER. The seek has already happened, hence the move back to the position
    // saved before it.
    if (!lpDistanceToMoveHigh && position > 0xFFFFFFFELL) {
        // The position does not fit the 32-bit answer: refuse and stay where we were.
        lseek(file->fd, before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    SetLastError(ERROR_SUCCESS); // a low part of 0xFFFFFFFF is then told apart from failure
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
    auto file = OpenFile(hFile);
    if (!file)
        return FALSE;
    LONGLONG position = 0;
    if (!Seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, position))
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    struct stat st;
    auto file = StatFile(hFile, st);
    if (!file)
        return FALSE;
    if (!lpFileSize)
        return Fail(ERROR_INVALID_PARAMETER);
    lpFileSize->QuadPart = file->isDirectory ? 0 : st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    // A size of 5 GiB (0x140000000) gives high 1 and low 0x40000000; without lpFileSizeHigh the
    // caller gets the low part alone.
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    // A low part of 0xFFFFFFFF equals INVALID_FILE_SIZE, and the cleared last error is what tells
    // the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart);
}

DWORD GetFileType(HANDLE hFile) {
    struct stat st;
    if (!StatFile(hFile, st))
        return FILE_TYPE_UNKNOWN;
    SetLastError(ERROR_SUCCESS);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto file = WritableFile(hFile);
    if (!file)
        return FALSE;
    return fsync(file->fd) == 0 ? TRUE : FailErrno();
}

// Runs the steps in the order start, wait, drop, whatever the combination, because the page cache
// does not drop pages that are still dirty. With no flag set it does nothing and succeeds.
BOOL WriteBehindFile(HANDLE hFile, ULONGLONG offset, ULONGLONG length, DWORD what) {
    auto file = WritableFile(hFile);
    if (!file)
        return FALSE;
    if (what & ~DWORD(FILE_WRITE_BEHIND_START | FILE_WRITE_BEHIND_WAIT | FILE_WRITE_BEHIND_DROP))
        return Fail(ERROR_INVALID_PARAMETER);
    const off64_t from = static_cast<off64_t>(offset), n = static_cast<off64_t>(length);
    unsigned syncFlags = 0;
    if (what & FILE_WRITE_BEHIND_START)
        syncFlags |= SYNC_FILE_RANGE_WRITE;
    // Waits for writes already under way, starts the remaining dirty pages and waits for those
    // too, so WAIT also works without START. Unlike FlushFileBuffers, this does not write out the
    // file's metadata.
    if (what & FILE_WRITE_BEHIND_WAIT)
        syncFlags |= SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (syncFlags && sync_file_range(file->fd, from, n, syncFlags) != 0)
        return FailErrno();
    if (what & FILE_WRITE_BEHIND_DROP)
        if (const int advised = posix_fadvise(file->fd, from, n, POSIX_FADV_DONTNEED); advised != 0)
            return Fail(ErrorFromErrno(advised));
    return TRUE;
}

namespace {

// The text of a small file of /proc, empty when it cannot be read.
std::string ProcText(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "re")) {
        char chunk[4096];
        // Read until nothing more comes, because files in /proc report a size of 0.
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

long long ProcNumber(const char* path) {
    // -1 stands for a file that is unreadable or does not begin with a number, and WriteBackDue
    // takes it as unknown.
    long long value = -1;
    return std::sscanf(ProcText(path).c_str(), "%lld", &value) == 1 ? value : -1;
}

} // namespace

namespace tlx::win32 {

// Works only on its arguments. With MemFree 1000000, Active(file) and Inactive(file) 500000 each
// and a ratio of 10, the threshold is 200000 kB; Dirty 150000 plus Writeback 60000 reach it, so
// the result is true.
bool WriteBackDue(const std::string& meminfo, long long backgroundBytes, long long backgroundRatio) {
    // In kB: what the cache may take (free and file pages, as the kernel counts them) and what waits.
    long long free = -1, activeFile = -1, inactiveFile = -1, dirty = -1, writeback = -1;
    const struct {
        const char* name;
        long long* kb;
    } fields[] = {{"MemFree", &free},
                  {"Active(file)", &activeFile},
                  {"Inactive(file)", &inactiveFile},
                  {"Dirty", &dirty},
                  {"Writeback", &writeback}};
    for (size_t at = 0; at < meminfo.size();) {
        // The last line may lack its newline: find then gives npos, and min cuts that to the end
        // of the text.
        const size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string line = meminfo.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        // The whole name before the colon has to match, so "WritebackTmp" is not taken for
        // "Writeback", nor "Active" for "Active(file)".
        for (const auto& field : fields)
            if (colon != std::string::npos && line.compare(0, colon, field.name) == 0)
                std::sscanf(line.c_str() + colon + 1, "%lld", field.kb);
    }
    // A field still at -1 was not found, and an incomplete picture counts as due.
    if (free < 0 || activeFile < 0 || inactiveFile < 0 || dirty < 0 || writeback < 0)
        return true;
    // A byte limit above 0 takes precedence. The kernel shows 0 there while the ratio is in force,
    // so 0 and the unknown -1 both pass on to the ratio.
    long long thresholdKb;
    if (backgroundBytes > 0)
        thresholdKb = backgroundBytes / 1024;
    else if (backgroundRatio >= 0)
        thresholdKb = (free + activeFile + inactiveFile) * backgroundRatio / 100;
    else
        return true;
    return dirty + writeback >= thresholdKb;
}

} // namespace tlx::win32

BOOL IsSystemWriteBackDue() {
    // Nothing is kept between calls: each one reads the three files afresh.
    return WriteBackDue(ProcText("/proc/meminfo"), ProcNumber("/proc/sys/vm/dirty_background_bytes"),
                        ProcNumber("/proc/sys/vm/dirty_background_ratio"));
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto file = WritableFile(hFile);
    if (!file)
        return FALSE;
    // The position itself stays where it is. Beyond the present end the file grows, and the added
    // bytes read as zero.
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0)
        return FailErrno();
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    intptr_t value = reinterpret_cast<intptr_t>(hObject);
    if (value == -1 || value == -2)
        return TRUE; // the pseudo handles of the current process and thread
    // The descriptor closes when the last shared_ptr to the object is gone, so a call still using
    // the file in another thread finishes on it first.
    if (!RemoveHandle(hObject))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
    struct stat st;
    auto file = StatFile(hFile, st);
    if (!file)
        return FALSE;
    if (!info)
        return Fail(ERROR_INVALID_PARAMETER);
    // The name is the one recorded at the open and serves only for the HIDDEN attribute;
    // everything else comes from the descriptor.
    size_t slash = file->path.find_last_of('/');
    FileStatus status = StatusFrom(st, file->path.substr(slash == std::string::npos ? 0 : slash + 1));
    info->dwFileAttributes = status.attributes;
    info->ftCreationTime = status.creation;
    info->ftLastAccessTime = status.access;
    info->ftLastWriteTime = status.write;
    // Folds the 64-bit device number into 32 bits by XOR of its halves, so the upper half still
    // has an influence.
    info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev ^ (st.st_dev >> 32));
    info->nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(status.size);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_ino) >> 32);
    info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    BY_HANDLE_FILE_INFORMATION info;
    // Takes the times from the same status as GetFileInformationByHandle, so both calls agree.
    // Read access is not needed, and a null pointer skips that time.
    if (!GetFileInformationByHandle(hFile, &info))
        return FALSE;
    if (lpCreationTime)
        *lpCreationTime = info.ftCreationTime;
    if (lpLastAccessTime)
        *lpLastAccessTime = info.ftLastAccessTime;
    if (lpLastWriteTime)
        *lpLastWriteTime = info.ftLastWriteTime;
    return TRUE;
}

// Names in the file system: attributes, folders, delete, move, copy, free space, volumes,
// temporary files and the current folder.
#include "platform/win32/FileApi.h"
#include "platform/win32/DetachedRelease.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/PrivateFolder.h"
#include "platform/win32/VolumePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

// Refuses a null path with ERROR_INVALID_PARAMETER before ResolvePath sees it. Callers return
// FALSE straight after a failure, so the last error set on the way here is the one the program
// reads.
bool Resolve(LPCSTR path, ResolvedPath& out) {
    if (!path)
        return Fail(ERROR_INVALID_PARAMETER);
    return ResolvePath(path, out);
}

// Reads errno, so it must follow the failed call with nothing between that could change it. ENOENT
// alone does not say what is missing, so the path goes to MissingError to choose the code; other
// errors take the general mapping.
BOOL FailMissingOr(const std::string& linuxPath) {
    return errno == ENOENT ? Fail(MissingError(linuxPath)) : FailErrno();
}

// "/a/b.txt" gives "b.txt"; a path without a slash comes back whole, and "/" gives an empty name.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can be opened as a
// folder in each case.
std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Renames without replacing an existing target (EEXIST), on file systems that cannot do that
// atomically too.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These three codes mean that the kernel or the file system does not know the flag. Anything
    // else, EEXIST included, is a real answer and goes to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat st;
    // lstat rather than stat, so a symbolic link whose target is gone still counts as an existing
    // name. errno is set by hand to give callers the same EEXIST that renameat2 would have given.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Copies one regular file through a temporary name beside the target, then renames it into place.
bool CopyRegular(const std::string& from, const std::string& to, bool failIfExists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailMissingOr(from);
    struct stat st;
    // Opening a folder read-only succeeds on Linux, so folders have to be turned away here, before
    // a temporary file is made.
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    std::string temp;
    // The temporary file lies in the target's folder because rename works only within one file
    // system. Until that rename the target keeps its old content, and a failed copy leaves no
    // partial file under its name.
    int out = OpenTemporaryBeside(to, temp);
    if (out < 0) {
        // The error is worked out before close(in), which may overwrite errno. The source is
        // already open, so ENOENT here concerns the target's folder.
        DWORD error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        close(in);
        return Fail(error);
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take less than it was given: of 65536 bytes it may accept 40000, and the next
        // turn then sends the remaining 25536 from offset 40000. An interrupted write leaves done
        // unchanged and is tried again.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR)
                ok = false;
            else if (w > 0)
                done += w;
        }
        if (!ok)
            break;
    }
    // Keeps the error of the failed read or write, since the close calls below may change errno
    // before it is reported.
    int savedErrno = errno;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Mode and times are set after the last write, because a write would move the modification
    // time again. The mask drops the file type and keeps the permission bits: 0100644 becomes
    // 0644.
    if (ok) {
        fchmod(out, st.st_mode & 07777);
        futimens(out, times);
    }
    close(in);
    // Some file systems report a delayed write error only at close, so a failure here also fails
    // the copy. An earlier error is kept in preference to this one.
    if (close(out) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok) {
        // Publish: without replacing when asked not to, atomically otherwise.
        if (failIfExists ? RenameNoReplace(temp, to) : rename(temp.c_str(), to.c_str()) == 0)
            return true;
        savedErrno = errno;
        // The target exists although replacing was not allowed. The temporary file is removed, and
        // the code returned is the one that CopyFile also gives for an existing target.
        if (savedErrno == EEXIST) {
            unlink(temp.c_str());
            return Fail(ERROR_FILE_EXISTS);
        }
    }
    unlink(temp.c_str());
    return Fail(ErrorFromErrno(savedErrno));
}

// Tries a rename first and falls back to copy and delete when the two names lie on different file
// systems. Both paths must already be resolved Linux paths; symbolic links are examined
// themselves, not followed, by the lstat calls.
BOOL MoveResolved(const std::string& from, const std::string& to, DWORD flags) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return FailMissingOr(from);
    if (OpenWithoutShareDelete(from))
        return Fail(ERROR_SHARING_VIOLATION);
    struct stat target;
    bool targetExists = lstat(to.c_str(), &target) == 0;
    // Two names can lead to one file, for example "a.txt" and "A.txt" in a folder that ignores
    // case. Such a target is not an obstacle, so neither the replace flag nor the folder check
    // applies to it.
    bool sameFile = targetExists && target.st_dev == st.st_dev && target.st_ino == st.st_ino;
    if (targetExists && !sameFile) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(target.st_mode) || S_ISDIR(st.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
    }
    // The same file needs the plain rename too: a rename that refuses existing targets would fail
    // with EEXIST on the file itself.
    bool replace = (flags & MOVEFILE_REPLACE_EXISTING) || sameFile;
    if (replace ? rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to))
        return TRUE;
    // Reached when the target appeared after the lstat above, or when the system reports a folder
    // in the way like this.
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV)
        return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
    // EXDEV means that the move needs a copy, which the caller must have allowed. CopyRegular
    // handles regular content only, so a folder is not moved across file systems.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode))
        return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyRegular(from, to, !(flags & MOVEFILE_REPLACE_EXISTING)))
        return FALSE;
    // The source goes only after CopyRegular has put the finished copy under the target name, so a
    // failed copy leaves the source in place.
    unlink(from.c_str());
    return TRUE;
}

std::string TempFolder() {
    const char* tmp = getenv("TMPDIR");
    // An unset, empty or relative TMPDIR is ignored; a relative one would change its meaning with
    // the current folder.
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

// Leaves the last error as GetFileAttributesEx set it, so a caller can tell a missing file from
// other failures.
DWORD GetFileAttributes(LPCSTR lpFileName) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesEx(lpFileName, GetFileExInfoStandard, &data))
        return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

BOOL GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    ResolvedPath path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    struct stat st;
    if (StatResolved(path, st) != 0)
        return FailMissingOr(path.native);
    // A name written with a separator at its end, such as "a.txt\", can only mean a folder.
    if (path.trailingSeparator && !S_ISDIR(st.st_mode))
        return Fail(ERROR_INVALID_NAME);
    FileStatus status = StatusFrom(st, BaseName(path.native));
    auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(lpFileInformation);
    data->dwFileAttributes = status.attributes;
    data->ftCreationTime = status.creation;
    data->ftLastAccessTime = status.access;
    data->ftLastWriteTime = status.write;
    // The 64-bit size is split into two halves: 5 GiB is 0x140000000, giving 1 in the high part
    // and 0x40000000 in the low part.
    data->nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(status.size);
    return TRUE;
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    ResolvedPath path;
    if (!Resolve(lpPathName, path))
        return FALSE;
    if (path.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (HasWildcard(path.native))
        return Fail(ERROR_INVALID_NAME);
    // The process's umask takes bits away from 0777. ENOENT from mkdir concerns the folders above
    // the new one, hence path not found below.
    if (mkdir(path.native.c_str(), 0777) == 0)
        return TRUE;
    return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
}

BOOL RemoveDirectory(LPCSTR lpPathName) {
    ResolvedPath path;
    if (!Resolve(lpPathName, path))
        return FALSE;
    if (path.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (rmdir(path.native.c_str()) == 0)
        return TRUE;
    if (errno == ENOTDIR)
        return Fail(ERROR_DIRECTORY);
    // POSIX lets rmdir report a folder with content as EEXIST or as ENOTEMPTY. The first is
    // translated here, because elsewhere it means that a name is taken; the second goes through
    // the general mapping.
    if (errno == EEXIST)
        return Fail(ERROR_DIR_NOT_EMPTY);
    return FailMissingOr(path.native);
}

BOOL DeleteFile(LPCSTR lpFileName) {
    ResolvedPath path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    struct stat st;
    // lstat makes a symbolic link count as itself, as unlink does: the link is removed and its
    // target stays, even when that target is a folder.
    if (lstat(path.native.c_str(), &st) != 0)
        return FailMissingOr(path.native);
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (OpenWithoutShareDelete(path.native))
        return Fail(ERROR_SHARING_VIOLATION);
    return unlink(path.native.c_str()) == 0 ? TRUE : FailErrno();
}

namespace {
// Below this many allocated bytes a file is freed, or its pages dropped, faster than a process is
// made.
constexpr off_t kDetachedFrom = off_t(8) << 20;
} // namespace

// Removes the name at once and leaves the freeing of the blocks to ReleaseDetached. While a
// descriptor refers to the file, unlink frees nothing, so the caller does not wait for a large
// file to be released. Files that gain nothing from this go to DeleteFile.
BOOL DeleteFileDetached(LPCSTR lpFileName) {
    ResolvedPath path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    struct stat st;
    // With a second hard link, unlink would not free the data anyway. st_blocks counts units of
    // 512 bytes actually allocated, so a sparse file is judged by what it occupies: 16384 blocks
    // make exactly 8 MiB and are detached, 16383 go to DeleteFile.
    if (lstat(path.native.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        off_t(st.st_blocks) * 512 < kDetachedFrom)
        return DeleteFile(lpFileName);
    if (OpenWithoutShareDelete(path.native))
        return Fail(ERROR_SHARING_VIOLATION);
    // A reference without access rights, to this very file: it keeps the file after its name goes.
    const int held = open(path.native.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat heldStatus;
    // The name may have been given to another file between lstat and open. Comparing device and
    // inode makes sure that the descriptor holds the file examined above; otherwise DeleteFile
    // starts afresh.
    if (held < 0 || fstat(held, &heldStatus) != 0 || heldStatus.st_ino != st.st_ino || heldStatus.st_dev != st.st_dev) {
        if (held >= 0)
            close(held);
        return DeleteFile(lpFileName);
    }
    if (unlink(path.native.c_str()) != 0) {
        const int error = errno;
        close(held);
        errno = error;
        return FailErrno();
    }
    // The descriptor is handed over here and must not be closed or used in this function
    // afterwards.
    ReleaseDetached(held);
    return TRUE;
}

BOOL DropFileCacheDetached(LPCSTR lpFileName) {
    ResolvedPath path;
    if (!Resolve(lpFileName, path))
        return FALSE;
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, and O_NOFOLLOW
    // makes a symbolic link fail. The type is checked afterwards on the descriptor, so it belongs
    // to the file really opened.
    const int file = open(path.native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return FailErrno();
    struct stat st;
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || off_t(st.st_blocks) * 512 < kDetachedFrom) {
        close(file);
        return TRUE; // nothing worth a process
    }
    ReleaseDetached(file, Detached::DropCache);
    return TRUE;
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return Fail(ERROR_NOT_SUPPORTED);
    ResolvedPath from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to))
        return FALSE;
    if (!MoveResolved(from.native, to.native, dwFlags))
        return FALSE;
    // A rename is an entry in the folder, so the target's folder is synced to bring it to the
    // disk. The move has already happened by then, so a folder that cannot be opened does not turn
    // it into a failure.
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        int dir = open(Parent(to.native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return TRUE;
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail, while a target on
    // another file system is reached by copying.
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    ResolvedPath from, to;
    if (!Resolve(lpExistingFileName, from) || !Resolve(lpNewFileName, to))
        return FALSE;
    struct stat a, b;
    // These checks need both files. If the source is missing, CopyRegular reports it when opening;
    // if the target is missing, there is nothing to clash with.
    if (stat(from.native.c_str(), &a) == 0 && stat(to.native.c_str(), &b) == 0) {
        if (bFailIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            return Fail(ERROR_SHARING_VIOLATION); // copying a file onto itself
        // The copy replaces the target by rename, which Linux allows even while the file is open.
        // The share modes of open handles therefore have to be checked explicitly, as for a writer
        // that itself shares everything.
        if (ShareConflict(b.st_dev, b.st_ino, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    // The flag is passed on because the target may appear after the check above; the final rename
    // then refuses it.
    return CopyRegular(from.native, to.native, bFailIfExists) ? TRUE : FALSE;
}

BOOL GetDiskFreeSpaceEx(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                        PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    ResolvedPath path;
    if (!Resolve(lpDirectoryName ? lpDirectoryName : ".", path))
        return FALSE;
    struct statvfs vfs;
    if (statvfs(path.native.c_str(), &vfs) != 0)
        return FailMissingOr(path.native);
    // statvfs counts blocks in units of f_frsize; f_bsize stands in where that is zero. With a
    // unit of 4096, 1000 blocks give 4096000 bytes. f_bavail leaves out blocks reserved for
    // privileged users, which f_bfree includes.
    ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = unit * vfs.f_bavail;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = unit * vfs.f_blocks;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = unit * vfs.f_bfree;
    return TRUE;
}

BOOL GetVolumePathName(LPCSTR lpszFileName, LPSTR lpszVolumePathName, DWORD cchBufferLength) {
    ResolvedPath path;
    if (!lpszVolumePathName || !Resolve(lpszFileName, path))
        return lpszVolumePathName ? FALSE : Fail(ERROR_INVALID_PARAMETER);
    // The nearest folder that exists holds what is not made yet; from there up to the last folder
    // on the same file system, the mount point.
    std::string at = path.native;
    struct stat st;
    // Leaves st describing the folder in at, whose device the climb below compares against.
    while (stat(at.c_str(), &st) != 0 && at != "/")
        at = Parent(at);
    struct stat up;
    // With /mnt/data mounted and /mnt/data/a/new.txt not made yet, the first loop stops at
    // /mnt/data/a. This one moves up to /mnt/data and ends there, because /mnt has another device
    // number.
    for (std::string parent = Parent(at); at != "/" && stat(parent.c_str(), &up) == 0 && up.st_dev == st.st_dev;
         parent = Parent(at))
        at = parent;
    std::string windows = WindowsPathFromLinux(at);
    if (windows.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    if (windows.back() != '\\')
        windows += '\\';
    // The terminator counts too: "D:\" needs a buffer of 4. Nothing is written when the buffer is
    // too small.
    if (windows.size() + 1 > cchBufferLength)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(lpszVolumePathName, windows.c_str(), windows.size() + 1);
    return TRUE;
}

namespace {

std::string FileSystemName(long type) {
    // Where long has 32 bits, a magic number with its top bit set, such as BTRFS_SUPER_MAGIC,
    // arrives negative; the cast lets it match its case.
    switch (static_cast<unsigned long>(type)) {
    case 0x5346544EUL:
        return "NTFS";
    case MSDOS_SUPER_MAGIC:
        return "FAT";
    case 0x2011BAB0UL:
        return "exFAT";
    case 0x15013346UL:
        return "UDF";
    case ISOFS_SUPER_MAGIC:
        return "CDFS";
    // ext2 and ext3 carry the same magic number, so they are reported as EXT4 too.
    case EXT4_SUPER_MAGIC:
        return "EXT4";
    case TMPFS_MAGIC:
        return "TMPFS";
    case BTRFS_SUPER_MAGIC:
        return "BTRFS";
    case XFS_SUPER_MAGIC:
        return "XFS";
    case OVERLAYFS_SUPER_MAGIC:
        return "OVERLAY";
    default:
        return "UNKNOWN";
    }
}

// The label of the file system holding dev, from /dev/disk/by-label.
std::string VolumeLabel(dev_t device) {
    std::string label;
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir)
        return label;
    while (dirent* entry = readdir(dir)) {
        std::string link = std::string("/dev/disk/by-label/") + entry->d_name;
        struct stat st;
        // The entries are links to block devices, and stat follows them. The node's st_rdev is the
        // device it stands for, which matches the st_dev of files on that file system. Without a
        // match the label stays empty.
        if (entry->d_name[0] != '.' && stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            // Names in by-label escape unsafe bytes as \xNN.
            for (const char* p = entry->d_name; *p; ++p) {
                unsigned value = 0;
                // For "My\x20Disk" the two digits give 0x20, a space. p moves 3 to the last digit
                // and the loop's own step goes past it, so the label becomes "My Disk".
                if (p[0] == '\\' && p[1] == 'x' && sscanf(p + 2, "%2x", &value) == 1) {
                    label += static_cast<char>(value);
                    p += 3;
                } else {
                    label += *p;
                }
            }
            break;
        }
    }
    closedir(dir);
    return label;
}

} // namespace

BOOL GetVolumeInformation(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                          LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                          LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
    std::string root = lpRootPathName ? lpRootPathName : "\\";
    if (root.empty() || (root.back() != '\\' && root.back() != '/'))
        return Fail(ERROR_INVALID_NAME); // the platform wants the root with its backslash
    ResolvedPath path;
    if (!ResolvePath(root.c_str(), path))
        return FALSE;
    struct stat st;
    struct statfs fs;
    if (stat(path.native.c_str(), &st) != 0 || statfs(path.native.c_str(), &fs) != 0)
        return FailMissingOr(path.native);
    // Results are written in order, so a failure at a later buffer leaves the earlier outputs
    // already filled.
    if (lpVolumeNameBuffer && !CopyOutTruncated(VolumeLabel(st.st_dev), lpVolumeNameBuffer, nVolumeNameSize))
        return Fail(ERROR_MORE_DATA);
    if (lpVolumeSerialNumber) {
        // Folds the 64-bit device number into 32 bits by combining its halves: 0x801 has an empty
        // upper half and stays 0x801.
        uint64_t id = static_cast<uint64_t>(st.st_dev);
        *lpVolumeSerialNumber = static_cast<DWORD>(id ^ (id >> 32));
    }
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = static_cast<DWORD>(fs.f_namelen);
    if (lpFileSystemFlags) {
        DWORD flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        if (fs.f_flags & ST_RDONLY)
            flags |= FILE_READ_ONLY_VOLUME;
        *lpFileSystemFlags = flags;
    }
    if (lpFileSystemNameBuffer &&
        !CopyOutTruncated(FileSystemName(fs.f_type), lpFileSystemNameBuffer, nFileSystemNameSize))
        return Fail(ERROR_MORE_DATA);
    return TRUE;
}

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string path = WindowsPathFromLinux(TempFolder());
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (path.back() != '\\')
        path += '\\';
    return CopyOutNeeded(path, lpBuffer, nBufferLength);
}

UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    // A separator, three prefix characters, four hex digits, ".TMP" and the terminator add at most
    // 13 characters, so a folder of the greatest length allowed here still fits.
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW); // the folder must leave room for the name in a MAX_PATH buffer
        return 0;
    }
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT number) {
        char hex[16];
        // Only the low 16 bits are used, without leading zeros: 0x12345 gives "2345" and 0x1A
        // gives "1A".
        snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return folder + prefix + hex + ".TMP";
    };
    // With a number from the caller the name is only put together: no file is created, and neither
    // the folder nor the name is checked for existence.
    if (uUnique != 0) {
        std::string name = nameFor(uUnique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFF;
    }
    ResolvedPath dir;
    if (!ResolvePath(folder.c_str(), dir))
        return 0;
    struct stat st;
    if (stat(dir.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Start from a time-based number, as the platform does, and take the first free one.
    UINT start = static_cast<UINT>((time(nullptr) ^ getpid()) & 0xFFFF);
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT number = ((start + i) & 0xFFFF);
        // Zero is skipped because returning it means failure. Starting at 0xFFFF, the next number
        // wraps to 0 and the search goes on with 1.
        if (number == 0)
            continue;
        std::string name = nameFor(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // CREATE_NEW tests for the name and takes it in one step, so two callers cannot receive
        // the same one. The empty file stays after the handle is closed and keeps the name
        // reserved.
        HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // Only a taken name is worth another try. Other errors, such as a folder without write
        // permission, would repeat for each number, so CreateFile's error is left for the caller.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string cwd = WindowsPathFromLinux(".");
    if (cwd.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOutNeeded(cwd, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectory(LPCSTR lpPathName) {
    ResolvedPath path;
    if (!Resolve(lpPathName, path))
        return FALSE;
    if (chdir(path.native.c_str()) == 0)
        return TRUE;
    // chdir changes the folder of the whole process, so relative paths in its other threads are
    // affected as well.
    return errno == ENOTDIR ? Fail(ERROR_DIRECTORY) : FailMissingOr(path.native);
}

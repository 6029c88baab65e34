/*
 * Decides whether a folder is the user's alone, makes such folders, and creates temporary files
 * next to a target. PrivateFolderFault is the one test: the making calls run it after mkdir, so
 * their answer rests on what is on disk, not on the mode asked for. The functions in the namespace
 * take Linux paths; the two BOOL calls first turn the system's path into one with ResolvePath.
 */
#include "platform/win32/PrivateFolder.h"

#include "platform/win32/DrivePaths.h"
#include "platform/win32/Kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tlx::win32 {

std::string PrivateFolderFault(const std::string& folder) {
    struct stat st;
    // lstat looks at a link itself; stat would follow it and the link test below could never
    // match.
    if (lstat(folder.c_str(), &st) != 0)
        return std::string("it cannot be read: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != getuid())
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    // One group or other bit is enough: 0750 & 0077 leaves 0050 and is refused, while 0700 leaves
    // 0.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("other users may use it (mode ") + mode + ")";
    }
    return {};
}

std::string MakePrivateFolder(const std::string& folder) {
    // EEXIST is no failure here: whatever already has the name is judged by the check that
    // follows.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("it cannot be made: ") + std::strerror(errno);
    return PrivateFolderFault(folder);
}

namespace {
// The process's file mode mask, read without changing it (umask() would, for every thread).
mode_t FileModeMask() {
    FILE* status = std::fopen("/proc/self/status", "r");
    // Stands when the status file cannot be opened or has no Umask line.
    unsigned mask = 022;
    char line[128];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &mask) == 1)
            break;
    if (status)
        std::fclose(status);
    return static_cast<mode_t>(mask);
}
} // namespace

int OpenTemporaryBeside(const std::string& target, std::string& temporary, bool usual) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // mkostemp opens with O_CREAT | O_EXCL: a name that is taken, a symbolic link included, is never opened.
    temporary = folder + "." + name + ".XXXXXX";
    // Overwrites the X's in place, so `temporary` then holds the real name.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    // fchmod ignores the mask, so it is taken off by hand: 0666 with mask 022 gives 0644.
    if (fd >= 0 && usual)
        fchmod(fd, 0666 & ~FileModeMask());
    return fd;
}

} // namespace tlx::win32

using namespace tlx::win32;

BOOL CreatePrivateDirectory(LPCSTR lpPathName) {
    ResolvedPath path;
    if (!lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!ResolvePath(lpPathName, path))
        return FALSE;
    if (path.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    // Unlike in MakePrivateFolder, an existing name fails here, so success means this call made
    // the folder.
    if (mkdir(path.native.c_str(), 0700) != 0)
        return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
    // The mode asked for may have been narrowed, never widened, by the process's mask.
    return PrivateFolderFault(path.native).empty() ? TRUE : Fail(ERROR_ACCESS_DENIED);
}

BOOL IsPrivateDirectory(LPCSTR lpPathName) {
    ResolvedPath path;
    return lpPathName && ResolvePath(lpPathName, path) && PrivateFolderFault(path.native).empty();
}

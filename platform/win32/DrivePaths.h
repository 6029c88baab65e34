// Mapping between the Windows-form paths the system uses and the Linux file system.
//
// Drives: "Z:" is "/"; "C:" is the program's data folder ($XDG_DATA_HOME/talvix, or
// ~/.local/share/talvix), created when first used. Any drive letter X can be mapped (or remapped)
// with the environment variable TALVIX_DRIVE_X=<native folder>; an unmapped drive fails with
// ERROR_PATH_NOT_FOUND.
//
// A Windows-form path is made absolute (relative paths against the current directory, "\dir" on
// the current drive), split at '\' or '/', and "." and ".." are collapsed without ever leaving the
// drive's root. A "\\?\" prefix is ignored; UNC paths ("\\server\share") have no mapping and fail
// with ERROR_BAD_NETPATH. A path beginning with '/' is taken as a Linux path as it stands.
//
// Each component that does not exist under its exact name is looked up in its folder ignoring
// letter case (an exact match always wins; among several case variants the first in byte order).
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <sys/stat.h>

// The Linux path for a Windows-form path, letter case resolved against what exists. FALSE with
// the last error set (ERROR_BAD_NETPATH, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME) when it has none.
BOOL LinuxPathFromWindows(LPCSTR windowsPath, std::string& linuxPath);

// The Windows form of a Linux path (absolute or relative to the current directory), on the drive
// whose folder is the longest prefix of it; empty when no drive holds it.
std::string WindowsPathFromLinux(const std::string& linuxPath);

// The Linux folder of a drive letter ('C'), empty when the letter is not mapped.
std::string DriveFolder(char letter);

namespace tlx::win32 {

struct ResolvedPath {
    std::string native;     // the path to hand to the kernel
    bool trailingSeparator; // the Windows form ended in '\' or '/'
    bool isRoot;            // the Windows form named a drive's root
    bool statusKnown;       // resolving found what `native` names (not a link): `status` is its stat
    struct stat status;
};
BOOL ResolvePath(LPCSTR windowsPath, ResolvedPath& out);
// stat() of a resolved path, answered from what resolving found when it can (0, or -1 with errno).
int StatResolved(const ResolvedPath& path, struct stat& out);

// The error for a name that does not exist: ERROR_FILE_NOT_FOUND when its folder exists,
// ERROR_PATH_NOT_FOUND otherwise.
DWORD MissingError(const std::string& linuxPath);

} // namespace tlx::win32

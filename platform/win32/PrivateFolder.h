// Folders and temporary files of the user's own in places other users can write to (/tmp, a shared
// temporary folder): a folder is made with mode 0700 and used only while it still is the user's own
// real folder, closed to everyone else; a temporary file is created under a name of its own, only
// where that name was free, never through a symbolic link.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

namespace tlx::win32 {

// Why `folder` (a Linux path) is not a folder only the user may use: "" when it is a real folder (not a
// symbolic link) owned by the user that neither group nor others may enter, read or write; otherwise
// the cause, as in "it is a symbolic link".
std::string PrivateFolderFault(const std::string& folder);

// Makes `folder` (its parent must exist) with mode 0700 when it is missing, then answers as
// PrivateFolderFault: a folder found there is used only when it passes.
std::string MakePrivateFolder(const std::string& folder);

// Creates a new file beside `target` (a Linux path), ".<target's name>.XXXXXX", readable and writable
// by the user alone, or with `usual` as any new file of the user's (0666 less the process's mask): the
// mode a file put in the target's place keeps. Its descriptor (closed on exec) with its name in
// `temporary`, or -1 with errno.
int OpenTemporaryBeside(const std::string& target, std::string& temporary, bool usual = false);

} // namespace tlx::win32

// In the system's path form. Creates a new folder that only the user may use (mode 0700); fails as
// CreateDirectory does, with ERROR_ALREADY_EXISTS when anything (a symbolic link too) has the name.
BOOL CreatePrivateDirectory(LPCSTR lpPathName);
// Whether the path names a folder only the user may use (see PrivateFolderFault).
BOOL IsPrivateDirectory(LPCSTR lpPathName);

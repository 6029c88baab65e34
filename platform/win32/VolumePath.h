// The volume a path lies on, as the kernel32 function of the same name tells it.
#pragma once

#include "platform/win32/WinTypes.h"

// The mount point (with a trailing backslash) of the file system that holds the path, or would hold
// it: a name not made yet belongs to the file system of its nearest existing folder.
BOOL GetVolumePathName(LPCSTR lpszFileName, LPSTR lpszVolumePathName, DWORD cchBufferLength);

// The shell's path functions on Windows-form paths (text only: nothing here touches the disk
// except PathFileExists and SHGetFolderPath). Buffers the functions write hold MAX_PATH characters.
// '\' is the separator; roots are "C:\", "C:" (drive-relative), "\" and "\\server\share".
#pragma once

#include "platform/win32/WinTypes.h"

// Joins folder and file and canonicalises the result. A file with a drive or a UNC root stands
// alone; one starting with '\' goes to the folder's root. NULL (and lpszDest "") when both are
// NULL or the result does not fit MAX_PATH.
LPSTR PathCombine(LPSTR lpszDest, LPCSTR lpszDir, LPCSTR lpszFile);
// Removes "." and ".." components (".." never climbs above the root); an empty result is "\".
BOOL PathCanonicalize(LPSTR lpszBuf, LPCSTR lpszPath);
// The relative path from pszFrom (its folder, unless dwAttrFrom has FILE_ATTRIBUTE_DIRECTORY) to
// pszTo: "..\..\x\file", or ".\sub\file" below it. FALSE when the two have different roots.
BOOL PathRelativePathTo(LPSTR pszPath, LPCSTR pszFrom, DWORD dwAttrFrom, LPCSTR pszTo, DWORD dwAttrTo);
// Cuts the last component (and its backslash, except the root's); FALSE when nothing was cut.
BOOL PathRemoveFileSpec(LPSTR pszPath);
// Keeps only the root; FALSE (and "") for a relative path.
BOOL PathStripToRoot(LPSTR szRoot);
// The last component ("dir\" for "C:\dir\").
LPSTR PathFindFileName(LPCSTR pPath);
// The last '.' of the file name, or the terminating zero when it has none (a blank after the
// dot means no extension).
LPSTR PathFindExtension(LPCSTR pszPath);
// Replaces or adds the extension; FALSE when the result would not fit MAX_PATH.
BOOL PathRenameExtension(LPSTR pszPath, LPCSTR pszExt);
void PathRemoveExtension(LPSTR pszPath);
// Keeps only the last component.
void PathStripPath(LPSTR pszPath);
BOOL PathFileExists(LPCSTR pszPath);
// Matches against one or more ';'-separated wildcard specs, ignoring letter case; "*.*" matches
// every name.
BOOL PathMatchSpec(LPCSTR pszFile, LPCSTR pszSpec);
// A byte count in the shell's short form: "532 bytes" below 1024, else three significant digits of
// KB, MB, GB, TB, PB or EB (powers of 1024), cut rather than rounded ("1.30 KB" for 1340, "22.9 KB"
// for 23506, "1023 KB" just below a megabyte). Writes at most cchBuf characters with the end
// mark; a negative count is shown as 0 bytes. Returns pszBuf (NULL when it is NULL or cchBuf is 0).
LPSTR StrFormatByteSize(LONGLONG qdw, LPSTR pszBuf, UINT cchBuf);

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Special folders, in Windows form:
//   documents, music, videos, pictures, desktop: the XDG user folders (~/.config/user-dirs.dirs),
//     else ~/Documents, ~/Music, ~/Videos, ~/Pictures, ~/Desktop;
//   application data: $XDG_CONFIG_HOME (~/.config); local application data: $XDG_DATA_HOME
//     (~/.local/share); common application data, program files and common program files: the
//     folders "ProgramData", "Program Files" and "Program Files\Common Files" of drive C:.
// With CSIDL_FLAG_CREATE the folder is created when missing. Results: S_OK; S_FALSE when the
// folder does not exist (the path is still given); E_INVALIDARG for another number; E_FAIL when
// it cannot be created.
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

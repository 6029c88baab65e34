// Reading initialization (ini) files by the platform's rules: section and key names ignore
// letter case and surrounding blanks; values lose surrounding blanks and one pair of enclosing
// quotes; lines starting with ';' are comments; the first of duplicate sections or keys counts.
// A file name without a folder is looked for in the Windows folder, C:\Windows; win.ini there is
// the profile that GetProfileInt and GetProfileString read. Files are read afresh on every call.
#pragma once

#include "platform/win32/WinTypes.h"

// Copies the value (or lpDefault, trailing blanks removed; NULL is "") and returns its length.
// Too small a buffer gets nSize - 1 characters and returns nSize - 1. With lpAppName NULL the
// buffer receives every section name, with lpKeyName NULL every key of the section, each ending
// in a zero and the list in a second zero; when that does not fit it is cut at a name and the
// return value is nSize - 2.
DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize,
                              LPCSTR lpFileName);
// The value's leading number (decimal, or hexadecimal after "0x"; a sign allowed; "55zz" is 55,
// no digits give 0); nDefault when the key is missing.
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);

// Registry settings of the program: values under the product key, read from the current user's
// key, or from the local machine's when the current user has no such key at all.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/Registry.h"

// The product key every setting lives under; start-up may switch it to the second branding's key
// (copy the new text in). A plain array, so that objects made during static construction (the
// application object's log) already see it.
extern char ProductKey[MAX_PATH];

// An integer setting: a REG_DWORD as it is, a REG_SZ by its leading decimal number (as atoi);
// the default when no key opens, the value is missing or larger than 512 bytes, or of another type.
int ReadSettingInt(LPCSTR key, LPCSTR name, int defaultValue);
// A text setting into the caller's buffer: 0 when read, -1 when no key opens or the value cannot
// be read (missing, too large for the buffer with its terminating zero). The text read is always
// zero-terminated.
int ReadSettingString(LPCSTR key, LPCSTR name, char* buffer, DWORD size);
// Stores a REG_SZ (with its terminating zero) under the current user, creating the key; 0 or -1.
int WriteSettingString(LPCSTR key, LPCSTR name, LPCSTR text);
// One value under any root key into the buffer (zero-terminated as ReadSettingString); 0 or -1.
int ReadRegistryValue(HKEY root, LPCSTR key, LPCSTR name, char* buffer, DWORD size);

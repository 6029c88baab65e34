// Small file helpers on the kernel's file calls, for code that writes or measures a file
// without the framework's file classes.
#pragma once

#include "platform/win32/WinTypes.h"

// Creates or truncates the file for writing, shared for reading and writing; the handle,
// INVALID_HANDLE_VALUE on failure.
HANDLE FileCreateForWrite(LPCSTR path);
// Writes count bytes; *written is 0 on failure.
BOOL FileWrite(HANDLE file, const void* bytes, DWORD count, DWORD* written);
// Closes the handle; false when it was no open handle.
BOOL FileClose(HANDLE file);
// True when the file can be opened for reading.
bool FileExists(LPCSTR path);
// The file's whole size, also into *size when given; -1 when the file cannot be opened (then
// "Input file %s was not found." goes to the standard output) and -2 when its information cannot
// be read (*size untouched in both cases).
LONGLONG FileSize64(LPCSTR path, ULONGLONG* size);
// The handle's current position; 0 when it cannot be told, the error then kept in FileTellError.
LONGLONG FileTell64(HANDLE file);
extern DWORD FileTellError;
// The folder of the module's file: the text before its last '/' or '\'.  Returns its length.
DWORD GetModuleDirectory(HMODULE module, LPSTR buffer, DWORD size);

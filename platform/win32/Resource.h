// Resources linked into the program: the process-wide resource directory, FindResource(Ex),
// LoadResource, LockResource, SizeofResource, FreeResource and LoadString.
//
// The resource compiler (tools/rc) turns .rc scripts into C++ sources whose static initialisers
// register every resource here, keyed by (module, type, name, language). A module is identified by
// the load address of its ELF object (dladdr's dli_fbase); a null HMODULE means the program file.
// Names and types are strings (compared without regard to case) or ordinals (MAKEINTRESOURCE).
//
// Language choice for FindResource and LoadString (the thread's language, see Locale.h): the exact
// language, then any language with the same primary language, then German (1031), then English
// (1033), then neutral, then the first language registered for that name. FindResourceEx with an
// explicit language takes the exact one, the same primary language or neutral.
#pragma once

#include "platform/win32/WinTypes.h"

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#endif

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#endif

// One resource as the generated code describes it. `type` and `name` are ordinals (<= 0xFFFF) or
// NUL-terminated upper-case strings; the data is static and lives as long as the process.
struct TlxResourceRecord {
    const char* type;
    const char* name;
    WORD language;
    const BYTE* data;
    DWORD size;
};

// Called by generated code at static initialisation: registers `count` records for the module that
// contains `anchor` (any object of the generated file). Returns the number of records registered.
int TlxRegisterResources(const void* anchor, const TlxResourceRecord* records, size_t count);

// The module handle resources of the object containing `address` are keyed by.
HMODULE TlxResourceModuleOf(const void* address);

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// The string `id` of the string tables in the thread's language as UTF-8, truncated to fit
// `bufferMax` bytes including the terminator (never inside a character). Returns the number of
// bytes copied, 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
// The same text as UTF-16 units, for callers that handle the counted form themselves.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

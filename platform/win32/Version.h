// Version information records and the platform version.
//
// A program or shared library carries its version record (the binary VS_VERSIONINFO layout:
// VS_FIXEDFILEINFO, then StringFileInfo string tables per translation and VarFileInfo\Translation,
// 16-bit text, 32-bit aligned) in an ELF section named ".tlx_version". GetFileVersionInfoSize
// finds that section; GetFileVersionInfo copies the record into the caller's block and adds the
// UTF-8 form of every string behind it, which VerQueryValue hands out.
#pragma once

#include "platform/win32/WinTypes.h"

// Name of the ELF section that holds a file's version record.
#define TLX_VERSION_SECTION ".tlx_version"

#define VS_FFI_SIGNATURE 0xFEEF04BDUL
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// Size of the block GetFileVersionInfo needs; 0 with ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT (not
// an ELF file or a damaged record) or ERROR_RESOURCE_TYPE_NOT_FOUND (no version record).
DWORD GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// dwLen must be at least what GetFileVersionInfoSize answered (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfo(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" gives the VS_FIXEDFILEINFO; "\VarFileInfo\Translation" the translation list (length in
// bytes); "\StringFileInfo\<lang><codepage>\<name>" a UTF-8 string (length in characters with
// its zero). Names ignore letter case.
BOOL VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOA* LPOSVERSIONINFO;
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
typedef OSVERSIONINFOEXA* LPOSVERSIONINFOEX;

// This system's version (SystemVersion.h): the kernel's release numbers, the NT platform, the
// distribution's name as the service-pack text, a workstation without suites. dwOSVersionInfoSize
// must be the size of one of the two records (ERROR_INSUFFICIENT_BUFFER otherwise).
BOOL GetVersionEx(LPOSVERSIONINFO lpVersionInformation);
// The same as one number: major version in the low byte, minor in the next, build in the high word.
DWORD GetVersion();

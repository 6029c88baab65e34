/*
 * Turns a Windows version record into readable text and asks the running system for such a record.
 * WindowsVersionText picks the family name from the platform and version numbers and, for NT
 * systems, lets NtProduct append edition and service pack before the numbers go on the end.
 * GetWindowsVersionInfo fills a record but takes its text from SystemVersionText instead, and
 * GetWindowsVersionText wraps it for callers that want only that text.
 */
#include "foundation/WindowsVersion.h"
#include "platform/win32/SystemVersion.h"

#include "foundation/DebugTrace.h"
#include "foundation/Settings.h"

#include "platform/mfc/CString.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appends to the text already started. An unknown product type adds no edition and still succeeds;
// only a failed registry read, possible when the record is not extended, gives false.
bool NtProduct(const OSVERSIONINFOEX& info, bool extended, std::string& text) {
    DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    if (extended) {
        WORD suite = info.wSuiteMask;
        if (info.wProductType == VER_NT_WORKSTATION) {
            if (major == 4)
                text += " Workstation 4.0 ";
            else if (suite & VER_SUITE_PERSONAL)
                text += " Home Edition ";
            else
                text += " Professional ";
        } else if (info.wProductType == VER_NT_SERVER || info.wProductType == VER_NT_DOMAIN_CONTROLLER) {
            if (major == 5 && minor == 2) {
                if (suite & VER_SUITE_DATACENTER)
                    text += " Datacenter Edition ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += " Enterprise Edition ";
                else if (suite == VER_SUITE_BLADE)
                    text += " Web Edition ";
                else
                    text += " Standard Edition ";
            } else if (major == 5 && minor == 0) {
                if (suite & VER_SUITE_DATACENTER)
                    text += " Datacenter Server ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += " Advanced Server ";
                else
                    text += " Server ";
            } else {
                text += (suite & VER_SUITE_ENTERPRISE) ? " Server 4.0, Enterprise Edition " : " Server 4.0 ";
            }
        }
    } else {
        // The short record carries no product type or suite, so the registry's ProductType stands
        // in for them.
        char type[200 + 1] = "";
        if (ReadRegistryValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType",
                              type, 200) != 0)
            return false;
        CString product = type;
        if (product.CompareNoCase("WINNT") == 0)
            text += " Workstation ";
        else if (product.CompareNoCase("LANMANNT") == 0)
            text += " Server ";
        else if (product.CompareNoCase("SERVERNT") == 0)
            text += " Advanced Server ";
    }
    HKEY hotfix = nullptr;
    // The key is opened last, after version and service pack have matched, so an open handle
    // exists only in this branch, which closes it.
    if (major == 4 && CString(info.szCSDVersion).CompareNoCase("Service Pack 6") == 0 &&
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009", 0,
                     KEY_READ, &hotfix) == ERROR_SUCCESS) {
        RegCloseKey(hotfix);
        text += " Service Pack 6a";
    } else {
        text += info.szCSDVersion;
    }
    return true;
}

} // namespace

bool WindowsVersionText(const OSVERSIONINFOEX& info, bool extended, CHAR* text, size_t size) {
    std::string out;
    DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    // The second character is looked at only when the first is not the terminating zero; an empty
    // string gives 0, which matches none of the letters below.
    char servicePack1 = info.szCSDVersion[0] ? info.szCSDVersion[1] : 0;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        out = "Microsoft Win32s";
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        out = "Microsoft Windows 9x / Unknown";
        if (major == 4 && minor == 0) {
            out = "Microsoft Windows 95";
            if (servicePack1 == 'C' || servicePack1 == 'B')
                out += " (OSR2) ";
        } else if (major == 4 && minor == 10) {
            out = "Microsoft Windows 98";
            if (servicePack1 == 'A')
                out += " SE ";
        } else if (major == 4 && minor == 90) {
            out = "Microsoft Windows ME";
        }
        break;
    case VER_PLATFORM_WIN32_NT:
        out = "Microsoft Windows NT/Unknown";
        if (major <= 4)
            out = "Microsoft Windows NT";
        else if (major == 5 && minor == 2)
            out = "Microsoft Windows Server 2003";
        else if (major == 5 && minor == 0)
            out = "Microsoft Windows 2000";
        else if (major == 5 && minor == 1)
            out = "Microsoft Windows XP";
        if (!NtProduct(info, extended, out))
            return false;
        break;
    default:
        out = "Windows - Unknown";
        break;
    }
    // A 5.1 workstation with "Service Pack 2" and no personal suite ends up as "Microsoft Windows
    // XP Professional Service Pack 2 5.1 (Service Pack 2)".
    out += AfxFormat(" %d.%d (%s)", static_cast<int>(major), static_cast<int>(minor), info.szCSDVersion);
    if (size > 0) {
        // With size 10 at most 9 characters are copied, leaving room for the zero. With size 0
        // nothing is written and the result is still true.
        size_t n = out.size() < size - 1 ? out.size() : size - 1;
        std::memcpy(text, out.data(), n);
        text[n] = 0;
    }
    return true;
}

// The text buffer must hold 256 bytes, the limit given to snprintf below. It is written only on
// success; major and minor may be null.
bool GetWindowsVersionInfo(OSVERSIONINFOEX* info, char* text, int* major, int* minor) {
    std::memset(info, 0, sizeof(*info));
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOEX);
    // The size field tells the call which record it is given, so it is set before each try: first
    // the extended form, then the shorter one if that is refused.
    bool extended = GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(info)) != FALSE;
    if (!extended) {
        info->dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
        if (!GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(info)))
            return false;
    }
    if (major)
        *major = static_cast<int>(info->dwMajorVersion);
    if (minor)
        *minor = static_cast<int>(info->dwMinorVersion);
    // The record describes this system by numbers; people read its own name (distribution and kernel).
    std::snprintf(text, 256, "%s", SystemVersionText().c_str());
    DbgWrite(DBG_TRACE, 0, "Windows Version: %s", text);
    return true;
}

bool GetWindowsVersionText(char* text) {
    // Cleared at the start of each call, so nothing carries over from an earlier one.
    static OSVERSIONINFOEX info;
    return GetWindowsVersionInfo(&info, text, nullptr, nullptr);
}

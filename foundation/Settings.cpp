/*
 * Reads and writes registry values as numbers or zero-terminated text. Reading a setting tries the
 * user's key first and the machine's only if that fails to open, while writing goes to the user's
 * key alone. Once a write has created the user's key, values present only under the machine's key
 * of that name are no longer found.
 */
#include "foundation/Settings.h"

#include <cstdlib>
#include <cstring>

char ProductKey[MAX_PATH] = "SOFTWARE\\Ombrix\\Talvix";

namespace {

// The current user's key, or the local machine's only when the user's cannot be opened.
HKEY OpenSettingsKey(LPCSTR key) {
    HKEY opened = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) == ERROR_SUCCESS)
        return opened;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) == ERROR_SUCCESS)
        return opened;
    return nullptr;
}

// Reads the value into the buffer and makes sure it ends in a zero inside the buffer, so that a
// value stored without one (or a value of another type) never runs past it.
int QueryInto(HKEY opened, LPCSTR name, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return -1;
    DWORD type = 0;
    DWORD bytes = size;
    if (RegQueryValueEx(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &bytes) != ERROR_SUCCESS)
        return -1;
    if (bytes > 0 && buffer[bytes - 1] == 0)
        return 0;
    // With size 4, an unterminated "abc" gives bytes 3 and gets its zero at index 3, while an
    // unterminated "abcd" fills the buffer and is refused. A value of no bytes becomes an empty
    // text.
    if (bytes >= size)
        return -1;
    buffer[bytes] = 0;
    return 0;
}

} // namespace

int ReadSettingInt(LPCSTR key, LPCSTR name, int defaultValue) {
    HKEY opened = OpenSettingsKey(key);
    if (!opened)
        return defaultValue;
    // One byte more than the query may fill, so the zero put at data[bytes] fits even when all 512
    // bytes came back.
    BYTE data[512 + 1];
    DWORD type = 0;
    DWORD bytes = 512;
    LONG rc = RegQueryValueEx(opened, name, nullptr, &type, data, &bytes);
    RegCloseKey(opened);
    if (rc != ERROR_SUCCESS)
        return defaultValue;
    if (type == REG_DWORD && bytes >= 4) {
        // Lowest byte first: 2C 01 00 00 gives 0x012C, which is 300. A value above 0x7FFFFFFF
        // comes out negative.
        DWORD value = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
                      static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24;
        return static_cast<int>(value);
    }
    if (type == REG_SZ) {
        data[bytes] = 0;
        return std::atoi(reinterpret_cast<const char*>(data));
    }
    return defaultValue;
}

int ReadSettingString(LPCSTR key, LPCSTR name, char* buffer, DWORD size) {
    HKEY opened = OpenSettingsKey(key);
    if (!opened)
        return -1;
    int rc = QueryInto(opened, name, buffer, size);
    RegCloseKey(opened);
    return rc;
}

int WriteSettingString(LPCSTR key, LPCSTR name, LPCSTR text) {
    HKEY opened = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened,
                       nullptr) != ERROR_SUCCESS)
        return -1;
    if (!text)
        text = "";
    // The length counts the terminating zero: "abc" is stored as 4 bytes, a null text as one.
    LONG rc = RegSetValueEx(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(opened);
    return rc == ERROR_SUCCESS ? 0 : -1;
}

int ReadRegistryValue(HKEY root, LPCSTR key, LPCSTR name, char* buffer, DWORD size) {
    HKEY opened = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return -1;
    int rc = QueryInto(opened, name, buffer, size);
    RegCloseKey(opened);
    return rc;
}

// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are two text files in the registry
// editor's export form ("Windows Registry Editor Version 5.00", UTF-8), HKEY_CURRENT_USER.reg and
// HKEY_LOCAL_MACHINE.reg in the folder named by TALVIX_REGISTRY_DIR (default
// $XDG_CONFIG_HOME/talvix, else ~/.config/talvix). HKEY_CLASSES_ROOT is the merged view of both
// "Software\Classes" keys: reads prefer the user's; new keys go to the machine's, values to the
// user's key when it exists there (the platform's rules).
//
// Key and value names ignore letter case. A file is read once, on first use; two processes that
// change the same hive each write their own view, and the last save wins. Every change is written
// at once (or, inside a RegistryBatch, when the batch closes), atomically (a temporary file beside
// it, flushed, then renamed over it): a change has reached the disk when the call returns, and an
// interrupted save leaves the old file whole. When
// the save fails the change is undone in memory too, the call returns ERROR_CANTWRITE and the
// program learns the folder and the cause from TakeRegistrySaveFailures. The temporary file of a
// save that a killed process left ("<file>.<pid>.XXXXXX") is removed when the hive is next read.
// A file that cannot be parsed is moved aside to "<file>.damaged" (or "-2", "-3"... beside it, never over an
// earlier one) and the hive starts empty; the program asks TakeDamagedRegistryFiles to tell the user.
// Only when the file cannot be moved does every call on that hive answer ERROR_REGISTRY_CORRUPT.
//
// Types kept: REG_SZ, REG_DWORD and REG_BINARY as such; any other type is kept as "hex(n):" bytes.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"

typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// All return an error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ...), never
// through GetLastError. Values and names are copied as the platform's "A" calls do.
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
// The key must have no sub-keys (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
// Sub-keys in alphabetical order (ignoring case); values in the order they were first set.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                  LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegCloseKey(HKEY hKey);
// Changes are on disk already; answers ERROR_SUCCESS for a valid key.
LONG RegFlushKey(HKEY hKey);

#include <string>
#include <vector>

namespace tlx::win32 {
// A settings file that could not be read, and where it was moved ("" when it could not be).
struct DamagedRegistryFile {
    std::string file;
    std::string keptAs;
};
// The damaged files found since the last call (each is reported once).
std::vector<DamagedRegistryFile> TakeDamagedRegistryFiles();
// A save of a settings file that failed: the folder it went to and the system's error code.
struct RegistrySaveFailure {
    std::string folder;
    DWORD error = 0;
};
// The saves that failed since the last call (each is reported once).
std::vector<RegistrySaveFailure> TakeRegistrySaveFailures();
// Drops the hives read so far, so that the next call reads the files again (after the folder
// changed, or another process wrote them).
void ForgetRegistry();
// While a batch is open (in any thread), changes are made in memory only and every call succeeds as
// far as memory goes; when the last batch closes, each changed hive is saved once. A failed save then
// puts that hive back as it was when the first batch opened and is noted as any failed save. For
// many changes in a row (registering classes), which would otherwise each write the whole file.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
};
// Test hook: saves stop after this many bytes and fail as a full disk would; negative: off.
void SetRegistrySaveLimitForTesting(long bytes);
} // namespace tlx::win32

/*
 * Lists the modules loaded in a process as sorted text, optionally with file date and version.
 * ListProcessModules looks up the enumeration functions in psapi.dll at run time, asks for the
 * module handles and turns each into a path. With details set to 1, ModuleLine supplies the extra
 * columns, taking the version from FileVersionText, and InsertSorted puts the finished text in its
 * place.
 */
#include "foundation/ModuleList.h"

#include "platform/win32/UserPaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/TimeApi.h"
#include "platform/win32/Version.h"

#include <cstring>
#include <vector>

namespace {

typedef BOOL(WINAPI* EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, LPDWORD);
typedef DWORD(WINAPI* GetModuleFileNameExFn)(HANDLE, HMODULE, LPSTR, DWORD);

const DWORD kMaxModules = 4096;

// Keeps the list sorted: the text goes before the first element that is not smaller.
void InsertSorted(CStringList& out, const CString& text) {
    for (POSITION p = out.GetHeadPosition(); p;) {
        // GetNext moves p on, so the position of the element being compared is kept for
        // InsertBefore.
        POSITION at = p;
        if (std::strcmp(out.GetNext(p), text) >= 0) {
            out.InsertBefore(at, text);
            return;
        }
    }
    out.AddTail(text);
}

CString FileVersionText(LPCSTR path) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0)
        return CString();
    std::vector<BYTE> block(size);
    LPVOID value = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfo(path, handle, size, block.data()) ||
        !VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(DWORD))
        return CString();
    DWORD first = 0;
    std::memcpy(&first, value, sizeof(first));
    CString name;
    // The translation entry holds the language in its low word and the code page in its high word,
    // but the block name wants the language first. 0x04B00409 therefore becomes "040904b0".
    name.Format("\\StringFileInfo\\%08lx\\%s", static_cast<DWORD>(LOWORD(first)) << 16 | HIWORD(first), "FileVersion");
    if (!VerQueryValue(block.data(), name, &value, &length) || !value)
        return CString();
    return CString(static_cast<const char*>(value));
}

} // namespace

bool ModuleLine(LPCSTR path, CString& out) {
    CString date = "?";
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    SYSTEMTIME time;
    if (GetFileAttributesEx(path, GetFileExInfoStandard, &data) &&
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time))
        date = FormatSystemTime("%y%b%d", time).c_str();
    out = CString(path) + "\t" + date + "\t" + FileVersionText(path) + "\t";
    return true;
}

bool ListProcessModules(DWORD processId, CStringList& out, int details) {
    HMODULE psapi = LoadLibrary("psapi.dll");
    auto enumModules =
        psapi ? reinterpret_cast<EnumProcessModulesFn>(GetProcAddress(psapi, "EnumProcessModules")) : nullptr;
    auto fileName =
        psapi ? reinterpret_cast<GetModuleFileNameExFn>(GetProcAddress(psapi, "GetModuleFileNameExA")) : nullptr;
    // The platform has no other module list to fall back on.
    if (!enumModules || !fileName) {
        if (psapi)
            FreeLibrary(psapi);
        return false;
    }
    // Cleared only once both functions are found; an earlier failure leaves the caller's list as
    // it was.
    out.RemoveAll();
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                    : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process) {
        FreeLibrary(psapi);
        return false;
    }
    std::vector<HMODULE> modules(kMaxModules);
    DWORD needed = 0;
    int listed = 0;
    if (enumModules(process, modules.data(), kMaxModules * sizeof(HMODULE), &needed)) {
        // The needed size covers all modules, even those that did not fit, so the count is limited
        // to what the vector holds.
        DWORD count = needed / sizeof(HMODULE);
        if (count > kMaxModules)
            count = kMaxModules;
        for (DWORD i = 0; i < count; ++i) {
            char name[MAX_PATH + 1] = "";
            if (!fileName(process, modules[i], name, MAX_PATH))
                continue;
            // Linux file names are case-sensitive: a module is named as the user finds it on disk.
            CString text = UserPathFromSystem(name).c_str();
            if (details == 1) {
                CString line;
                ModuleLine(name, line);
                // ModuleLine begins with the system path; dropping that many characters leaves the
                // tab-separated columns to follow the user's path.
                text += line.Mid(static_cast<int>(std::strlen(name)));
            }
            InsertSorted(out, text);
            ++listed;
        }
    }
    // GetCurrentProcess gives a pseudo handle that needs no closing; only a handle from
    // OpenProcess is released.
    if (processId != 0)
        CloseHandle(process);
    // The function pointers lead into this library, so it is released after their last call.
    FreeLibrary(psapi);
    return listed > 0;
}

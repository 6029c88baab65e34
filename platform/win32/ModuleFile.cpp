// GetModuleFileName: the program's own file, or a library loaded by LoadLibrary.
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"

#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace tlx::win32 {

std::string ProgramLinuxPath() {
    char buffer[PATH_MAX];
    // readlink adds no closing zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

// The file a dlopen handle came from.
std::string LibraryLinuxPath(void* library) {
    link_map* map = nullptr;
    // The path is whatever the loader's link map records for the library.
    if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

} // namespace tlx::win32

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string linuxPath;
    if (!hModule) {
        linuxPath = tlx::win32::ProgramLinuxPath();
    } else {
        void* library = tlx::win32::LibraryFromModule(hModule);
        // Built-in libraries also end here, since they have a table entry but no dlopen handle.
        if (!library) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        linuxPath = tlx::win32::LibraryLinuxPath(library);
        if (linuxPath.empty())
            linuxPath = tlx::win32::ProgramLinuxPath(); // the program's own module has no file name there
    }
    std::string path = WindowsPathFromLinux(linuxPath);
    if (linuxPath.empty() || path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // With a path of 10 characters, nSize 11 returns 10. With nSize 10 the buffer gets 9
    // characters and a zero, and 10 is returned. A result equal to nSize thus always means a cut
    // path.
    if (!tlx::win32::CopyOutTruncated(path, lpFilename, nSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    // Clears an older error, so callers that check the last error after a full copy do not see a
    // stale one.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

#include "maker/libraries/LibraryPath.h"

#include "platform/win32/DrivePaths.h"

namespace maker {

std::string NativePath(const char* path) {
    if (!path || !*path)
        return {};
    std::string native;
    // A name that cannot be mapped is kept: the tool then reports it as missing.
    return LinuxPathFromWindows(path, native) ? native : std::string(path);
}

} // namespace maker

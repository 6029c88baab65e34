#include "platform/win32/DrivePaths.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/PathParts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

std::string HomeFolder() {
    const char* home = getenv("HOME");
    return home && *home ? home : "/";
}

std::string DefaultDataFolder() {
    const char* xdg = getenv("XDG_DATA_HOME");
    std::string base = xdg && *xdg == '/' ? xdg : HomeFolder() + "/.local/share";
    return base + "/talvix";
}

void MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/')
            mkdir(path.substr(0, pos).c_str(), 0755);
}

// A drive's setting (null when unset) names a folder of its own: a Linux path.
bool SetToAFolder(const char* configured) {
    return configured && *configured == '/';
}

// A drive's folder from its setting (null when unset): the Linux path set, else "/" for Z: and the
// data folder's name for C: (not made here), without trailing slashes; empty for any other drive.
std::string DriveRoot(char letter, const char* configured) {
    std::string folder;
    if (SetToAFolder(configured))
        folder = configured;
    else if (letter == 'Z')
        folder = "/";
    else if (letter == 'C')
        folder = DefaultDataFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size()))
        return "/";
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string JoinLinux(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of folder whose name equals name ignoring case; empty when none.
std::string FindCaseVariant(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string best;
    // Compared in place: a folder of many entries is read whole for each name that is not found.
    while (dirent* entry = readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if (EqualNoCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    closedir(dir);
    return best;
}

// Appends the components to root, each resolved in letter case while the folders exist.
std::string ResolveComponents(std::string current, const std::vector<std::string>& parts, ResolvedPath& out) {
    // Most paths exist as they are written: one look at the whole path then answers for every component,
    // and what it saw is kept for the caller's own stat.
    std::string whole = current;
    for (const std::string& part : parts)
        whole = JoinLinux(whole, part);
    if (lstat(whole.c_str(), &out.status) == 0) {
        out.statusKnown = !S_ISLNK(out.status.st_mode);
        return whole;
    }
    bool exists = true;
    for (const std::string& part : parts) {
        std::string exact = JoinLinux(current, part);
        struct stat st;
        if (exists && part != "." && part != ".." && lstat(exact.c_str(), &st) != 0) {
            std::string variant = errno == ENOENT ? FindCaseVariant(current, part) : std::string();
            if (!variant.empty()) {
                current = JoinLinux(current, variant);
                continue;
            }
            exists = false;
        }
        current = exact;
    }
    return current;
}

} // namespace

BOOL ResolvePath(LPCSTR windowsPath, ResolvedPath& out) {
    out = ResolvedPath{};
    if (!windowsPath || !*windowsPath)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = windowsPath;
    out.trailingSeparator = IsSeparator(path.back());
    if (path[0] == '/') {
        // A Windows-form tail joined onto a Linux path ("/home/me\\Movies") still names folders: a
        // backslash never becomes part of a Linux file name.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::vector<std::string> parts = NonEmptyParts(path, '/');
        out.isRoot = parts.empty();
        out.native = ResolveComponents("/", parts, out);
        return TRUE;
    }
    if (path.size() >= 4 && path.compare(0, 4, "\\\\?\\") == 0)
        path.erase(0, 4);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return Fail(ERROR_BAD_NETPATH);
    bool hasDrive = path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0]));
    if (!hasDrive) {
        std::string cwd = WindowsPathFromLinux(CurrentDirectory());
        if (cwd.empty())
            return Fail(ERROR_PATH_NOT_FOUND);
        path = IsSeparator(path[0]) ? cwd.substr(0, 2) + path : cwd + "\\" + path;
    }
    // A double quote is allowed: Linux file names hold it, and the drive form must reach every file a
    // folder lists.
    if (path.find_first_of("<>|", 2) != std::string::npos || path.find(':', 2) != std::string::npos)
        return Fail(ERROR_INVALID_NAME);
    std::string root = DriveFolder(path[0]);
    if (root.empty())
        return Fail(ERROR_PATH_NOT_FOUND);
    std::vector<std::string> parts;
    size_t start = 2;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back(); // ".." at the root stays at the root
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    out.isRoot = parts.empty();
    out.native = ResolveComponents(root, parts, out);
    return TRUE;
}

int StatResolved(const ResolvedPath& path, struct stat& out) {
    if (path.statusKnown) {
        out = path.status;
        return 0;
    }
    return stat(path.native.c_str(), &out);
}

DWORD MissingError(const std::string& linuxPath) {
    size_t slash = linuxPath.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : linuxPath.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

} // namespace tlx::win32

std::string DriveFolder(char letter) {
    letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    if (letter < 'A' || letter > 'Z')
        return {};
    const char* configured = getenv((std::string("TALVIX_DRIVE_") + letter).c_str());
    const std::string folder = tlx::win32::DriveRoot(letter, configured);
    if (letter == 'C' && !tlx::win32::SetToAFolder(configured)) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            tlx::win32::MakeFolders(folder);
    }
    return folder;
}

BOOL LinuxPathFromWindows(LPCSTR windowsPath, std::string& linuxPath) {
    tlx::win32::ResolvedPath resolved;
    if (!tlx::win32::ResolvePath(windowsPath, resolved))
        return FALSE;
    linuxPath = resolved.native;
    return TRUE;
}

std::string LinuxPathOf(LPCSTR path) {
    std::string linuxPath;
    if (path && *path && LinuxPathFromWindows(path, linuxPath))
        return linuxPath;
    return path ? path : "";
}

std::string LinuxPathBesideProgram(const std::string& name) {
    const std::string program = tlx::win32::ProgramLinuxPath();
    return program.substr(0, program.find_last_of('/') + 1) + name;
}

std::string WindowsPathFromLinux(const std::string& linuxPath) {
    std::string path = linuxPath.empty() || linuxPath[0] != '/'
                           ? tlx::win32::JoinLinux(tlx::win32::CurrentDirectory(), linuxPath)
                           : linuxPath;
    // Drop "." components and doubled slashes so that the prefix test works on components.
    std::string clean;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            clean += "/" + part;
        start = end + 1;
    }
    if (clean.empty())
        clean = "/";
    // The drives the environment configures, from one pass over it (the first setting of a name
    // counts, as for getenv): a module listing names every library of the process this way.
    const char* configuredDrive[26] = {};
    constexpr size_t kPrefix = sizeof "TALVIX_DRIVE_" - 1;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        if (std::strncmp(e, "TALVIX_DRIVE_", kPrefix) == 0 && e[kPrefix] >= 'A' && e[kPrefix] <= 'Z' &&
            e[kPrefix + 1] == '=' && !configuredDrive[e[kPrefix] - 'A'])
            configuredDrive[e[kPrefix] - 'A'] = e + kPrefix + 2;
    }
    char bestLetter = 0;
    size_t bestLength = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Only the default's name for C:: naming a path does not create the folder.
        const std::string root = tlx::win32::DriveRoot(letter, configuredDrive[letter - 'A']);
        if (root.empty())
            continue;
        bool inside =
            root == "/" || clean == root || (clean.compare(0, root.size(), root) == 0 && clean[root.size()] == '/');
        size_t length = root == "/" ? 1 : root.size() + 1;
        if (inside && (bestLetter == 0 || length > bestLength)) {
            bestLetter = letter;
            bestLength = length;
        }
    }
    if (!bestLetter)
        return {};
    std::string rest = clean.size() > bestLength ? clean.substr(bestLength) : std::string();
    if (bestLength == 1 && !rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, bestLetter) + ":\\" + rest;
}

namespace {
bool HasDriveLetter(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0]));
}
} // namespace

std::string SystemPathFromUser(const std::string& typed) {
    size_t first = typed.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::string path = typed.substr(first, typed.find_last_not_of(" \t") + 1 - first);
    if (HasDriveLetter(path) || path[0] == '\\')
        return path;
    if (path == "~" || path.compare(0, 2, "~/") == 0)
        path = tlx::win32::HomeFolder() + path.substr(1);
    // The Linux form is taken whole: a backslash typed in it separates folders as a slash does.
    std::replace(path.begin(), path.end(), '\\', '/');
    return WindowsPathFromLinux(path);
}

std::string UserPathFromSystem(const std::string& systemPath) {
    if (!HasDriveLetter(systemPath))
        return systemPath;
    std::string root = DriveFolder(systemPath[0]);
    if (root.empty())
        return systemPath;
    std::string rest = systemPath.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (rest.empty() || rest[0] != '/')
        rest.insert(rest.begin(), '/');
    return root == "/" ? rest : root + (rest == "/" ? std::string() : rest);
}

/*
 * Takes backslash paths apart and rebuilds them as text, and turns special folder numbers into
 * paths the program can use. Most path calls build on RootLength, which marks the part that
 * shortening must not eat into. Combining, canonicalizing and relating paths work on string copies
 * and deliver through CopyPath, so their output buffers need MAX_PATH bytes; the remove, strip and
 * rename calls edit the caller's buffer in place. A folder lookup goes from number to Linux
 * folder, creates it if asked, then converts it to a Windows path.
 */
#include "platform/win32/ShellPath.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/PathParts.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tlx::win32 {
namespace {

// Looks at the first two characters alone, so "C:", "C:\a" and the drive-relative "C:a" all pass.
bool IsDriveRoot(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && isalpha((unsigned char)p[0]);
}

// Length of the root: "C:\" 3, "C:" 2, "\\server\share" up to the share's end, "\" 1, else 0.
size_t RootLength(const std::string& p) {
    if (IsDriveRoot(p))
        return p.size() >= 3 && p[2] == '\\' ? 3 : 2;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // The separator after the share stays outside the root: "\\srv\data\x" gives 10, while
        // "\\srv" or "\\srv\data" is root in full.
        size_t server = p.find('\\', 2);
        if (server == std::string::npos)
            return p.size();
        size_t share = p.find('\\', server + 1);
        return share == std::string::npos ? p.size() : share;
    }
    return !p.empty() && p[0] == '\\' ? 1 : 0;
}

// Resolves "." and ".." by text alone, without looking at the disk: "C:\a\..\b\" becomes "C:\b\".
// An empty result becomes "\".
std::string Canonical(const std::string& path) {
    size_t rootLength = RootLength(path);
    bool unc = rootLength >= 2 && path[0] == '\\' && path[1] == '\\';
    std::string root = path.substr(0, rootLength);
    std::string rest = path.substr(rootLength);
    bool trailing = !rest.empty() && rest.back() == '\\';
    std::vector<std::string> kept;
    for (const std::string& part : NonEmptyParts(rest, '\\')) {
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so a path can't climb above its root;
            // a relative "..\x" likewise becomes "x".
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            kept.push_back(part);
        }
    }
    std::string joined;
    for (const std::string& part : kept)
        joined += (joined.empty() ? "" : "\\") + part;
    std::string out = root;
    // A share root has no closing separator, so one is added before the first part; "C:\" brings
    // its own and "C:" must stay drive-relative. When no part is left, the trailing separator goes
    // too: "\\srv\data\" ends as "\\srv\data".
    if (!joined.empty()) {
        out += (unc ? "\\" : "") + joined;
        if (trailing)
            out += '\\';
    }
    return out.empty() ? "\\" : out;
}

// The buffer must hold MAX_PATH bytes. The longest text accepted is MAX_PATH - 1 characters plus
// the terminator; a longer one leaves an empty string rather than a cut path.
bool CopyPath(const std::string& text, LPSTR buffer) {
    if (text.size() >= MAX_PATH) {
        buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Stops at the root, so "C:\a\" loses its separator but "C:\" keeps it and doesn't turn into the
// drive-relative "C:".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > RootLength(path) && path.back() == '\\')
        path.pop_back();
    return path;
}

// PathRemoveFileSpec edits in place, so it gets a writable, terminated copy.
std::string FolderOf(const std::string& path) {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    buffer.resize(std::max<size_t>(buffer.size(), MAX_PATH));
    PathRemoveFileSpec(buffer.data());
    return buffer.data();
}

std::string HomeFolder() {
    const char* home = getenv("HOME");
    return home && *home == '/' ? home : "/";
}

// Takes the first line of user-dirs.dirs that sets the variable to an absolute path. With
// HOME=/home/u, XDG_MUSIC_DIR="$HOME/Musik" gives /home/u/Musik. A missing file yields no lines
// and leads to the fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallbackName) {
    std::string home = HomeFolder();
    const char* config = getenv("XDG_CONFIG_HOME");
    std::ifstream dirs((config && *config == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs");
    std::string line, key = std::string(variable) + "=";
    while (std::getline(dirs, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/" + fallbackName;
}

// An unset, empty or relative value counts as not set.
std::string EnvFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = getenv(variable);
    return value && *value == '/' ? value : HomeFolder() + "/" + fallbackBelowHome;
}

// The Linux folder of a special folder number, empty when the number is not known.
std::string SpecialFolder(int csidl) {
    switch (csidl) {
    case CSIDL_PERSONAL:
        return XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC:
        return XdgFolder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYVIDEO:
        return XdgFolder("XDG_VIDEOS_DIR", "Videos");
    case CSIDL_MYPICTURES:
        return XdgFolder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_DESKTOPDIRECTORY:
        return XdgFolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_APPDATA:
        return EnvFolder("XDG_CONFIG_HOME", ".config");
    case CSIDL_LOCAL_APPDATA:
        return EnvFolder("XDG_DATA_HOME", ".local/share");
    case CSIDL_COMMON_APPDATA:
        return DriveFolder('C') + "/ProgramData";
    case CSIDL_PROGRAM_FILES:
        return DriveFolder('C') + "/Program Files";
    case CSIDL_PROGRAM_FILES_COMMON:
        return DriveFolder('C') + "/Program Files/Common Files";
    default:
        return {};
    }
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the leading
// slash.
bool MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/')
            if (mkdir(path.substr(0, pos).c_str(), 0755) != 0 && errno != EEXIST)
                return false;
    // EEXIST is also reported for a plain file of that name, so the end result is checked to be a
    // folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

LPSTR PathCombine(LPSTR lpszDest, LPCSTR lpszDir, LPCSTR lpszFile) {
    if (!lpszDest)
        return nullptr;
    if (!lpszDir && !lpszFile) {
        lpszDest[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Both inputs are copied before the output is written, so lpszDest may be the same buffer as
    // either one.
    std::string dir = lpszDir ? lpszDir : "", file = lpszFile ? lpszFile : "";
    std::string joined;
    if (file.empty()) {
        joined = dir;
    } else if (IsDriveRoot(file) || (file.size() >= 2 && file[0] == '\\' && file[1] == '\\')) {
        joined = file;
    } else if (file[0] == '\\') {
        size_t root = RootLength(dir);
        // A file starting with "\" keeps just the drive or share of dir: "C:\a" and "\b" give
        // "C:\b". Two characters are taken from a drive because file supplies the separator.
        joined = (root >= 2 ? dir.substr(0, IsDriveRoot(dir) ? 2 : root) : std::string()) + file;
    } else {
        joined = dir.empty() || dir.back() == '\\' ? dir + file : dir + "\\" + file;
    }
    return CopyPath(Canonical(joined), lpszDest) ? lpszDest : nullptr;
}

BOOL PathCanonicalize(LPSTR lpszBuf, LPCSTR lpszPath) {
    if (!lpszBuf || !lpszPath)
        return Fail(ERROR_INVALID_PARAMETER);
    return CopyPath(Canonical(lpszPath), lpszBuf) ? TRUE : FALSE;
}

// From folder "C:\a\b" to "C:\a\c\f.txt" one part is shared, giving "..\c\f.txt". Without the
// directory attribute, the last part of pszFrom is taken as a file name and removed first.
// Different roots return FALSE and leave pszPath empty.
BOOL PathRelativePathTo(LPSTR pszPath, LPCSTR pszFrom, DWORD dwAttrFrom, LPCSTR pszTo, DWORD) {
    if (!pszPath || !pszFrom || !pszTo)
        return FALSE;
    std::string from = Canonical(pszFrom), to = Canonical(pszTo); // read before pszPath is written
    pszPath[0] = '\0';
    if (!(dwAttrFrom & FILE_ATTRIBUTE_DIRECTORY))
        from = FolderOf(from);
    from = WithoutTrailingSeparator(from);
    to = WithoutTrailingSeparator(to);
    size_t fromRoot = RootLength(from), toRoot = RootLength(to);
    if (!EqualNoCase(from.substr(0, fromRoot), to.substr(0, toRoot)))
        return FALSE;
    std::vector<std::string> a = NonEmptyParts(from.substr(fromRoot), '\\');
    std::vector<std::string> b = NonEmptyParts(to.substr(toRoot), '\\');
    size_t common = 0;
    while (common < a.size() && common < b.size() && EqualNoCase(a[common], b[common]))
        ++common;
    // The leading "." marks a target at or below the start folder, as in ".\c"; otherwise at least
    // one ".." follows, so the result is never empty.
    std::string result = common == a.size() ? "." : "";
    for (size_t i = common; i < a.size(); ++i)
        result += result.empty() ? ".." : "\\..";
    for (size_t i = common; i < b.size(); ++i)
        result += "\\" + b[i];
    return CopyPath(result, pszPath) ? TRUE : FALSE;
}

BOOL PathRemoveFileSpec(LPSTR pszPath) {
    if (!pszPath)
        return FALSE;
    std::string path = pszPath;
    size_t root = RootLength(path);
    if (path.size() <= root)
        return FALSE;
    size_t cut = path.find_last_of('\\');
    // A cut inside the root is moved to its end: "C:\a" becomes "C:\", not "C:". A bare "a"
    // becomes empty.
    size_t keep = cut == std::string::npos || cut < root ? root : cut;
    pszPath[keep] = '\0';
    return keep != path.size();
}

BOOL PathStripToRoot(LPSTR szRoot) {
    if (!szRoot)
        return FALSE;
    size_t root = RootLength(szRoot);
    szRoot[root] = '\0';
    return root > 0;
}

// Returns a pointer into pPath. A trailing separator stays with the name, so "C:\a\" gives "a\";
// without a match the whole path is returned.
LPSTR PathFindFileName(LPCSTR pPath) {
    if (!pPath)
        return nullptr;
    // From the end: the name starts after the last separator that is followed by more than a slash.
    for (size_t i = strlen(pPath); i-- > 0;) {
        LPCSTR p = pPath + i;
        if ((*p == '\\' || *p == '/' || *p == ':') && p[1] && p[1] != '\\' && p[1] != '/')
            return const_cast<LPSTR>(p + 1);
    }
    return const_cast<LPSTR>(pPath);
}

// Without an extension the result points at the terminator, not null, which lets
// PathRenameExtension append and PathRemoveExtension write there harmlessly. A space also ends the
// search so far: "a.b c" has none.
LPSTR PathFindExtension(LPCSTR pszPath) {
    if (!pszPath)
        return nullptr;
    LPCSTR dot = nullptr, p = pszPath;
    for (; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ' ') // a dot in a folder name is no extension
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return const_cast<LPSTR>(dot ? dot : p);
}

BOOL PathRenameExtension(LPSTR pszPath, LPCSTR pszExt) {
    if (!pszPath || !pszExt)
        return FALSE;
    LPSTR extension = PathFindExtension(pszPath);
    // Checked before writing, so a path that would grow too long stays unchanged. pszExt is copied
    // as given and must bring its own dot.
    if (static_cast<size_t>(extension - pszPath) + strlen(pszExt) >= MAX_PATH)
        return FALSE;
    strcpy(extension, pszExt);
    return TRUE;
}

void PathRemoveExtension(LPSTR pszPath) {
    if (pszPath)
        *PathFindExtension(pszPath) = '\0';
}

void PathStripPath(LPSTR pszPath) {
    if (!pszPath)
        return;
    LPSTR name = PathFindFileName(pszPath);
    // The name lies within the same buffer, so the ranges can overlap and memmove is required.
    if (name != pszPath)
        memmove(pszPath, name, strlen(name) + 1);
}

BOOL PathFileExists(LPCSTR pszPath) {
    return pszPath && GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL PathMatchSpec(LPCSTR pszFile, LPCSTR pszSpec) {
    if (!pszFile || !pszSpec)
        return FALSE;
    std::string specs = pszSpec;
    size_t start = 0;
    while (start <= specs.size()) {
        size_t end = specs.find(';', start);
        if (end == std::string::npos)
            end = specs.size();
        std::string spec = specs.substr(start, end - start);
        size_t first = spec.find_first_not_of(' ');
        spec = first == std::string::npos ? "" : spec.substr(first);
        while (!spec.empty() && spec.back() == ' ')
            spec.pop_back();
        // Empty entries in the ";" list match nothing, while "*.*" accepts names without a dot
        // too.
        if (!spec.empty() && (spec == "*.*" || WildcardMatch(spec, pszFile)))
            return TRUE;
        start = end + 1;
    }
    return FALSE;
}

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (!pszPath)
        return E_INVALIDARG;
    pszPath[0] = '\0';
    std::string folder = SpecialFolder(csidl & 0xFF); // the flags live in the high byte
    if (folder.empty())
        return E_INVALIDARG;
    struct stat st;
    bool exists = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // Without the create flag a missing folder still fills pszPath, and S_FALSE tells the caller
    // it isn't there.
    if (!exists && (csidl & CSIDL_FLAG_CREATE)) {
        if (!MakeFolders(folder))
            return E_FAIL;
        exists = true;
    }
    std::string windows = WindowsPathFromLinux(folder);
    if (windows.empty() || !CopyPath(windows, pszPath))
        return E_FAIL;
    return exists ? S_OK : S_FALSE;
}

HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath) {
    return SHGetFolderPath(hwnd, csidl, hToken, dwFlags, pszPath);
}

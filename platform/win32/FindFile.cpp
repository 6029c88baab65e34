// Directory search: FindFirstFile / FindNextFile / FindClose.
#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace tlx::win32 {
namespace {

// A search is a snapshot: FindFirstFile collects all matches at once and FindNextFile only steps
// through them, so files created or deleted meanwhile do not change an open search.
class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATA> entries;
    // Index of the entry FindNextFile hands out next. FindFirstFile returns entry 0 itself and
    // therefore sets this to 1.
    size_t next = 0;
};

// The platform's dot rules on top of plain wildcard matching.
bool MatchDos(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (WildcardMatch(pattern, name))
        return true;
    // The two fallbacks below apply only to names without a dot. For "read*.*" and "README" the
    // plain match fails for want of a dot, then "read*" is tried and matches.
    bool hasDot = name.find('.') != std::string::npos;
    // "name.*" also matches "name"; "*." matches names without an extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && !hasDot)
        return WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
    // "*." against "Makefile" becomes "*" and matches; "a.txt" has a dot and stays rejected.
    if (pattern.size() >= 2 && pattern.back() == '.' && !hasDot)
        return WildcardMatch(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

// The record of an entry from its stat.
bool FillFromStatus(const struct stat& st, const std::string& shownName, WIN32_FIND_DATA& data) {
    // cFileName needs room for the closing zero too, so a name may have at most MAX_PATH - 1
    // characters.
    if (shownName.size() >= MAX_PATH)
        return false; // cannot be named through this record
    FileStatus status = StatusFrom(st, shownName);
    // Clears the fields that are not set below, and the rest of cFileName, so that callers never
    // receive leftover stack bytes.
    memset(&data, 0, sizeof data);
    data.dwFileAttributes = status.attributes;
    data.ftCreationTime = status.creation;
    data.ftLastAccessTime = status.access;
    data.ftLastWriteTime = status.write;
    // The 64-bit size is split in two: 5 GiB is 0x140000000, giving high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(status.size);
    memcpy(data.cFileName, shownName.c_str(), shownName.size() + 1);
    return true;
}

bool FillEntry(const std::string& folder, const std::string& name, const std::string& shownName,
               WIN32_FIND_DATA& data) {
    struct stat st;
    std::string full = folder == "/" ? "/" + name : folder + "/" + name;
    // stat follows a symbolic link; lstat is the fallback that keeps a link with a missing target
    // in the listing, described by its own status. Both fail when the entry has vanished since the
    // folder was read.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
        return false;
    return FillFromStatus(st, shownName, data);
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

// Splits the text at its last separator into folder and pattern, so wildcards count only in the
// last part. A single name is resolved directly; a pattern reads the whole folder, sorts it and
// filters it.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text = lpFileName;
    size_t cut = text.find_last_of("\\/");
    std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    // The separator stays with the prefix: "C:\dir\*.txt" gives "C:\dir\" and "*.txt", and "C:\*"
    // keeps "C:\" rather than a bare "C:".
    std::string prefix = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    // A drive without a separator: "C:*.txt" gives the prefix "C:" and the pattern "*.txt".
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') {
        prefix = text.substr(0, 2);
        pattern = text.substr(2);
    }
    std::string folderText = prefix.empty() ? "." : prefix;
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND); // "C:\dir\" names no file
        return INVALID_HANDLE_VALUE;
    }
    const bool wildcard = pattern.find_first_of("*?") != std::string::npos;
    if (!wildcard) {
        // One name that exists as it is written (the usual case): what resolving saw answers at once.
        ResolvedPath file;
        WIN32_FIND_DATA data;
        // A condition that does not hold is no failure yet: control goes on to the folder check
        // below, which settles the error code.
        if (ResolvePath((prefix + pattern).c_str(), file) && file.statusKnown && !file.isRoot && pattern != "." &&
            pattern != ".." &&
            FillFromStatus(file.status, file.native.substr(file.native.find_last_of('/') + 1), data)) {
            auto find = std::make_shared<FindObject>();
            find->entries.push_back(data);
            *lpFindFileData = data;
            // The only entry is already delivered, so the next FindNextFile ends with
            // ERROR_NO_MORE_FILES.
            find->next = 1;
            SetLastError(ERROR_SUCCESS);
            return AddHandle(std::move(find));
        }
    }
    ResolvedPath folder;
    if (!ResolvePath(folderText.c_str(), folder))
        return INVALID_HANDLE_VALUE;
    struct stat st;
    // Checking the folder by itself separates a missing folder (ERROR_PATH_NOT_FOUND) from a
    // folder without a match (ERROR_FILE_NOT_FOUND).
    if (stat(folder.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    if (!wildcard) {
        // One name: found under its exact name or a case variant, shown as it is on disk.
        ResolvedPath file;
        std::string full = prefix + pattern;
        if (ResolvePath(full.c_str(), file) && !file.isRoot) {
            size_t slash = file.native.find_last_of('/');
            std::string name = file.native.substr(slash + 1);
            WIN32_FIND_DATA data;
            if (name != "." && name != ".." && FillEntry(folder.native, name, name, data))
                find->entries.push_back(data);
        }
    } else {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.native.c_str())) {
            while (dirent* entry = readdir(dir))
                names.push_back(entry->d_name);
            closedir(dir);
        }
        // In the order of the platform's own file system: by name, ignoring letter case.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Names that differ only in case can exist side by side here; comparing their bytes on
            // a tie keeps the order the same on each run.
            std::u32string fa = FoldCase(a), fb = FoldCase(b);
            return fa != fb ? fa < fb : a < b;
        });
        // "." and ".." first, and only inside a folder below a drive's root.
        std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n == "." || n == ".."; });
        for (const std::string& name : names) {
            bool dots = name == "." || name == "..";
            if (dots && folder.isRoot)
                continue;
            WIN32_FIND_DATA data;
            // An entry whose record cannot be filled is left out and does not end the search.
            if (MatchDos(pattern, name) && FillEntry(folder.native, name, name, data))
                find->entries.push_back(data);
        }
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::move(find));
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData) {
    auto find = HandleAs<FindObject>(hFindFile);
    // HandleAs has already set ERROR_INVALID_HANDLE, both for an unknown handle and for one of
    // another kind.
    if (!find)
        return FALSE;
    if (find->next >= find->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // The kind is checked before removal, so a handle to some other object stays in the table and
    // the call fails.
    if (!HandleAs<FindObject>(hFindFile))
        return FALSE;
    RemoveHandle(hFindFile);
    return TRUE;
}

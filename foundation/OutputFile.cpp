#include "foundation/OutputFile.h"

#include "foundation/xFilePath.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/SyncApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The folder part of a path in either form, with its separator; "" for a bare name.
CString FolderWithSeparator(const CString& path) {
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut < 0 ? CString() : path.Left(cut + 1);
}

std::atomic<unsigned> g_temporaryCount{0};

} // namespace

bool IsDeviceOrPipe(LPCSTR destination) {
    const DWORD attributes = destination ? GetFileAttributes(destination) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    HANDLE file = CreateFile(destination, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool CheckOutputName(LPCSTR destination, DWORD& error) {
    const CString path = destination ? destination : "";
    const CString folder = FolderWithSeparator(path);
    if (path.IsEmpty() || folder.GetLength() == path.GetLength()) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    const DWORD folderAttributes = folder.IsEmpty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributes(folder);
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = folderAttributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_SUCCESS)
            error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    // Looking the name up tells a name the file system cannot hold from one that is only missing.
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    error = ERROR_SUCCESS;
    return true;
}

CString CreateTemporaryBeside(LPCSTR destination, DWORD& error, HANDLE* opened) {
    if (opened)
        *opened = INVALID_HANDLE_VALUE;
    const CString folder = FolderWithSeparator(destination ? destination : "");
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tlx-%lu-%u.part", static_cast<unsigned long>(GetCurrentProcessId()),
                      g_temporaryCount.fetch_add(1));
        const CString temporary = folder + name;
        HANDLE file =
            CreateFile(temporary, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (opened)
                *opened = file;
            else
                CloseHandle(file);
            error = ERROR_SUCCESS;
            return temporary;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    return CString();
}

namespace {

// The name part of a path in either form.
CString NamePart(const CString& path) {
    return path.Mid(FolderWithSeparator(path).GetLength());
}

// Names an earlier file moved aside takes: ".tlx-<pid>-<n>.old-<its name>", so that what a run
// ended between two renames left can go back; the name is left out where it would not fit.
constexpr char kAsideMark[] = ".old";
constexpr int kLongestKeptName = 200;

CString AsideName(const CString& destination) {
    char name[64];
    std::snprintf(name, sizeof name, ".tlx-%lu-%u%s", static_cast<unsigned long>(GetCurrentProcessId()),
                  g_temporaryCount.fetch_add(1), kAsideMark);
    const CString own = NamePart(destination);
    return FolderWithSeparator(destination) + name + (own.GetLength() <= kLongestKeptName ? "-" + own : CString());
}

// Moves the file at `destination` aside under a free name of this process; false with the system
// error code (ERROR_FILE_NOT_FOUND when nothing is there any more).
bool MoveAside(const CString& destination, CString& aside, DWORD& error) {
    const DWORD attributes = GetFileAttributes(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ERROR_ACCESS_DENIED; // a folder is never replaced by a file
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside = AsideName(destination);
        // Never over an existing name: a link another user put there is not followed but refused.
        if (MoveFileEx(destination, aside, 0))
            return true;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool ReplaceMovingAside(LPCSTR temporary, LPCSTR destination, DWORD& error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (MoveFileEx(temporary, destination, 0)) // the name is free: nothing to replace
            return true;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return false;
        CString aside;
        if (!MoveAside(destination, aside, error)) {
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                continue; // removed meanwhile: the name is free again
            return false;
        }
        if (MoveFileEx(temporary, destination, 0)) {
            // Its name goes now, its blocks in the background; what cannot be removed now goes at
            // a later start.
            DeleteFileDetached(aside);
            return true;
        }
        error = GetLastError();
        // The earlier file back to its name; if even that fails, it stays whole under the aside
        // name, and the next start puts it back.
        MoveFileEx(aside, destination, 0);
        return false;
    }
    return false;
}

// A temporary name of this program: ".tlx-<pid>-<n>.part", or an aside name; the pid that made it
// and, for an aside name, the name of the file it was.
bool ParseTemporaryName(const char* name, unsigned long& pid, bool& aside, CString& was) {
    unsigned count = 0;
    int used = 0;
    if (std::sscanf(name, ".tlx-%lu-%u%n", &pid, &count, &used) != 2 || used == 0)
        return false;
    const std::string rest = name + used;
    aside = rest.rfind(kAsideMark, 0) == 0;
    if (!aside)
        return rest == ".part";
    const std::string after = rest.substr(sizeof kAsideMark - 1);
    if (!after.empty() && (after[0] != '-' || after.size() == 1))
        return false;
    was = after.empty() ? CString() : CString(after.c_str() + 1);
    return true;
}

} // namespace

int SweepAbandonedTemporaries(LPCSTR folder) {
    CString prefix = folder ? folder : "";
    if (prefix.IsEmpty())
        return 0;
    if (prefix.Right(1) != "\\" && prefix.Right(1) != "/")
        prefix += "\\";
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(prefix + ".tlx-*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        unsigned long pid = 0;
        bool aside = false;
        CString was;
        // Only names of the forms this program makes.
        if (!ParseTemporaryName(found.cFileName, pid, aside, was) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || pid == GetCurrentProcessId())
            continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
            CloseHandle(process); // its writer still runs
            continue;
        }
        const CString path = prefix + found.cFileName;
        // An earlier file whose name no output took goes back; otherwise the output is in place.
        if ((aside && !was.IsEmpty() && MoveFileEx(path, prefix + was, 0)) || DeleteFileDetached(path))
            ++removed;
    } while (FindNextFile(search, &found));
    FindClose(search);
    return removed;
}

namespace {
std::string MarkIn(LPCSTR folder) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += path.find('\\') != std::string::npos ? "\\" : "/";
    return path + kUnfinishedMark;
}
} // namespace

bool MarkFolderUnfinished(LPCSTR folder) {
    HANDLE mark =
        CreateFile(MarkIn(folder).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return false;
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    const bool ok =
        WriteFile(mark, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr) && written == pid.size();
    return CloseHandle(mark) && ok;
}

void UnmarkFolder(LPCSTR folder) {
    DeleteFile(MarkIn(folder).c_str());
}

bool MarkedByEndedRun(LPCSTR folder) {
    HANDLE mark = CreateFile(MarkIn(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return false;
    char text[24] = "";
    DWORD read = 0;
    ReadFile(mark, text, sizeof text - 1, &read, nullptr);
    CloseHandle(mark);
    const unsigned long pid = std::strtoul(text, nullptr, 10);
    if (pid == 0)
        return true; // a mark cut short by the kill
    if (pid == GetCurrentProcessId())
        return false;
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
        CloseHandle(process); // its run goes on
        return false;
    }
    return true;
}

bool ReplaceWithTemporary(LPCSTR temporary, LPCSTR destination, DWORD& error, Replacing how) {
    if (how == Replacing::MovingAside ? ReplaceMovingAside(temporary, destination, error)
                                      : MoveFileEx(temporary, destination, MOVEFILE_REPLACE_EXISTING)) {
        error = ERROR_SUCCESS;
        return true;
    }
    if (how == Replacing::Atomically)
        error = GetLastError();
    return false;
}

CString WithSystemError(LPCSTR what, DWORD error) {
    // A system error carried in an HRESULT has the error's own text.
    if ((error & 0xFFFF0000u) == 0x80070000u)
        error &= 0xFFFFu;
    CString text;
    if (error == ERROR_SUCCESS || !GetSystemErrorText(error, text))
        return CString(what ? what : "");
    return CString(what ? what : "") + ": " + text;
}

bool PendingOutput::Begin(LPCSTR destination, DWORD& error, HANDLE* opened) {
    Abandon();
    if (opened)
        *opened = INVALID_HANDLE_VALUE;
    if (!CheckOutputName(destination, error))
        return false;
    m_inPlace = IsDeviceOrPipe(destination);
    // An earlier file's cached pages would only be in the way of the new file's: the memory is
    // freed while the output is written, not taken back page by page under the writer.
    if (!m_inPlace && GetFileAttributes(destination) != INVALID_FILE_ATTRIBUTES)
        DropFileCacheDetached(destination);
    m_temporary = m_inPlace ? CString(destination) : CreateTemporaryBeside(destination, error, opened);
    if (m_temporary.IsEmpty())
        return false;
    m_destination = destination;
    return true;
}

bool PendingOutput::Commit(DWORD& error, Replacing how) {
    if (m_temporary.IsEmpty()) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    if (!m_inPlace && !ReplaceWithTemporary(m_temporary, m_destination, error, how)) {
        Abandon();
        return false;
    }
    m_temporary.Empty();
    error = ERROR_SUCCESS;
    return true;
}

void PendingOutput::Abandon() {
    if (!m_temporary.IsEmpty() && !m_inPlace)
        DeleteFileDetached(m_temporary); // a stopped job does not wait for its output's blocks
    m_temporary.Empty();
    m_inPlace = false;
}

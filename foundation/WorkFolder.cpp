/*
 * Makes a run's private work folder, deletes it, and clears away those left behind by processes
 * that have ended. The process id in the folder's name joins the two sides: Create writes it, and
 * the sweep parses it back to ask whether the maker still runs. Both ways of removal go through
 * one helper, which deletes plain files but no subfolders.
 */
#include "foundation/WorkFolder.h"

#include "foundation/OutputFile.h"
#include "foundation/xFilePath.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/PrivateFolder.h"
#include "platform/win32/SyncApi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<unsigned> g_folderCount{0};

// The process that made a work folder of this name; 0 for a name of another form.
unsigned long MakerOf(const char* name) {
    unsigned long pid = 0;
    unsigned count = 0;
    int end = 0;
    // %n is not counted in sscanf's result, so 2 means both numbers were read, and end stays 0
    // unless ".work" matched too. ".tlx-812-3.work" gives pid 812 and end 15, where the name
    // stops; ".tlx-812-3.work.bak" has a '.' at 15 and is refused.
    if (std::sscanf(name, ".tlx-%lu-%u.work%n", &pid, &count, &end) != 2 || end == 0 || name[end] != '\0')
        return 0;
    return pid;
}

bool Running(unsigned long pid) {
    if (pid == GetCurrentProcessId())
        return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    CloseHandle(process);
    return true;
}

// Removes the files of the folder, its mark last (a removal cut short leaves a folder still marked),
// then the folder when nothing else is in it.
void RemoveRunFolder(const CString& folder) {
    const xFilePath path(folder);
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(path.Combine("*").GetPath(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The directory test also passes over the "." and ".." entries of the search.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(found.cFileName, kUnfinishedMark))
                DeleteFile(path.Combine(found.cFileName).GetPath());
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    UnmarkFolder(folder);
    RemoveDirectory(folder);
}

} // namespace

bool WorkFolder::Create(LPCSTR parent, DWORD& error) {
    // A second Create on the same object first deletes the earlier folder with its files, even if
    // the new one then cannot be made.
    Remove();
    const xFilePath where(parent ? parent : "");
    if (where.IsEmpty() || !where.EnsureFolder()) {
        error = where.IsEmpty() ? ERROR_PATH_NOT_FOUND : GetLastError();
        // A false return must carry a real error code, also when the failed call left none.
        if (error == ERROR_SUCCESS)
            error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tlx-%lu-%u.work", static_cast<unsigned long>(GetCurrentProcessId()),
                      g_folderCount.fetch_add(1));
        const CString folder = where.Combine(name).GetPath();
        if (!CreatePrivateDirectory(folder)) {
            error = GetLastError();
            // The name is taken, for instance by a folder left from an earlier process with the
            // same id; the counter has already moved on, so the next attempt tries another number.
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        if (!MarkFolderUnfinished(folder)) {
            // The error is read before RemoveDirectory, which could overwrite it. m_path is still
            // empty here, so Remove has nothing to undo.
            error = GetLastError();
            RemoveDirectory(folder);
            return false;
        }
        m_path = folder;
        error = ERROR_SUCCESS;
        return true;
    }
    return false;
}

CString WorkFolder::File(LPCSTR name) const {
    return xFilePath(m_path).Combine(name).GetPath();
}

void WorkFolder::Remove() {
    if (m_path.IsEmpty())
        return;
    RemoveRunFolder(m_path);
    // The emptied path makes a repeated call, such as the destructor's, do nothing.
    m_path.Empty();
}

int SweepAbandonedWorkFolders(LPCSTR parent) {
    if (!parent || !*parent)
        return 0;
    const xFilePath where(parent);
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(where.Combine(".tlx-*.work").GetPath(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        const unsigned long pid = MakerOf(found.cFileName);
        const CString folder = where.Combine(found.cFileName).GetPath();
        // The search pattern is looser than the name's form, so MakerOf decides. In this do-while
        // loop, continue goes on to FindNextFile.
        if (pid == 0 || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || Running(pid) ||
            !IsPrivateDirectory(folder))
            continue;
        if (!MarkedByEndedRun(folder)) {
            RemoveDirectory(folder); // a run killed before it marked its folder left it empty
            continue;
        }
        RemoveRunFolder(folder);
        // Counts the folder only when it is really gone; one kept by a subfolder adds 0.
        removed += GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES;
    } while (FindNextFile(search, &found));
    FindClose(search);
    return removed;
}

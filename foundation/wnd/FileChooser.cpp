/*
 * Shows the system's open dialog and returns the chosen files as full paths, remembering their
 * folder under a key for the next time. The vector form does the work, and the map and list forms
 * repackage its result. A small helper sets up the look of list views.
 */
#include "foundation/wnd/ShellHelpers.h"

#include "platform/comctl/CommDlg.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The dialog's filter form: the '|' separators become zeros (the text ends in two of them).
std::string DialogFilter(UINT id) {
    CString text;
    text.LoadString(id);
    std::string filter(static_cast<LPCSTR>(text));
    std::replace(filter.begin(), filter.end(), '|', '\0');
    // "Text|*.txt" becomes "Text", a zero, "*.txt" and two zeros. The zeros inside mean the result
    // must be passed on as a std::string, not copied as a C string.
    filter.append(2, '\0');
    return filter;
}

bool IsFolder(const char* path) {
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool BrowseForFiles(UINT filterId, std::vector<CString>& paths, const char* key) {
    const std::string filter = DialogFilter(filterId);
    CString& remembered = GetLayoutMemory().Text(key);
    // A copy, so the pointer given to the dialog does not depend on the stored setting.
    const CString initial = remembered;
    // Starts zeroed because the dialog reads this buffer as the initial file name.
    std::vector<char> buffer(24000, '\0');
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    CWnd* main = AfxGetMainWnd();
    ofn.hwndOwner = main ? main->m_hWnd : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = key && !initial.IsEmpty() ? static_cast<LPCSTR>(initial) : nullptr;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    if (!GetOpenFileName(&ofn))
        return false;

    // One file: its full path. Several: the folder, then the names, each ending in a zero.
    const char* first = buffer.data();
    std::vector<std::string> chosen;
    if (IsFolder(first)) {
        // "C:\Media", "a.avi" and "b.avi" give "C:\Media\a.avi" and "C:\Media\b.avi"; a root such
        // as "C:\" already ends in its separator. An empty name ends the list.
        for (const char* name = first + std::strlen(first) + 1; *name; name += std::strlen(name) + 1)
            chosen.push_back(std::string(first) + (std::string(first).ends_with("\\") ? "" : "\\") + name);
        GetLayoutMemory().Text(key) = first;
    } else {
        chosen.push_back(first);
        std::string folder(first);
        // "C:\Media\a.avi" leaves "C:\Media". Without a backslash the search returns npos, which
        // min turns into the size, so erase removes nothing instead of throwing.
        folder.erase(std::min(folder.size(), folder.find_last_of('\\')));
        GetLayoutMemory().Text(key) = folder.c_str();
    }
    for (const std::string& path : chosen)
        paths.push_back(path.c_str());
    return true;
}

bool BrowseForFiles(UINT filterId, CMapStringToString& paths, const char* key) {
    std::vector<CString> chosen;
    if (!BrowseForFiles(filterId, chosen, key))
        return false;
    // The path is both key and value, so a path already in the map stays a single entry.
    for (const CString& path : chosen)
        paths.SetAt(path, path);
    return true;
}

// The list is empty when the dialog is cancelled or fails.
std::vector<CString> BrowseForFileList(UINT filterId, const char* key) {
    std::vector<CString> paths;
    BrowseForFiles(filterId, paths, key);
    return paths;
}

void SetListViewStyle(xDataList& list, bool systemImages) {
    // The mask covers all the bits, so extended styles not named here are switched off.
    list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, ~DWORD(0), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    if (systemImages)
        list.UseSystemImageLists();
}

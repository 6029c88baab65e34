/*
 * Wraps the platform's open, save and folder dialogs in calls that take a '|'-separated filter or
 * a title and give back a path. The xFilePath methods start from the object's current path and
 * change it only after a choice, while BrowseForFile starts with an empty name and returns a
 * pointer into its own static text. The folder dialog gets its start folder through a callback
 * that reads a shared static, so that static is filled before the dialog opens.
 */
#include "foundation/wnd/FileDialogs.h"

#include "platform/comctl/CommDlg.h"
#include "platform/comctl/ItemIdList.h"
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/win32/UserPaths.h"

#include <string>
#include <vector>

namespace {

constexpr DWORD kPathCapacity = 1024;
constexpr DWORD kFolderCapacity = 8192;

// The filter in the platform's form: every '|' a NUL (the text ends in two of them).
std::string PlatformFilter(LPCSTR filter) {
    // A null filter counts as empty. The ten characters of "Text|*.txt" become eleven with the
    // added NUL, and the terminator of c_str() is the second NUL that closes the list.
    std::string out = filter ? filter : "";
    for (char& c : out)
        if (c == '|')
            c = '\0';
    out.push_back('\0');
    return out;
}

CString& StartFolder() {
    static CString folder;
    return folder;
}

int CALLBACK FolderCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM) {
    // The start folder can be selected only once the dialog's window exists, which this message
    // signals.
    if (message == BFFM_INITIALIZED) {
        ::SendMessage(dialog, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(LPCSTR(StartFolder())));
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        // An item without a file system path, such as a virtual folder, leaves the status text as
        // it was.
        if (SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
            const std::string shown = UserPathFromSystem(path);
            ::SendMessage(dialog, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
    }
    return 0;
}

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

// The Save or Open dialog starting from `initial`; the chosen path, or false on Cancel.
// A name typed without an extension gets `defaultExtension` (none when null or empty).
bool RunPathDialog(bool save, const CString& filter, DWORD flags, const CString& initial, CString& chosen,
                   LPCSTR defaultExtension = nullptr) {
    std::vector<char> file(kPathCapacity, '\0');
    // One byte of the 1024 stays free: at most 1023 characters go into the zero-filled buffer, so
    // the text is terminated whatever its length.
    CString start = initial.Left(int(kPathCapacity) - 1);
    std::copy(start.GetString(), start.GetString() + start.GetLength(), file.begin());
    // The structure below holds bare pointers into this string and the buffer, so both must live
    // until the dialog returns.
    std::string platformFilter = PlatformFilter(filter);
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ::GetForegroundWindow();
    ofn.lpstrFilter = filter.IsEmpty() ? nullptr : platformFilter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathCapacity;
    ofn.Flags = flags;
    ofn.lpstrDefExt = defaultExtension && *defaultExtension ? defaultExtension : nullptr;
    if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn)))
        return false;
    chosen = file.data();
    return true;
}

} // namespace

bool xFilePath::ShowSaveDialog(const CString& filter, LPCSTR defaultExtension) {
    CString chosen; // a typed name without an extension gets the default one, so the Open filter lists it
    if (!RunPathDialog(true, filter, OFN_ENABLESIZING, m_strPath, chosen, defaultExtension))
        return false;
    SetPath(chosen);
    m_nIconIndex = -1;
    return true;
}

bool xFilePath::ShowOpenDialog(const CString& filter) {
    CString chosen;
    if (!RunPathDialog(false, filter, OFN_ENABLESIZING | OFN_FILEMUSTEXIST, m_strPath, chosen))
        return false;
    SetPath(chosen);
    m_nIconIndex = -1;
    return true;
}

bool xFilePath::BrowseForFolder(LPCSTR title, bool noNewFolderButton) {
    StartFolder() = m_strPath;
    BROWSEINFO bi = {};
    bi.hwndOwner = MainWindow();
    bi.lpszTitle = title;
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_STATUSTEXT |
                 (noNewFolderButton ? BIF_NONEWFOLDERBUTTON : 0);
    bi.lpfn = FolderCallback;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&bi);
    if (!chosen)
        return false;
    std::vector<char> folder(kFolderCapacity, '\0');
    bool ok = SHGetPathFromIDList(chosen, folder.data()) != FALSE;
    // Freed before the result is tested, so that a failed conversion does not leak the item list.
    ILFree(chosen);
    if (!ok)
        return false;
    SetPath(folder.data());
    return true;
}

const char* BrowseForFile(LPCSTR filter, bool open, LPCSTR defaultExtension) {
    // Static because the returned pointer must outlive the call; on Cancel the previous text stays
    // in it.
    static CString chosen;
    std::vector<char> file(kPathCapacity, '\0');
    std::string platformFilter = PlatformFilter(filter);
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = MainWindow();
    ofn.lpstrFilter = filter && *filter ? platformFilter.c_str() : nullptr;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathCapacity;
    ofn.lpstrDefExt = defaultExtension;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    if (!(open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn)))
        return nullptr;
    chosen = file.data();
    return chosen;
}

const char* BrowseForFileById(UINT filterId, bool open, LPCSTR defaultExtension) {
    CString filter;
    filter.LoadString(filterId);
    return BrowseForFile(filter, open, defaultExtension);
}

/*
 * Shows the shell's folder dialog and writes the choice back into the caller's text. The start
 * folder passes through a global, which BrowseCallback reads once the dialog reports that it is
 * ready, so it must be set before the dialog opens.
 */
#include "app/ShellHelpers.h"

#include "platform/comctl/CommDlg.h"
#include "platform/comctl/ItemIdList.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The folder the browser opens at; one program-wide text, overwritten by each call.
CString g_initialFolder;

int CALLBACK BrowseCallback(HWND browser, UINT msg, LPARAM lParam, LPARAM) {
    if (msg == BFFM_INITIALIZED) {
        // TRUE says that the selection is given as a path and not as an item id list.
        SendMessage(browser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(g_initialFolder)));
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        if (SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessage(browser, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

} // namespace

bool BrowseForFolder(CString& folder, LPCSTR title, bool hideNewFolder) {
    g_initialFolder = folder;
    char display[MAX_PATH] = "";
    BROWSEINFO bi{};
    bi.hwndOwner = MainWindow();
    bi.pszDisplayName = display;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
    if (hideNewFolder)
        bi.ulFlags |= BIF_NONEWFOLDERBUTTON;
    bi.lpfn = BrowseCallback;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&bi);
    if (!chosen)
        return false;
    std::vector<char> path(8192, '\0');
    const bool read = SHGetPathFromIDList(chosen, path.data()) != FALSE;
    // The shell hands the id list over to the caller, so it is freed before the result is tested.
    // On failure, as on cancel, the caller's folder stays unchanged.
    ILFree(chosen);
    if (read)
        folder = path.data();
    return read;
}

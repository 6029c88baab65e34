// The folder browser: the places (home, the file system, mounted media) as the roots of a tree whose
// branches are read when they open, the program's callback told when the dialog starts and whenever the
// selection changes, and the chosen folder answered as an item list.
#include "platform/comctl/DialogFrame.h"
#include "platform/comctl/ItemIdList.h"
#include "platform/comctl/ShellFileInfo.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/FileApi.h"

#include <strings.h>

namespace tlx::comctl::dialogs {

namespace {

// SHBrowseForFolder keeps one Browser on its stack for the life of the modal dialog and hands it
// to Proc, which stores it in the window and passes it to the helpers. Each tree item carries an
// index into the Browser's path and loaded lists, so the tree and those lists grow together in
// AddNode. Expanding a branch or walking to a path goes through Load; a changed caret comes back
// as a notification and goes on to the callback. OK copies the choice into the Browser while the
// tree still exists, and the result is built from that copy after the dialog has closed.
enum : int { kTitle = 0x3742, kStatus = 0x3743, kTree = 0x3741, kNewFolder = 0x3746 };

struct Browser {
    BROWSEINFO* bi = nullptr;
    // Entries are appended and not removed while the dialog lives, so an index held by a tree item
    // stays valid.
    std::vector<std::string> paths; // by item parameter
    // Runs parallel to paths: both must have an entry for the same index, as Load and NewFolder
    // look up one with the index of the other.
    std::vector<bool> loaded;
    std::string chosen;
    std::string chosenName;
    int chosenIcon = 0;
    bool ready = false; // BFFM_INITIALIZED comes first; selection changes before it are not told
    int told = 0;       // BFFM_SELCHANGED sent
};

HWND Tree(HWND dlg) {
    return GetDlgItem(dlg, kTree);
}

// Registers the path and inserts the tree item in one step. Both lists are extended before the
// insert message is sent, so a notification raised during the insert already finds its entry.
HTREEITEM AddNode(HWND dlg, Browser& b, HTREEITEM parent, const std::string& text, const std::string& path, int icon) {
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    ins.item.pszText = const_cast<LPSTR>(text.c_str());
    // The index is the size before the push below: with two nodes present the new one gets 2,
    // which is where its path lands.
    ins.item.lParam = static_cast<LPARAM>(b.paths.size());
    ins.item.iImage = icon;
    ins.item.iSelectedImage = icon == kIconFolder ? kIconFolderOpen : icon;
    ins.item.cChildren = 1; // known when the branch first opens
    b.paths.push_back(path);
    b.loaded.push_back(false);
    return reinterpret_cast<HTREEITEM>(SendMessage(Tree(dlg), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Answers -1 for a null item or a failed query; real indices start at 0, so callers can test for a
// negative value.
LPARAM ParamOf(HWND dlg, HTREEITEM item) {
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    if (!item || !SendMessage(Tree(dlg), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
        return -1;
    return it.lParam;
}

// Fills a branch at most once. TVN_ITEMEXPANDING, SelectPath and NewFolder can all ask for the
// same branch, and the loaded flag keeps its children from being added twice.
void Load(HWND dlg, Browser& b, HTREEITEM item) {
    LPARAM at = ParamOf(dlg, item);
    if (at < 0 || b.loaded[static_cast<size_t>(at)])
        return;
    b.loaded[static_cast<size_t>(at)] = true;
    // A copy, not a reference: AddNode appends to paths inside the loop, and a reallocation would
    // leave a reference dangling.
    std::string folder = b.paths[static_cast<size_t>(at)];
    bool files = b.bi->ulFlags & BIF_BROWSEINCLUDEFILES;
    int added = 0;
    for (const Entry& e : ListFolder(folder)) {
        if (!e.folder && !files)
            continue;
        HTREEITEM child = AddNode(dlg, b, item, e.name, JoinPath(folder, e.name), IconForName(e.name, e.folder));
        // AddNode gives every item an expand button; a file cannot open, so the zeroed cChildren
        // in this record takes the button away again.
        if (!e.folder) {
            TVITEM it{};
            it.mask = TVIF_CHILDREN;
            it.hItem = child;
            SendMessage(Tree(dlg), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
        }
        ++added;
    }
    // Counts the children shown, not those on disk: a folder holding nothing but files loses its
    // button too unless BIF_BROWSEINCLUDEFILES is set.
    if (!added) {
        TVITEM it{};
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        it.cChildren = 0;
        SendMessage(Tree(dlg), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
}

bool SamePath(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trimmed(std::string p) {
    // The limit of 3 keeps a drive root whole: "C:\Data\" becomes "C:\Data", while "C:\" keeps the
    // separator that makes it a root.
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    return p;
}

// Selects the folder of a path: from the place that holds it most closely, down branch by branch.
bool SelectPath(HWND dlg, Browser& b, const std::string& wanted) {
    std::string path = Trimmed(wanted);
    HWND tree = Tree(dlg);
    HTREEITEM best = nullptr;
    size_t bestLength = 0;
    for (HTREEITEM i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); i;
         i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i)))) {
        std::string root = Trimmed(b.paths[static_cast<size_t>(ParamOf(dlg, i))]);
        // A bare prefix is not enough: "C:\Data" holds "C:\Data\x" but not "C:\Database", because
        // a backslash must follow it. A root such as "C:\" already ends in one, so any longer path
        // that starts with it counts.
        bool holds = SamePath(root, path) ||
                     (path.size() > root.size() && strncasecmp(root.c_str(), path.c_str(), root.size()) == 0 &&
                      (root.back() == '\\' || path[root.size()] == '\\'));
        // The longest match wins: for "C:\Users\me\x", a place at "C:\Users\me" (11 characters)
        // beats "C:\" (3). Between equal lengths the earlier one stays.
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (!best)
        return false;
    HTREEITEM at = best;
    // Each turn goes one level deeper and ends at the wanted path or where no child leads on. In
    // the latter case the deepest item reached is selected and the answer is still true, so true
    // does not prove that the whole path was found.
    while (!SamePath(Trimmed(b.paths[static_cast<size_t>(ParamOf(dlg, at))]), path)) {
        // An unopened branch has no child items yet, so it must be read before its children are
        // searched.
        Load(dlg, b, at);
        HTREEITEM next = nullptr;
        for (HTREEITEM c = reinterpret_cast<HTREEITEM>(
                 SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(at)));
             c; c = reinterpret_cast<HTREEITEM>(
                    SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)))) {
            std::string p = Trimmed(b.paths[static_cast<size_t>(ParamOf(dlg, c))]);
            if (SamePath(p, path) || (strncasecmp(p.c_str(), path.c_str(), p.size()) == 0 && path.size() > p.size() &&
                                      path[p.size()] == '\\')) {
                next = c;
                break;
            }
        }
        if (!next)
            break;
        at = next;
    }
    // Moving the caret makes the tree send TVN_SELCHANGED, which is how a selection made here
    // reaches the callback.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(at));
    return true;
}

// An empty string means that nothing is selected; the callers use it as their test for that.
std::string SelectedPath(HWND dlg, const Browser& b) {
    HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessage(Tree(dlg), TVM_GETNEXTITEM, TVGN_CARET, 0));
    LPARAM at = ParamOf(dlg, sel);
    return at < 0 ? std::string() : b.paths[static_cast<size_t>(at)];
}

void Callback(HWND dlg, Browser& b, UINT msg, LPARAM lParam) {
    if (b.bi->lpfn)
        b.bi->lpfn(dlg, msg, lParam, b.bi->lParam);
}

// Counts first, then calls out, so Init can see that a selection was told even when it happened
// inside the BFFM_INITIALIZED call.
void TellSelection(HWND dlg, Browser& b) {
    ++b.told;
    std::string path = SelectedPath(dlg, b);
    LPITEMIDLIST pidl = path.empty() ? nullptr : ILCreateFromPath(path.c_str());
    Callback(dlg, b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
    // The item list lives just for the duration of the call; a callback that wants to keep it has
    // to copy it.
    ILFree(pidl);
}

// Creates the folder on disk first and then brings the tree into line, so a failed creation leaves
// the tree as it was.
void NewFolder(HWND dlg, Browser& b) {
    HWND tree = Tree(dlg);
    HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    std::string parent = SelectedPath(dlg, b);
    if (parent.empty())
        return;
    std::string base = Say("New Folder", "Neuer Ordner");
    std::string name = base;
    // Tries "New Folder", then "New Folder (2)", "New Folder (3)" and so on, until the attributes
    // of a name cannot be read, which is taken to mean that it is free.
    for (int n = 2; GetFileAttributes(JoinPath(parent, name).c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        name = base + " (" + std::to_string(n) + ")";
    std::string path = JoinPath(parent, name);
    if (!CreateDirectory(path.c_str(), nullptr)) {
        MessageBox(dlg, Say("The folder could not be created.", "Der Ordner konnte nicht erstellt werden."),
                   Say("Browse for Folder", "Ordner suchen"), MB_OK | MB_ICONWARNING);
        return;
    }
    // The parent path was not empty, so an item is selected and this index is valid.
    LPARAM at = ParamOf(dlg, sel);
    // The folder already exists on disk here. Reading an unread branch picks it up, so adding it
    // by hand as well would show it twice; a branch already read is not read again and needs the
    // node added.
    if (!b.loaded[static_cast<size_t>(at)])
        Load(dlg, b, sel); // reads the new folder with the others
    else
        AddNode(dlg, b, sel, name, path, kIconFolder);
    SelectPath(dlg, b, path);
}

// Order matters: the controls and roots come first, then the first selection, then ready, and the
// callback last, so that it can send its BFFM messages to a complete dialog.
void Init(HWND dlg, Browser& b) {
    SetWindowText(dlg, Say("Browse for Folder", "Ordner suchen"));
    UINT flags = b.bi->ulFlags;
    AddControl(dlg, "Static", b.bi->lpszTitle ? b.bi->lpszTitle : "", kTitle, SS_NOPREFIX, 7, 6, 216, 18);
    if (flags & BIF_STATUSTEXT)
        AddControl(dlg, "Static", "", kStatus, SS_NOPREFIX | SS_ENDELLIPSIS, 7, 26, 216, 8);
    HWND tree = AddControl(dlg, WC_TREEVIEW, "", kTree,
                           TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                           7, 36, 216, 134);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(SystemImageList(true)));
    if ((flags & BIF_NEWDIALOGSTYLE) && !(flags & BIF_NONEWFOLDERBUTTON))
        AddControl(dlg, "Button", Say("&Make New Folder", "&Neuen Ordner erstellen"), kNewFolder,
                   BS_PUSHBUTTON | WS_TABSTOP, 7, 178, 92, 14);
    AddControl(dlg, "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 113, 178, 50, 14);
    AddControl(dlg, "Button", Say("Cancel", "Abbrechen"), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 168, 178, 55, 14);
    std::string root = PathOfItemList(b.bi->pidlRoot);
    // A root that yields a path becomes the single root of the tree; otherwise the places fill the
    // top level.
    if (!root.empty()) {
        SHFILEINFO info{};
        SHGetFileInfo(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
        AddNode(dlg, b, TVI_ROOT, info.szDisplayName, root, kIconFolder);
    } else {
        for (const Place& p : Places())
            AddNode(dlg, b, TVI_ROOT, p.name, p.path, p.icon);
    }
    HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // Done while ready is still false, so the resulting notification is not passed to the callback
    // ahead of BFFM_INITIALIZED.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    SetFocus(tree);
    // Set before the call so that a selection the callback makes while handling BFFM_INITIALIZED
    // is reported at once; told is then above zero and the fallback below stays quiet.
    b.ready = true;
    Callback(dlg, b, BFFM_INITIALIZED, 0);
    if (!b.told) // the callback left the first place selected: it hears of that selection too
        TellSelection(dlg, b);
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before Init runs: filling and selecting in the tree sends WM_NOTIFY back here,
        // and that branch dereferences the pointer.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        Init(dlg, *reinterpret_cast<Browser*>(lParam));
        // FALSE keeps the dialog manager from moving the focus away from the tree, where Init has
        // put it.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            std::string path = SelectedPath(dlg, *b);
            // With nothing selected, OK does nothing and the dialog stays open.
            if (path.empty())
                return TRUE;
            HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessage(Tree(dlg), TVM_GETNEXTITEM, TVGN_CARET, 0));
            char text[MAX_PATH] = "";
            TVITEM it{};
            it.mask = TVIF_TEXT | TVIF_IMAGE;
            it.hItem = sel;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            SendMessage(Tree(dlg), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
            b->chosen = path;
            b->chosenName = text;
            b->chosenIcon = it.iImage;
            EndDialog(dlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        case kNewFolder:
            NewFolder(dlg, *b);
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
        if (nm->hdr.idFrom != static_cast<UINT_PTR>(kTree))
            break;
        // The notification arrives before the branch opens, so the children read here are in place
        // when it is drawn. Collapsing has another action and is passed over.
        if (nm->hdr.code == TVN_ITEMEXPANDING && nm->action == TVE_EXPAND) {
            Load(dlg, *b, nm->itemNew.hItem);
        } else if (nm->hdr.code == TVN_SELCHANGED && b->ready) {
            TellSelection(dlg, *b);
        }
        // A dialog procedure returns its notification result through this slot; zero lets the
        // expansion go ahead, where a nonzero value would forbid it.
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    // The callback or program sends this to the dialog window. A nonzero wParam means that lParam
    // is text, zero that it is an item list; BFFM_SETEXPANDED reads its parameters the same way.
    case BFFM_SETSELECTION: {
        std::string path = wParam ? CopyText(reinterpret_cast<LPCSTR>(lParam))
                                  : PathOfItemList(reinterpret_cast<LPCITEMIDLIST>(lParam));
        SelectPath(dlg, *b, path);
        return TRUE;
    }
    case BFFM_SETEXPANDED: {
        std::string path = wParam ? CopyText(reinterpret_cast<LPCSTR>(lParam))
                                  : PathOfItemList(reinterpret_cast<LPCITEMIDLIST>(lParam));
        if (SelectPath(dlg, *b, path)) {
            // Asks the tree for the item, since SelectPath may have stopped at an ancestor of the
            // wanted path; that ancestor is then the one expanded.
            HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessage(Tree(dlg), TVM_GETNEXTITEM, TVGN_CARET, 0));
            SendMessage(Tree(dlg), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sel));
        }
        return TRUE;
    }
    case BFFM_SETSTATUSTEXT:
        SetDlgItemText(dlg, kStatus, CopyText(reinterpret_cast<LPCSTR>(lParam)).c_str());
        return TRUE;
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(dlg, IDOK), lParam != 0);
        return TRUE;
    case BFFM_SETOKTEXT:
        SetDlgItemText(dlg, IDOK, CopyText(reinterpret_cast<LPCSTR>(lParam)).c_str());
        return TRUE;
    }
    return FALSE;
}

} // namespace

} // namespace tlx::comctl::dialogs

PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO bi) {
    using namespace tlx::comctl::dialogs;
    if (!bi)
        return nullptr;
    Browser b;
    b.bi = bi;
    // IDOK ends the dialog with 1 and Cancel with 0; any result but 1 leaves the caller's record
    // untouched.
    if (RunDialog(bi->hwndOwner, 230, 199, Proc, reinterpret_cast<LPARAM>(&b)) != 1)
        return nullptr;
    // The caller's buffer must hold MAX_PATH characters, as the record carries no length for it.
    if (bi->pszDisplayName)
        tlx::comctl::CopyOut(b.chosenName, bi->pszDisplayName, MAX_PATH);
    bi->iImage = b.chosenIcon;
    // The new item list belongs to the caller, who has to free it.
    return ILCreateFromPath(b.chosen.c_str());
}

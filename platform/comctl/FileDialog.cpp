// The Open and Save dialogs: a folder's files in a list view, filtered by the chosen pattern, a name
// typed or picked, and the answer written into OPENFILENAME the way the platform writes it (one path,
// or the folder and the names as a doubly terminated list).
#include "platform/comctl/CommDlg.h"
#include "platform/comctl/DialogFrame.h"
#include "platform/comctl/ShellFileInfo.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ShellPath.h"

#include <cstring>

namespace tlx::comctl::dialogs {

namespace {

// Init creates the controls with these numbers, and Proc tells their messages apart by them.
enum : int { kLookIn = 0x471, kList = 0x460, kName = 0x480, kTypes = 0x470, kUp = 0x4A0 };

// One pair from the caller's filter string. The patterns go unchanged to PathMatchSpec, which
// takes several separated by semicolons.
struct Filter {
    std::string description;
    std::string patterns;
};

// The state of one running dialog. It lives on Run's stack, and Proc reaches it through DWLP_USER,
// so it must outlast the window; the modal call in Run sees to that.
struct FileDialog {
    OPENFILENAME* ofn = nullptr;
    // Besides the texts, this decides whether a default extension is added, whether a missing file
    // is refused and whether overwriting is asked about.
    bool save = false;
    std::string folder;
    std::vector<Filter> filters;
    // Counts from zero, whereas nFilterIndex in OPENFILENAME counts from one; Init and WriteAnswer
    // convert between them.
    int filter = 0;
    // List rows carry an index into this vector as their lParam, so it may only be replaced
    // together with the rows.
    std::vector<Entry> entries;
    std::vector<std::string> lookIn; // paths of the "Look in" entries
};

// The folder of the last answer, where a dialog without an initial folder opens (as the platform
// remembers the folder last used). It is kept with the user's settings, so that the next start of
// the program opens there too; in memory as well, for when they cannot be written.
constexpr const char* kStateKey = "Software\\Common Dialogs";
constexpr const char* kLastFolderValue = "LastFolder";

std::string& FolderInMemory() {
    static std::string folder;
    return folder;
}

// The folder in memory wins over the stored one, since it is at least as recent in this process
// and is there even when the registry could not be written. Empty when neither exists.
std::string LastFolder() {
    HKEY key = nullptr;
    std::string stored;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kStateKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char text[MAX_PATH] = "";
        // One byte is held back, so the zeroed buffer still ends in a NUL when the stored value
        // has none.
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueEx(key, kLastFolderValue, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            stored.assign(text, strnlen(text, size));
        RegCloseKey(key);
    }
    return !FolderInMemory().empty() || stored.empty() ? FolderInMemory() : stored;
}

void RememberFolder(const std::string& folder) {
    // Memory is set before the registry is tried, so a failure to open the key still leaves the
    // folder known to this process.
    FolderInMemory() = folder;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kStateKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value includes its terminating NUL, hence the added 1.
    RegSetValueEx(key, kLastFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

bool Multi(const FileDialog& d) {
    return d.ofn->Flags & OFN_ALLOWMULTISELECT;
}

// Walks pairs of NUL-terminated strings up to an empty one. For "Text\0*.txt\0\0" the pointer
// moves by 5, then by 6, and lands on the final NUL. A null text gives no filters, and a
// description without patterns ends the list and is dropped.
std::vector<Filter> ParseFilters(LPCSTR text) {
    std::vector<Filter> out;
    while (text && *text) {
        Filter f;
        f.description = text;
        text += f.description.size() + 1;
        if (!*text)
            break;
        f.patterns = text;
        text += f.patterns.size() + 1;
        out.push_back(f);
    }
    return out;
}

std::string WindowText(HWND h) {
    return tlx::user::WindowTextOf(h);
}

bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributes(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path
    // would pass as a folder without the first test.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Absolute(const std::string& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// A typed name: a Linux path ("/...", "~/...") as it stands, otherwise relative to the folder shown.
std::string Resolve(const FileDialog& d, const std::string& name) {
    // A second character ':' marks a drive path, which is returned untouched.
    if (name.size() >= 2 && name[1] == ':')
        return name;
    if (!name.empty() && (name[0] == '/' || name[0] == '~')) {
        // If the conversion yields nothing, the name falls through and is joined to the folder
        // shown.
        std::string path = SystemPathFromUser(name);
        if (!path.empty())
            return path;
    }
    // A leading backslash means the root of the current drive: in "Z:\a", the name "\b\c" becomes
    // "Z:\b\c".
    if (!name.empty() && name[0] == '\\')
        return d.folder.substr(0, 2) + name;
    return JoinPath(d.folder, name);
}

// Rebuilds the box as the fixed places followed by the path to the current folder, with the
// current folder selected.
void FillLookIn(HWND dlg, FileDialog& d) {
    HWND combo = GetDlgItem(dlg, kLookIn);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    d.lookIn.clear();
    auto add = [&](const std::string& text, const std::string& path) {
        LRESULT i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The item carries its index in d.lookIn, by which Proc finds the path again. The shown
        // text would not do, as it may be a place's name or a path in the user's form.
        SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(d.lookIn.size()));
        d.lookIn.push_back(path);
        return i;
    };
    for (const Place& p : Places())
        add(p.name, p.path);
    // The current folder and the folders above it, outermost first.
    std::vector<std::string> chain;
    // ParentOf gives an empty string at the root, which ends the walk. "Z:\a\b" yields "Z:\",
    // "Z:\a" and "Z:\a\b".
    for (std::string p = d.folder; !p.empty(); p = ParentOf(p))
        chain.insert(chain.begin(), p);
    LRESULT current = 0;
    // Each call overwrites the index, so the last one, the current folder, stays selected.
    for (const std::string& p : chain)
        current = add(UserPathFromSystem(p), p);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

std::string SizeText(unsigned long long bytes) {
    // Rounds up to whole kilobytes, so a small file does not show as 0 KB: 1 byte gives 1, 1025
    // bytes give 2, and only an empty file gives 0.
    return std::to_string((bytes + 1023) / 1024) + " KB";
}

// Reads the folder anew and shows all its folders plus the files that match the current filter.
// Pointers from EntryOfRow become invalid here.
void FillList(HWND dlg, FileDialog& d) {
    HWND list = GetDlgItem(dlg, kList);
    // The rows go before the entries are replaced, because their lParam values index the old
    // vector.
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    d.entries = ListFolder(d.folder);
    // Without any filters from the caller the index 0 is already out of range, and "*" shows every
    // file.
    std::string patterns = d.filter < static_cast<int>(d.filters.size())
                               ? d.filters[static_cast<size_t>(d.filter)].patterns
                               : std::string("*");
    int row = 0;
    for (size_t i = 0; i < d.entries.size(); ++i) {
        const Entry& e = d.entries[i];
        if (!e.folder && !PathMatchSpec(e.name.c_str(), patterns.c_str()))
            continue;
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        // The row counts only what is shown, while lParam keeps the position in d.entries. The two
        // drift apart as soon as a file is filtered out, so a row must not be used as an index
        // there.
        it.iItem = row++;
        it.pszText = const_cast<LPSTR>(e.name.c_str());
        it.iImage = IconForName(e.name, e.folder);
        it.lParam = static_cast<LPARAM>(i);
        int at = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
        SHFILEINFO info{};
        // With SHGFI_USEFILEATTRIBUTES the type name comes from the name and the given attributes
        // alone, so the bare name is enough and the file is not opened.
        SHGetFileInfo(e.name.c_str(), e.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
        // Folders get an empty size. The string is a named local so that its buffer lives until
        // the message has returned.
        std::string size = e.folder ? std::string() : SizeText(e.size);
        LVITEM sub{};
        sub.iSubItem = 1;
        sub.pszText = size.data();
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
        sub.iSubItem = 2;
        sub.pszText = info.szTypeName;
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
}

// The one way to change folder; it keeps the box, the list and d.folder in step.
void Navigate(HWND dlg, FileDialog& d, const std::string& folder) {
    // The copy must come first: Proc passes an element of d.lookIn, and FillLookIn clears that
    // vector.
    d.folder = folder;
    FillLookIn(dlg, d);
    FillList(dlg, d);
}

// Maps a list row to its entry through the row's lParam. Gives null when the list has no such row,
// as with the -1 of an empty selection. The pointer holds only until the next FillList.
const Entry* EntryOfRow(HWND dlg, const FileDialog& d, int row) {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    if (!SendMessage(GetDlgItem(dlg, kList), LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
        return nullptr;
    size_t i = static_cast<size_t>(it.lParam);
    return i < d.entries.size() ? &d.entries[i] : nullptr;
}

// The chosen rows' files into the name field: one name, or several in quotes.
void NamesFromSelection(HWND dlg, const FileDialog& d) {
    HWND list = GetDlgItem(dlg, kList);
    std::vector<std::string> names;
    // Starting at -1 makes the search include row 0; each hit is the start of the next search,
    // until a negative result ends it.
    for (int i = -1; (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;)
        if (const Entry* e = EntryOfRow(dlg, d, i); e && !e->folder)
            names.push_back(e->name);
    // With only folders selected the name box keeps its text, so a typed name survives a click on
    // a folder.
    if (names.empty())
        return;
    std::string text;
    if (names.size() == 1) {
        text = names[0];
    } else {
        // Quoted and separated by single blanks, as SplitNames expects: "a.txt" "b.txt".
        for (const std::string& n : names)
            text += (text.empty() ? "\"" : " \"") + n + "\"";
    }
    SetDlgItemText(dlg, kName, text.c_str());
}

// The names in the name box: several, each in double quotes and apart by spaces, or else the whole
// text as one name, which may hold double quotes itself. Inside the quotes a name ends at the quote
// that a space or the end follows, so a quoted name may hold double quotes too.
std::vector<std::string> SplitNames(const std::string& text) {
    // Text of nothing but blanks gives an empty list, which Accept takes as no name at all.
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    const std::string whole = text.substr(a, text.find_last_not_of(' ') - a + 1);
    std::vector<std::string> out;
    for (size_t i = 0; i < whole.size(); i = whole.find_first_not_of(' ', i)) {
        // The search begins behind the opening quote and passes over quotes inside a name. In
        // "a"b" "c" the quote at 2 is followed by b, so the one at 4 closes, giving a"b and then
        // c.
        size_t close = i;
        do
            close = whole.find('"', close + 1);
        while (close != std::string::npos && close + 1 < whole.size() && whole[close + 1] != ' ');
        // As soon as one part does not fit the quoted form, the whole text becomes the only name,
        // and names already collected are discarded.
        if (whole[i] != '"' || close == std::string::npos)
            return {whole};
        // An empty pair of quotes adds no name.
        if (close > i + 1)
            out.push_back(whole.substr(i + 1, close - i - 1));
        i = close + 1;
        if (i >= whole.size())
            break;
    }
    return out;
}

// A dot in a folder's name does not count, nor does one at the very end: "a.b\c" and "c." have no
// extension, "c.txt" has one.
bool HasExtension(const std::string& name) {
    size_t slash = name.find_last_of("\\/");
    size_t dot = name.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size();
}

// Writes the answer; false (with FNERR_BUFFERTOOSMALL) when the caller's buffer cannot hold it.
bool WriteAnswer(FileDialog& d, const std::vector<std::string>& paths) {
    // The answer is built completely in a separate block before the buffer is touched, so its size
    // is known when the space is checked. The paths must not be empty, since the first one is read
    // without a check.
    OPENFILENAME* o = d.ofn;
    std::string block;
    if (paths.size() == 1) {
        block = paths[0];
        block.push_back('\0');
    } else {
        // Several files give the folder, then the bare names, each ending in a NUL:
        // "Z:\a\0b.txt\0c.txt\0" before the final NUL is added.
        std::string folder = ParentOf(paths[0]);
        block = folder;
        block.push_back('\0');
        for (const std::string& p : paths) {
            block += p.substr(p.find_last_of("\\/") + 1);
            block.push_back('\0');
        }
    }
    if (Multi(d))
        block.push_back('\0'); // the list ends in two NULs
    if (!o->lpstrFile || block.size() > o->nMaxFile) {
        // The size takes two bytes, so a smaller buffer is left alone. Sizes beyond 65535 are
        // reported as 65535.
        if (o->lpstrFile && o->nMaxFile >= 2) {
            // The platform puts the size it needs in the buffer's first two bytes.
            WORD need = static_cast<WORD>(std::min<size_t>(block.size(), 0xFFFF));
            std::memcpy(o->lpstrFile, &need, 2);
        }
        SetExtendedError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    std::memcpy(o->lpstrFile, block.data(), block.size());
    const std::string& first = paths[0];
    size_t slash = first.find_last_of("\\/");
    // For "Z:\a\b.txt" alone the offset is 4 + 1 = 5. With several files it is the folder's length
    // plus its NUL, which differs from the path's own offset at a root: "Z:\" gives 3 + 1 = 4, not
    // 3.
    o->nFileOffset = static_cast<WORD>(paths.size() == 1 ? slash + 1 : ParentOf(first).size() + 1);
    size_t dot = first.rfind('.');
    // Points behind the dot, 7 for "Z:\a\b.txt". A dot left of the last separator belongs to a
    // folder and is ignored, and several files give 0.
    o->nFileExtension = static_cast<WORD>(paths.size() == 1 && dot != std::string::npos && dot > slash ? dot + 1 : 0);
    if (paths.size() == 1 && o->nFileExtension == 0)
        o->nFileExtension = static_cast<WORD>(first.size()); // no extension: the terminating NUL
    if (o->lpstrFileTitle && o->nMaxFileTitle)
        CopyOut(first.substr(slash + 1), o->lpstrFileTitle, static_cast<int>(o->nMaxFileTitle));
    o->nFilterIndex = static_cast<DWORD>(d.filter + 1);
    return true;
}

// OK: a folder opens, a pattern filters, names are checked and answered.
void Accept(HWND dlg, FileDialog& d) {
    // Works from the name box and not from the list, so picked and typed names take the same path.
    // Each early return leaves the dialog open for another try.
    std::string text = WindowText(GetDlgItem(dlg, kName));
    std::vector<std::string> names = SplitNames(text);
    if (names.empty()) {
        int row = static_cast<int>(
            SendMessage(GetDlgItem(dlg, kList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        // With no name given, OK opens the selected folder. The joined path is a new string, so it
        // stays valid while Navigate replaces the entries that e points into.
        if (const Entry* e = EntryOfRow(dlg, d, row); e && e->folder)
            Navigate(dlg, d, JoinPath(d.folder, e->name));
        return;
    }
    if (names.size() == 1) {
        std::string path = Resolve(d, names[0]);
        // Tested before the wildcard and existence checks, so that naming a folder goes there
        // instead of being answered as a file.
        if (IsFolder(path)) {
            SetDlgItemText(dlg, kName, "");
            Navigate(dlg, d, path);
            return;
        }
        if (names[0].find_first_of("*?") != std::string::npos) {
            // A pattern typed as a name filters the list.
            d.filters.push_back({names[0], names[0]});
            d.filter = static_cast<int>(d.filters.size()) - 1;
            FillList(dlg, d);
            return;
        }
    }
    // Without OFN_ALLOWMULTISELECT only the first of several quoted names counts.
    if (names.size() > 1 && !Multi(d))
        names.resize(1);
    std::vector<std::string> paths;
    // Every name must pass before anything is written, so a refusal at the second one leaves the
    // caller's record untouched. The loop takes copies because the extension may be appended.
    for (std::string name : names) {
        // Saving "report" with the default extension "txt" gives "report.txt"; a name that has an
        // extension keeps its own.
        if (d.save && d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt && !HasExtension(name))
            name += std::string(".") + d.ofn->lpstrDefExt;
        std::string path = Resolve(d, name);
        bool exists = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        // When opening, a missing file is let through only if OFN_CREATEPROMPT is set and
        // OFN_FILEMUSTEXIST is not. When saving, the test below ignores this value.
        bool mustExist = (d.ofn->Flags & OFN_FILEMUSTEXIST) || (!d.save && !(d.ofn->Flags & OFN_CREATEPROMPT));
        std::string shown = UserPathFromSystem(path);
        // Comes before the file test so that the message names the missing folder as the cause.
        // Where ParentOf gives nothing, the path itself is tested.
        if (!exists && !IsFolder(ParentOf(path).empty() ? path : ParentOf(path))) {
            std::string msg = shown + Say("\nThe folder does not exist.\nPlease check the path.",
                                          "\nDer Ordner existiert nicht.\nBitte überprüfen Sie den Pfad.");
            MessageBox(dlg, msg.c_str(), Say("Open", "Öffnen"), MB_OK | MB_ICONWARNING);
            return;
        }
        if (!exists && mustExist && !d.save) {
            std::string msg = shown + Say("\nFile not found.\nPlease verify the correct file name was given.",
                                          "\nDatei nicht gefunden.\nÜberprüfen Sie, ob der Dateiname richtig ist.");
            MessageBox(dlg, msg.c_str(), Say("Open", "Öffnen"), MB_OK | MB_ICONWARNING);
            return;
        }
        if (exists && d.save && (d.ofn->Flags & OFN_OVERWRITEPROMPT)) {
            std::string msg = shown + Say(" already exists.\nDo you want to replace it?",
                                          " ist bereits vorhanden.\nMöchten Sie sie ersetzen?");
            if (MessageBox(dlg, msg.c_str(), Say("Save As", "Speichern unter"), MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
        }
        paths.push_back(path);
    }
    // Too small a buffer closes the dialog with 0, like a cancel, but the extended error set by
    // WriteAnswer stays for the caller to read.
    if (!WriteAnswer(d, paths)) {
        EndDialog(dlg, 0);
        return;
    }
    // Reached only with a written answer, so a cancelled or failed dialog does not change where
    // the next one opens.
    RememberFolder(ParentOf(paths[0]));
    SetExtendedError(0);
    EndDialog(dlg, 1);
}

// Builds the controls, then the filters, then the starting folder. Navigate comes last because it
// fills the box and the list and reads d.filter. The controls are also created in tab order, each
// label just before its field, so that the label's access key leads to that field.
void Init(HWND dlg, FileDialog& d) {
    OPENFILENAME* o = d.ofn;
    std::string title =
        o->lpstrTitle ? o->lpstrTitle : Say(d.save ? "Save As" : "Open", d.save ? "Speichern unter" : "Öffnen");
    SetWindowText(dlg, title.c_str());
    AddControl(dlg, "Static", Say(d.save ? "Save &in:" : "Look &in:", d.save ? "Speichern &in:" : "Su&chen in:"), -1, 0,
               7, 8, 50, 8);
    AddControl(dlg, "ComboBox", "", kLookIn, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 6, 170, 150);
    AddControl(dlg, "Button", Say("&Up", "&Auf"), kUp, BS_PUSHBUTTON | WS_TABSTOP, 240, 5, 53, 14);
    // LVS_SHAREIMAGELISTS keeps the list view from destroying the system image list when it is
    // destroyed itself. Without OFN_ALLOWMULTISELECT only one row can be selected.
    DWORD listStyle =
        LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_BORDER | WS_TABSTOP | (Multi(d) ? 0 : LVS_SINGLESEL);
    HWND list = AddControl(dlg, WC_LISTVIEW, "", kList, listStyle, 7, 24, 286, 110);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(SystemImageList(true)));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    RECT lr;
    GetClientRect(list, &lr);
    const char* titles[] = {Say("Name", "Name"), Say("Size", "Größe"), Say("Type", "Typ")};
    // The shares add up to 100 percent less two pixels: a width of 400 gives 200, 72 and 126,
    // together 398. Integer division only rounds down, so the columns never exceed the list's
    // width.
    const int widths[] = {lr.right * 50 / 100, lr.right * 18 / 100, lr.right * 32 / 100 - 2};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        col.pszText = const_cast<LPSTR>(titles[c]);
        col.cx = widths[c];
        col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.iSubItem = c;
        SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    AddControl(dlg, "Static", Say("File &name:", "Datei&name:"), -1, 0, 7, 142, 60, 8);
    AddControl(dlg, "Edit", "", kName, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 70, 140, 160, 12);
    AddControl(dlg, "Button", Say(d.save ? "&Save" : "&Open", d.save ? "&Speichern" : "Ö&ffnen"), IDOK,
               BS_DEFPUSHBUTTON | WS_TABSTOP, 240, 139, 53, 14);
    AddControl(dlg, "Static", Say("Files of &type:", "Datei&typ:"), -1, 0, 7, 160, 60, 8);
    HWND types = AddControl(dlg, "ComboBox", "", kTypes, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 158, 160, 100);
    AddControl(dlg, "Button", Say("Cancel", "Abbrechen"), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 240, 157, 53, 14);

    d.filters = ParseFilters(o->lpstrFilter);
    // Added in order to a box without sorting, so a position in the box equals the index in
    // d.filters.
    for (const Filter& f : d.filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    // Turns the one-based index into a zero-based one: 2 becomes 1. Zero or a number beyond the
    // list selects the first filter.
    d.filter = o->nFilterIndex > 0 && o->nFilterIndex <= d.filters.size() ? static_cast<int>(o->nFilterIndex) - 1 : 0;
    SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(d.filter), 0);

    // The first folder: the initial one, the folder of the initial name, or the current one.
    std::string initial =
        o->lpstrFile && o->nMaxFile ? std::string(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile)) : "";
    std::string folder;
    if (o->lpstrInitialDir && IsFolder(o->lpstrInitialDir))
        folder = o->lpstrInitialDir;
    size_t slash = initial.find_last_of("\\/");
    if (slash != std::string::npos && IsFolder(Absolute(initial) ? initial.substr(0, slash + 1) : "")) {
        // The folder of an initial name takes precedence over lpstrInitialDir. "Z:\a\b.txt" splits
        // into "Z:\a" and "b.txt"; with the separator at index 2 three characters are kept, so the
        // root stays "Z:\".
        folder = initial.substr(0, slash == 2 ? 3 : slash);
        initial = initial.substr(slash + 1);
    }
    // The remembered folder counts only if nothing chose one so far and it still exists.
    if (const std::string last = LastFolder(); folder.empty() && IsFolder(last))
        folder = last;
    if (folder.empty()) {
        char cwd[MAX_PATH] = "";
        GetCurrentDirectory(sizeof cwd, cwd);
        folder = cwd;
    }
    SetDlgItemText(dlg, kName, initial.c_str());
    Navigate(dlg, d, folder);
    SetFocus(GetDlgItem(dlg, kName));
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, so the state must not be used for earlier
    // messages.
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before Init runs, because the controls made and filled there can already send
        // messages to this procedure.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        Init(dlg, *reinterpret_cast<FileDialog*>(lParam));
        // FALSE keeps the dialog manager from moving the focus away from the name box, where Init
        // put it.
        return FALSE; // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Accept(dlg, *d);
            return TRUE;
        case IDCANCEL:
            // A cancel returns FALSE just as a failure does; the cleared extended error is what
            // tells them apart.
            SetExtendedError(0);
            EndDialog(dlg, 0);
            return TRUE;
        case kUp:
            // At a drive's root there is no parent, and the button does nothing.
            if (!ParentOf(d->folder).empty())
                Navigate(dlg, *d, ParentOf(d->folder));
            return TRUE;
        case kLookIn:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                LRESULT i = SendDlgItemMessage(dlg, kLookIn, CB_GETCURSEL, 0, 0);
                LRESULT at = SendDlgItemMessage(dlg, kLookIn, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
                // The range check also rejects the negative result the box gives when it has no
                // item to report.
                if (at >= 0 && static_cast<size_t>(at) < d->lookIn.size())
                    Navigate(dlg, *d, d->lookIn[static_cast<size_t>(at)]);
            }
            return TRUE;
        case kTypes:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                d->filter = static_cast<int>(SendDlgItemMessage(dlg, kTypes, CB_GETCURSEL, 0, 0));
                FillList(dlg, *d);
            }
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm->idFrom != static_cast<UINT_PTR>(kList))
            break;
        if (nm->code == LVN_ITEMCHANGED) {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Reacts only when the selected bit itself flips. A mere move of the focus leaves that
            // bit equal in both states and must not overwrite a typed name.
            if ((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED)
                NamesFromSelection(dlg, *d);
        } else if (nm->code == LVN_ITEMACTIVATE) {
            auto* act = reinterpret_cast<NMITEMACTIVATE*>(lParam);
            if (const Entry* e = EntryOfRow(dlg, *d, act->iItem)) {
                if (e->folder) {
                    Navigate(dlg, *d, JoinPath(d->folder, e->name));
                } else {
                    // Accept reads the name box, so the activated file has to be put there first.
                    NamesFromSelection(dlg, *d);
                    Accept(dlg, *d);
                }
            }
        } else if (nm->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_BACK) {
            if (!ParentOf(d->folder).empty())
                Navigate(dlg, *d, ParentOf(d->folder));
        }
        return TRUE;
    }
    }
    return FALSE;
}

// Checks the record, runs the dialog and turns its result into the caller's BOOL.
BOOL Run(LPOPENFILENAME ofn, bool save) {
    SetExtendedError(0);
    // Only the part before pvReserved is required, so the shorter, older form of the structure is
    // accepted as well.
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAME, pvReserved)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        SetExtendedError(FNERR_INVALIDFILENAME);
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    // Modal, so the pointer to the local d stays valid for the window's whole life.
    INT_PTR r = RunDialog(ofn->hwndOwner, 300, 178, Proc, reinterpret_cast<LPARAM>(&d));
    // A negative result means that the dialog could not be run; 0 is a cancel or a buffer too
    // small, 1 a written answer.
    if (r < 0) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return r == 1;
}

} // namespace

} // namespace tlx::comctl::dialogs

// FALSE stands for both cancel and failure. CommDlgExtendedError, called on the same thread, gives
// 0 after a cancel.
BOOL GetOpenFileName(LPOPENFILENAME ofn) {
    return tlx::comctl::dialogs::Run(ofn, false);
}

BOOL GetSaveFileName(LPOPENFILENAME ofn) {
    return tlx::comctl::dialogs::Run(ofn, true);
}

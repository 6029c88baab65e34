// The common dialogs' frame: the in-memory template, controls in dialog units, the language, places and
// folder listings.
#include "platform/comctl/DialogFrame.h"

#include "platform/comctl/CommDlg.h"
#include "platform/comctl/ShellFileInfo.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace tlx::comctl::dialogs {

namespace {
// Each thread has its own value, so a dialog failing on one thread never changes what
// CommDlgExtendedError reports on another.
thread_local DWORD t_error = 0;
}

// Compares only the primary language, so the regional variants of German count as German too.
bool German() {
    return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_GERMAN;
}

void SetExtendedError(DWORD code) {
    t_error = code;
}

// The result is read back from t_error, so the recorded error and the returned answer cannot
// disagree.
bool RecordFits(const void* record, DWORD size, DWORD expected) {
    t_error = record && size == expected ? 0 : CDERR_STRUCTSIZE;
    return t_error == 0;
}

INT_PTR RunDialog(HWND owner, int cx, int cy, DLGPROC proc, LPARAM param) {
    // The documented layout: style, extended style, item count, x, y, cx, cy, then no menu, the dialog
    // class, an empty title (set by the procedure), the font's point size and face.
    std::vector<WORD> t;
    // Splits a DWORD into two WORDs, low half first, which is its little-endian layout in memory.
    auto dword = [&](DWORD d) {
        t.push_back(static_cast<WORD>(d));
        t.push_back(static_cast<WORD>(d >> 16));
    };
    dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    dword(0);
    // The item count is 0 because the controls are made later, in WM_INITDIALOG. The last value,
    // 8, is the point size that DS_SETFONT requires before the face name.
    for (int v : {0, 0, 0, cx, cy, 0, 0, 0, 8})
        t.push_back(static_cast<WORD>(v));
    for (char c : std::string("MS Shell Dlg"))
        t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    t.push_back(0);
    // A dialog template must start on a DWORD boundary, which a vector of WORDs does not promise,
    // so it is copied into DWORDs. The size rounds up: 4 + 9 + 12 + 2 = 27 WORDs need 14 DWORDs.
    std::vector<DWORD> aligned((t.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), t.data(), t.size() * 2);
    InitCommonControls();
    return DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(aligned.data()), owner, proc, param);
}

HWND AddControl(HWND dlg, const char* cls, const std::string& text, int id, DWORD style, int x, int y, int cx, int cy,
                DWORD exStyle) {
    // MapDialogRect converts edges rather than sizes, so the far corner goes in and the pixel
    // width and height are taken from the result.
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(dlg, &r);
    HWND h = CreateWindowEx(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // A window made with CreateWindowEx does not take over its parent's font, so the dialog's own
    // is passed on.
    SendMessage(h, WM_SETFONT, SendMessage(dlg, WM_GETFONT, 0, 0), FALSE);
    return h;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    // A drive's root already ends in a separator: "Z:\" and "a" give "Z:\a", without a doubled
    // backslash.
    if (folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

std::string ParentOf(const std::string& path) {
    std::string p = path;
    // Trailing separators go first, but never below three characters, so that "Z:\" stays whole.
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    size_t slash = p.find_last_of("\\/");
    if (slash == std::string::npos || p.size() <= 3)
        return {};
    // The separator at index 2 belongs to the root and is kept: "Z:\a" gives "Z:\", while "Z:\a\b"
    // gives "Z:\a".
    return slash == 2 ? p.substr(0, 3) : p.substr(0, slash);
}

std::vector<Place> Places() {
    std::vector<Place> out;
    const char* home = getenv("HOME");
    if (home && *home) {
        std::string w = WindowsPathFromLinux(home);
        if (!w.empty())
            out.push_back({Say("Home", "Persönlicher Ordner"), w, kIconHome});
    }
    out.push_back({Say("File system (Z:)", "Dateisystem (Z:)"), "Z:\\", kIconDrive});
    // Mounted removable media, from the kernel's mount table.
    std::ifstream mounts("/proc/self/mounts");
    for (Place& p : MountedMedia(mounts))
        out.push_back(std::move(p));
    return out;
}

namespace {
// A mount table field with its escaped characters (a blank is "\040") restored.
std::string MountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // At least three characters must follow the backslash. They are read as octal, so "\040"
        // becomes character 32, and the loop's own step then passes the last digit.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// How many folders deep `path` lies below `parent` ("/media/disc" is 1 below "/media"); 0 when not below it.
int DepthBelow(const std::string& path, const std::string& parent) {
    // The separator check keeps "/mediaX/disc" from counting as below "/media".
    if (path.size() <= parent.size() + 1 || path.compare(0, parent.size(), parent) != 0 || path[parent.size()] != '/')
        return 0;
    return 1 + int(std::count(path.begin() + long(parent.size()) + 1, path.end(), '/'));
}
} // namespace

std::vector<Place> MountedMedia(std::istream& mounts) {
    std::vector<Place> out;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, where, type;
        fields >> device >> where >> type;
        where = MountField(where);
        const bool disc = type == "iso9660" || type == "udf";
        const int media = std::max(DepthBelow(where, "/media"), DepthBelow(where, "/run/media"));
        // Below /run/media only depth 2 counts, because depth 1 is the user's folder there; below
        // /media both depths do.
        const bool removable =
            device.rfind("/dev/", 0) == 0 &&
            ((media >= 1 && media <= 2 && DepthBelow(where, "/run/media") != 1) || DepthBelow(where, "/mnt") == 1);
        if ((!disc && !removable) || where == "/")
            continue;
        std::string name = where.substr(where.find_last_of('/') + 1);
        out.push_back({name, WindowsPathFromLinux(where), disc ? kIconCdDrive : kIconDrive});
    }
    return out;
}

std::vector<Entry> ListFolder(const std::string& folder) {
    std::vector<Entry> out;
    WIN32_FIND_DATA fd{};
    HANDLE find = FindFirstFile(JoinPath(folder, "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::string name = fd.cFileName;
        // Inside a do-while, continue still evaluates the condition, so the search moves on to the
        // next entry.
        if (name.empty() || name[0] == '.')
            continue;
        Entry e;
        e.name = name;
        e.folder = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // The size arrives in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. The cast
        // must come before the shift.
        e.size = (static_cast<unsigned long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        e.written = fd.ftLastWriteTime;
        out.push_back(e);
    } while (FindNextFile(find, &fd));
    FindClose(find);
    // Folders first, each part by name ignoring case.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return out;
}

} // namespace tlx::comctl::dialogs

DWORD CommDlgExtendedError() {
    return tlx::comctl::dialogs::t_error;
}

// The system image lists: a small set of file-type icons drawn in the classic style at 16 and 32
// pixels, and SHGetFileInfo answering with names, attributes and icon indexes.
#include "platform/comctl/ShellFileInfo.h"

#include "platform/comctl/ComctlInternal.h"
#include "platform/comctl/DialogFrame.h"
#include "platform/comctl/ItemIdList.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ShellPath.h"

#include <cstring>
#include <mutex>
#include <strings.h>

namespace tlx::comctl {

namespace {

// Drawing in 16-unit coordinates scaled to the icon's size.
struct Painter {
    HDC dc;
    // Whole pixels per unit: 1 for the 16-pixel icons, 2 for the 32-pixel ones.
    int scale;
    // The edge is framed over the fill and stays one pixel wide at both scales, because only the
    // rectangle is scaled.
    void Box(int l, int t, int r, int b, COLORREF fill, COLORREF edge) const {
        RECT rc{l * scale, t * scale, r * scale, b * scale};
        FillSolid(dc, rc, fill);
        HBRUSH e = CreateSolidBrush(edge);
        FrameRect(dc, &rc, e);
        DeleteObject(e);
    }
    void Fill(int l, int t, int r, int b, COLORREF c) const {
        RECT rc{l * scale, t * scale, r * scale, b * scale};
        FillSolid(dc, rc, c);
    }
};

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kFolder = RGB(240, 208, 96);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// The sheet shared by the file-type icons. Passing kPaper as the mark means no mark, which leaves
// the sheet free for the caller's own lines or blank.
void Document(const Painter& p, COLORREF mark) {
    p.Box(3, 1, 13, 15, kPaper, kInk);
    p.Fill(10, 1, 13, 4, kGrey); // the folded corner
    if (mark != kPaper)
        p.Fill(5, 6, 11, 12, mark);
}

// Draws at the origin of the device context, so the caller has to move the origin to the icon's
// place first. An index without a case of its own gets the blank sheet.
void DrawIcon(HDC dc, int index, int size) {
    Painter p{dc, size / 16};
    switch (index) {
    case kIconFolder:
    case kIconFolderOpen:
        p.Box(1, 3, 7, 5, kFolder, RGB(128, 96, 0));
        // The body overlaps the lower part of the tab drawn before it, so the order of the two
        // boxes matters.
        p.Box(1, 4, 15, 14, kFolder, RGB(128, 96, 0));
        if (index == kIconFolderOpen)
            p.Box(3, 7, 15, 14, RGB(255, 232, 144), RGB(128, 96, 0));
        break;
    case kIconVideo:
        Document(p, RGB(40, 80, 200));
        p.Fill(6, 7, 7, 11, kPaper);
        p.Fill(9, 7, 10, 11, kPaper);
        break;
    case kIconAudio:
        Document(p, RGB(40, 150, 60));
        p.Fill(8, 7, 9, 11, kPaper);
        break;
    case kIconPicture:
        Document(p, RGB(200, 120, 40));
        break;
    case kIconText:
        Document(p, kPaper);
        for (int y = 5; y < 13; y += 2)
            p.Fill(5, y, 11, y + 1, kGrey);
        break;
    case kIconDiscImage:
    case kIconCdDrive: {
        if (index == kIconCdDrive)
            p.Box(1, 9, 15, 14, RGB(192, 192, 192), kInk);
        RECT r{3 * p.scale, 1 * p.scale, 13 * p.scale, 11 * p.scale};
        HBRUSH silver = CreateSolidBrush(RGB(200, 210, 230));
        HGDIOBJ ob = SelectObject(dc, silver);
        HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
        // The white brush for the hole takes the silver one's place; the outline pen stays
        // selected for both circles.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Ellipse(dc, 7 * p.scale, 5 * p.scale, 9 * p.scale, 7 * p.scale);
        // The earlier brush goes back before the silver one is deleted, since GDI objects must not
        // be deleted while selected.
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(silver);
        break;
    }
    case kIconProgram:
        p.Box(1, 2, 15, 14, kPaper, kInk);
        p.Fill(2, 3, 14, 5, RGB(0, 0, 128));
        break;
    case kIconDrive:
        p.Box(1, 6, 15, 12, RGB(192, 192, 192), kInk);
        p.Fill(11, 8, 13, 10, RGB(0, 192, 0));
        break;
    case kIconHome:
        p.Box(3, 7, 13, 14, kPaper, kInk);
        p.Fill(2, 6, 14, 7, RGB(160, 40, 40));
        p.Fill(4, 5, 12, 6, RGB(160, 40, 40));
        p.Fill(6, 4, 10, 5, RGB(160, 40, 40));
        p.Fill(7, 10, 9, 14, RGB(120, 80, 40));
        break;
    default:
        Document(p, kPaper);
        break;
    }
}

// Draws the icons side by side into one strip and adds it in a single call, so an icon's index in
// the list equals its SystemIcon value. A new icon therefore needs its enumerator before
// kIconCount and a case in DrawIcon.
HIMAGELIST Build(int size) {
    HIMAGELIST il = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kIconCount, 4);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, size * kIconCount, size);
    HGDIOBJ old = SelectObject(mem, strip);
    // Pixels left in this colour become transparent, so no icon may draw with it.
    constexpr COLORREF kKey = RGB(255, 0, 255);
    RECT all{0, 0, size * kIconCount, size};
    FillSolid(mem, all, kKey);
    for (int i = 0; i < kIconCount; ++i) {
        // Moving the origin lets DrawIcon work from 0,0 for each icon: at size 16, icon 3 lands at
        // x = 48.
        SetViewportOrgEx(mem, i * size, 0, nullptr);
        DrawIcon(mem, i, size);
    }
    SetViewportOrgEx(mem, 0, 0, nullptr);
    // The strip has to leave the device context before the image list reads it and before it is
    // deleted.
    SelectObject(mem, old);
    ImageList_AddMasked(il, strip, kKey);
    DeleteObject(strip);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return il;
}

// Answers the part after the last dot, without the dot. A dot before the last separator belongs to
// a folder, so "C:\a.b\film" has no extension, while "a.tar.gz" gives "gz".
std::string Extension(const std::string& name) {
    size_t slash = name.find_last_of("\\/");
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

// The comparison ignores case, so the lists need only lower-case entries.
bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (strcasecmp(ext.c_str(), e) == 0)
            return true;
    return false;
}

std::string DisplayName(const std::string& path) {
    std::string p = path;
    // Stopping at three characters keeps "C:\" whole for the drive test below. "C:\Films\" loses
    // its last separator and ends up as "Films".
    while (p.size() > 3 && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    if (p.size() <= 3 && p.size() >= 2 && p[1] == ':')
        return p.substr(0, 2); // a drive
    size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace

// The first call builds both sizes, and a thread arriving meanwhile waits in call_once. Later
// calls answer the same handles, so callers share them and must not destroy them.
HIMAGELIST SystemImageList(bool small) {
    static std::once_flag once;
    static HIMAGELIST lists[2];
    std::call_once(once, [] {
        lists[0] = Build(32);
        lists[1] = Build(16);
    });
    return lists[small ? 1 : 0];
}

// Judges by the name alone and opens nothing. The folder flag comes first, so a folder named
// "a.avi" still gets the folder icon. The lists are tried in order, and an extension in none of
// them falls through to the plain file icon.
int IconForName(const std::string& name, bool folder) {
    if (folder)
        return kIconFolder;
    std::string ext = Extension(name);
    if (OneOf(ext, {"mpg", "mpeg", "m1v", "m2v", "mpv", "vob", "avi", "mov", "wmv", "asf", "mp4", "mkv", "dat", "ts",
                    "m2t"}))
        return kIconVideo;
    if (OneOf(ext, {"mp2", "mp3", "mpa", "wav", "ac3", "ogg", "wma", "aac", "flac", "lpcm"}))
        return kIconAudio;
    if (OneOf(ext, {"bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff"}))
        return kIconPicture;
    if (OneOf(ext, {"txt", "log", "srt", "sub", "ini", "xml", "htm", "html", "cue"}))
        return kIconText;
    if (OneOf(ext, {"iso", "img", "bin", "nrg", "udf"}))
        return kIconDiscImage;
    if (OneOf(ext, {"exe", "com", "bat", "sh"}))
        return kIconProgram;
    return kIconFile;
}

} // namespace tlx::comctl

using namespace tlx::comctl;

// Settles the name, then the attributes, then the icon, and fills only the fields whose flags are
// set. An empty name, a null item list or a failed attribute lookup answers 0 before anything is
// written.
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT size, UINT flags) {
    std::string name;
    if (flags & SHGFI_PIDL) {
        if (!path)
            return 0;
        name = PathOfItemList(reinterpret_cast<const ITEMIDLIST*>(path));
    } else {
        name = path ? path : "";
    }
    if (name.empty())
        return 0;
    // With SHGFI_USEFILEATTRIBUTES the caller's attributes stand and the file system is not asked,
    // so a name such as "x.mp3" gets its icon without such a file existing.
    DWORD attributes = fileAttributes;
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributes(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0; // no such file: the shell answers failure
    }
    bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    // Only a bare drive such as "C:" or "C:\" matches; "C:\a" is already too long.
    bool drive = name.size() <= 3 && name.size() >= 2 && name[1] == ':';
    int icon = drive ? kIconDrive : IconForName(name, folder);
    if (folder && (flags & SHGFI_OPENICON))
        icon = kIconFolderOpen;
    bool small = flags & SHGFI_SMALLICON;
    // A null or too small structure is left untouched, yet the call still succeeds, so a caller
    // can ask for the image list alone.
    if (info && size >= sizeof(SHFILEINFO)) {
        if (flags & (SHGFI_SYSICONINDEX | SHGFI_ICON))
            info->iIcon = icon;
        // The icon is handed over in hIcon; nothing here keeps or destroys it.
        if (flags & SHGFI_ICON)
            info->hIcon = ImageList_GetIcon(SystemImageList(small), icon, ILD_NORMAL);
        if (flags & SHGFI_DISPLAYNAME)
            CopyOut(DisplayName(name), info->szDisplayName, sizeof info->szDisplayName);
        if (flags & SHGFI_TYPENAME) {
            std::string ext = Extension(name);
            using dialogs::Say;
            std::string type = drive         ? Say("Local Disk", "Lokaler Datenträger")
                               : folder      ? Say("File folder", "Dateiordner")
                               : ext.empty() ? Say("File", "Datei")
                                             : "";
            // An empty type marks a file with an extension, whose name is built from it:
            // "film.mpg" becomes "MPG File".
            if (type.empty()) {
                for (char& c : ext)
                    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                type = ext + Say(" File", "-Datei");
            }
            CopyOut(type, info->szTypeName, sizeof info->szTypeName);
        }
        if (flags & SHGFI_ATTRIBUTES) {
            // These bits are built from the file attributes alone: a writable file adds move,
            // rename and delete, a read-only one adds only the read-only bit.
            DWORD a = SFGAO_FILESYSTEM | SFGAO_CANCOPY;
            if (folder)
                a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
            if (attributes & FILE_ATTRIBUTE_READONLY)
                a |= SFGAO_READONLY;
            else
                a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
            info->dwAttributes = a;
        }
    }
    if (flags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(SystemImageList(small));
    return 1;
}

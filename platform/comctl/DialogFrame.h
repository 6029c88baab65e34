// What the common dialogs share: a modal dialog whose controls are made in WM_INITDIALOG in dialog
// units, texts in the thread's language, the extended error, and the places the file dialogs list first.
#pragma once

#include "platform/comctl/ComctlInternal.h"
#include "platform/user/Dialog.h"

#include <istream>
#include <string>
#include <vector>

namespace tlx::comctl::dialogs {

bool German();
inline const char* Say(const char* english, const char* german) {
    return German() ? german : english;
}

// Runs a modal dialog of cx x cy dialog units, centred on its owner, with the given procedure.
INT_PTR RunDialog(HWND owner, int cx, int cy, DLGPROC proc, LPARAM param);
// A child control at a rectangle in dialog units, with the dialog's font.
HWND AddControl(HWND dlg, const char* cls, const std::string& text, int id, DWORD style, int x, int y, int cx, int cy,
                DWORD exStyle = 0);

void SetExtendedError(DWORD code);
// Clears the extended error; false (with CDERR_STRUCTSIZE) for a missing record or one of another size.
bool RecordFits(const void* record, DWORD size, DWORD expected);

// A folder the user reaches from the top of the dialogs: the home folder, the file system, mounted media.
struct Place {
    std::string name; // as shown
    std::string path; // Windows form
    int icon;         // in the system image list
};
std::vector<Place> Places();
// The media of a mount table (the kernel's /proc/self/mounts form) a user calls a disc or a drive: optical
// discs wherever they are mounted, and block devices mounted where the desktop puts removable media
// (/media/<name>, /media/<user>/<name>, /run/media/<user>/<name>, /mnt/<name>).
std::vector<Place> MountedMedia(std::istream& mounts);

// A folder's entries (without "." and ".."; hidden ones starting with '.' left out).
struct Entry {
    std::string name;
    bool folder = false;
    unsigned long long size = 0;
    FILETIME written{};
};
std::vector<Entry> ListFolder(const std::string& folder);
std::string JoinPath(const std::string& folder, const std::string& name);
std::string ParentOf(const std::string& path); // empty at a drive's root

} // namespace tlx::comctl::dialogs

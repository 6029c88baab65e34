// File drops from the desktop (DragAcceptFiles, WM_DROPFILES and its queries) and the tray icon.
#pragma once

#include "platform/user/User.h"

#include <string>
#include <vector>

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files; buffer null: the length of file `index` without the terminator.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
BOOL DragQueryPoint(HDROP drop, LPPOINT pt); // client coordinates of the window dropped on
void DragFinish(HDROP drop);

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIS_HIDDEN 0x00000001

struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    UINT uVersion;
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef NOTIFYICONDATA* PNOTIFYICONDATA;

// Keeps the icon and its tip, and shows each visible icon on the desktop's status-notifier facility where
// the session has one; the callback message reaches the window when the desktop reports events on the
// icon (InputTrayEvent).  Without such a desktop the call succeeds and shows nothing.
BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data);

namespace tlx::user {
struct TrayIcon {
    HWND hwnd;
    UINT id;
    UINT callback;
    HICON icon;
    std::string tip;
    bool hidden;
};
std::vector<TrayIcon> TrayIcons();
// True while the desktop's status-notifier watcher holds an icon and says a host shows it. Without a
// session bus or a watcher the icons are kept but nobody sees them.
bool TrayShownOnDesktop();
// A mouse message (WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK...) on a tray icon: posts its callback.
bool InputTrayEvent(HWND hwnd, UINT id, UINT mouseMessage);
// Builds the drop record WM_DROPFILES carries (Windows-form paths, a client point); freed by DragFinish.
HDROP MakeDrop(const std::vector<std::string>& windowsPaths, POINT client);
} // namespace tlx::user

// The tray icons the program registered, and their callback messages.
#include "platform/user/ShellApi.h"
#include "platform/user/UserInternal.h"

#include <cstring>

namespace tlx::user {

namespace {
std::mutex g_trayLock;
std::vector<TrayIcon> g_icons;

TrayIcon* FindIcon(HWND hwnd, UINT id) {
    for (TrayIcon& t : g_icons)
        if (t.hwnd == hwnd && t.id == id)
            return &t;
    return nullptr;
}

// A record whose cbSize is smaller than the full structure is the first version: a 64-character tip and
// nothing after it.
void Apply(TrayIcon& t, const NOTIFYICONDATA& d) {
    bool full = d.cbSize >= sizeof(NOTIFYICONDATA);
    if (d.uFlags & NIF_MESSAGE)
        t.callback = d.uCallbackMessage;
    if (d.uFlags & NIF_ICON)
        t.icon = d.hIcon;
    if (d.uFlags & NIF_TIP)
        t.tip.assign(d.szTip, strnlen(d.szTip, full ? sizeof d.szTip : 64));
    if ((d.uFlags & NIF_STATE) && full)
        t.hidden = (d.dwState & d.dwStateMask & NIS_HIDDEN) != 0;
}
} // namespace

std::vector<TrayIcon> TrayIcons() {
    std::lock_guard<std::mutex> g(g_trayLock);
    return g_icons;
}

bool TrayShownOnDesktop() {
    return false;
}

bool InputTrayEvent(HWND hwnd, UINT id, UINT mouseMessage) {
    UINT callback = 0;
    {
        std::lock_guard<std::mutex> g(g_trayLock);
        TrayIcon* t = FindIcon(hwnd, id);
        if (!t || !t->callback)
            return false;
        callback = t->callback;
    }
    return PostMessage(hwnd, callback, id, mouseMessage) != FALSE;
}

} // namespace tlx::user

using namespace tlx::user;

BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data) {
    if (!data || !IsWindow(data->hWnd))
        return FALSE;
    std::lock_guard<std::mutex> g(g_trayLock);
    TrayIcon* t = FindIcon(data->hWnd, data->uID);
    switch (message) {
    case NIM_ADD:
        if (t)
            return FALSE;
        g_icons.push_back(TrayIcon{data->hWnd, data->uID, 0, nullptr, {}, false});
        Apply(g_icons.back(), *data);
        return TRUE;
    case NIM_MODIFY:
        if (!t)
            return FALSE;
        Apply(*t, *data);
        return TRUE;
    case NIM_DELETE:
        if (!t)
            return FALSE;
        g_icons.erase(g_icons.begin() + (t - g_icons.data()));
        return TRUE;
    case NIM_SETFOCUS:
    case NIM_SETVERSION:
        return t ? TRUE : FALSE;
    }
    return FALSE;
}

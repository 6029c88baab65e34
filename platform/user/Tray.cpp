// The tray icons the program registered, and their callback messages.
#include "platform/user/ShellApi.h"
#include "platform/user/StatusNotifier.h"
#include "platform/user/UserInternal.h"
#include "platform/gdi/Icon.h"

#include <cstdlib>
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

// The icon's picture as the desktop takes it: ARGB bytes, top-down. The colour bitmap's alpha where it
// has any, else its mask.
void IconPicture(HICON icon, NotifierItem& out) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return;
    // The colour bitmap describes itself, then both bitmaps are read as 32-bit rows, top-down.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    const bool described = GetDIBits(nullptr, info.hbmColor, 0, 0, nullptr, &bmi, DIB_RGB_COLORS) != 0;
    const int w = bmi.bmiHeader.biWidth, h = std::abs(bmi.bmiHeader.biHeight);
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> colour(described && w > 0 ? static_cast<size_t>(w) * h : 0), mask(colour.size());
    if (!colour.empty() && GetDIBits(nullptr, info.hbmColor, 0, h, colour.data(), &bmi, DIB_RGB_COLORS) == h) {
        const bool hasMask = GetDIBits(nullptr, info.hbmMask, 0, h, mask.data(), &bmi, DIB_RGB_COLORS) == h;
        bool alpha = false;
        for (DWORD c : colour)
            alpha = alpha || (c >> 24) != 0;
        out.width = w;
        out.height = h;
        out.argb.resize(colour.size() * 4);
        for (size_t i = 0; i < colour.size(); ++i) {
            const DWORD c = colour[i];
            const BYTE a = alpha ? BYTE(c >> 24) : (hasMask && (mask[i] & 0xFFFFFF)) ? 0 : 255;
            out.argb[i * 4] = a;
            out.argb[i * 4 + 1] = BYTE(c >> 16);
            out.argb[i * 4 + 2] = BYTE(c >> 8);
            out.argb[i * 4 + 3] = BYTE(c);
        }
    }
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// Shows the icon on the desktop's status-notifier facility (where there is one) as it now stands.
void Publish(const TrayIcon& t) {
    if (t.hidden) {
        NotifierWithdraw(t.hwnd, t.id);
        return;
    }
    NotifierItem item;
    item.hwnd = t.hwnd;
    item.id = t.id;
    item.title = t.tip;
    IconPicture(t.icon, item);
    NotifierPublish(item, SessionBusAddress());
}
} // namespace

std::vector<TrayIcon> TrayIcons() {
    std::lock_guard<std::mutex> g(g_trayLock);
    return g_icons;
}

bool TrayShownOnDesktop() {
    return NotifierHeld();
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
        Publish(g_icons.back());
        return TRUE;
    case NIM_MODIFY:
        if (!t)
            return FALSE;
        Apply(*t, *data);
        Publish(*t);
        return TRUE;
    case NIM_DELETE:
        if (!t)
            return FALSE;
        NotifierWithdraw(t->hwnd, t->id);
        g_icons.erase(g_icons.begin() + (t - g_icons.data()));
        return TRUE;
    case NIM_SETFOCUS:
    case NIM_SETVERSION:
        return t ? TRUE : FALSE;
    }
    return FALSE;
}

/*
 * Adds an icon to the notification area, with a window of its own to receive the icon's mouse
 * messages, and restores the main window on a button press. Create fills m_data, which later
 * identifies the icon for removal and, through uID, names the menu resource. The menu is loaded
 * afresh for each use and destroyed after it, so m_defaultItem and m_byPosition hold the lasting
 * choice.
 */
#include "app/CTrayIcon.h"

#include "platform/win32/Version.h"

#include <cstring>

UINT CTrayIcon::CallbackMessage() {
    static const UINT message = RegisterWindowMessage("CTrayIcon");
    return message;
}

CTrayIcon::~CTrayIcon() {
    // The icon goes before its window, because the delete request finds it by the hWnd and uID in
    // m_data.
    if (m_active) {
        m_data.uFlags = 0;
        Shell_NotifyIcon(NIM_DELETE, &m_data);
        m_active = 0;
    }
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTrayIcon::Create(const char* tip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition) {
    // The low byte of GetVersion is the major Windows version: 3.51 gives 3 and adds no icon, 4.0
    // gives 4 and does.
    m_active = (GetVersion() & 0xFF) >= 4;
    if (m_active) {
        if (!m_hWnd) {
            m_tip = tip ? tip : "";
            m_icon = icon;
            CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        }
        m_data = {};
        m_data.cbSize = kRecordSize;
        m_data.hWnd = m_hWnd;
        m_data.uID = menuId;
        m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_data.uCallbackMessage = CallbackMessage();
        m_data.hIcon = m_icon;
        // A longer tip fills 63 characters without a terminator; the zeroed record supplies it.
        strncpy(m_data.szTip, m_tip, 63);
        m_active = m_hWnd && Shell_NotifyIcon(NIM_ADD, &m_data);
        if (m_active)
            m_windowMade = 1;
        else
            m_data = {}; // refused: the icon is absent and nothing is removed later
    }
    // The menu is looked up by the icon's id; keep it even when the shell refused the icon.
    m_data.uID = menuId;
    return SetDefaultItem(defaultItem, byPosition);
}

HMENU CTrayIcon::LoadTrayMenu() const {
    return LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_data.uID));
}

BOOL CTrayIcon::SetDefaultItem(UINT item, BOOL byPosition) {
    if (item == m_defaultItem && byPosition == m_byPosition)
        return TRUE;
    m_defaultItem = item;
    m_byPosition = byPosition;
    HMENU menu = LoadTrayMenu();
    if (!menu)
        return FALSE;
    HMENU popup = GetSubMenu(menu, 0);
    if (popup)
        SetMenuDefaultItem(popup, item, byPosition);
    DestroyMenu(menu);
    return popup != nullptr;
}

bool CTrayIcon::IsOnDesktop() const {
    return m_active && tlx::user::TrayShownOnDesktop();
}

UINT CTrayIcon::DefaultCommand() const {
    if (!m_byPosition)
        return m_defaultItem;
    HMENU menu = LoadTrayMenu();
    if (!menu)
        return 0;
    UINT id = GetMenuItemID(GetSubMenu(menu, 0), static_cast<int>(m_defaultItem));
    DestroyMenu(menu);
    // GetMenuItemID gives -1 for a position past the end or one that opens a submenu. Both become
    // 0, which callers read as no command.
    return id == UINT(-1) ? 0 : id;
}

LRESULT CTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CallbackMessage() && wParam == m_data.uID) {
        switch (static_cast<UINT>(lParam)) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
            return 1;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

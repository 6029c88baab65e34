/*
 * Turns the icon's callback messages into actions on the main window. The second press of a double
 * click sets a flag, the release after it posts the default command, and a right release opens the
 * menu. Other messages go straight to CWnd, past CTrayIcon's own handler, which would restore the
 * main window on the first button press.
 */
#include "app/CMenuTrayIcon.h"

#include "resources/resource.h"

LRESULT CMenuTrayIcon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != CallbackMessage() || wParam != m_data.uID)
        return CWnd::WindowProc(message, wParam, lParam);
    CWnd* main = AfxGetMainWnd();
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDBLCLK:
        m_doubleClicked = true;
        return 1;
    case WM_LBUTTONUP:
        if (!m_doubleClicked)
            break; // a single click does nothing
        m_doubleClicked = false;
        if (main) {
            main->SetForegroundWindow();
            if (UINT command = DefaultCommand()) // no command: nobody would answer it
                main->PostMessage(WM_COMMAND, command, 0);
        }
        return 1;
    case WM_RBUTTONUP:
        return ShowMenu();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMenuTrayIcon::ShowMenu() {
    HMENU menu = LoadTrayMenu();
    if (!menu)
        return 0;
    HMENU popup = GetSubMenu(menu, 0);
    CWnd* main = AfxGetMainWnd();
    if (popup && main) {
        // Every call loads a fresh menu, so a default item set on an earlier, destroyed copy has
        // to be set again here.
        SetMenuDefaultItem(popup, m_defaultItem, m_byPosition);
        main->SetForegroundWindow();
        POINT at{};
        GetCursorPos(&at);
        TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, main->m_hWnd, nullptr);
        main->PostMessage(WM_NULL, 0, 0); // lets the menu close when the user clicks elsewhere
    }
    DestroyMenu(menu);
    return popup ? 1 : 0;
}

CMenuTrayIcon* CreateMainTrayIcon() {
    auto* icon = new CMenuTrayIcon;
    icon->Create("Talvix", LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)), IDR_TRAY_MENU,
                 ID_TRAY_RESTORE, FALSE);
    return icon;
}

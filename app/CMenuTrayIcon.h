// CMenuTrayIcon: the tray icon with a menu. A right click shows the tray menu with the main window as
// owner, so its commands reach the main window; a double click sends the default item's command.
#pragma once

#include "app/CTrayIcon.h"

class CMenuTrayIcon : public CTrayIcon {
public:
    CMenuTrayIcon() = default;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT ShowMenu();

    bool m_doubleClicked = false;
};

// The main window's tray icon: the tip "Talvix", the program's icon and the tray menu, whose default
// item is Restore, so that a double click brings the window back. Kept for the whole run, whether or
// not the shell took the icon.
CMenuTrayIcon* CreateMainTrayIcon();

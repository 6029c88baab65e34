// CTrayIcon: the program's icon in the desktop's notification area. A hidden pop-up window receives the
// icon's mouse messages; any click or double click restores the main window. The icon's id is its menu
// resource, whose first popup is the tray menu.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/user/ShellApi.h"

class CTrayIcon : public CWnd {
public:
    // The size of the record the icon is added with: the first version, a tip of 64 characters.
    static constexpr DWORD kRecordSize = 88;

    CTrayIcon() = default;
    ~CTrayIcon() override;

    // Adds the icon with its tip (cut to 63 characters) and sets the default item of the tray menu.
    // True when the icon is in the notification area and the default item was set.
    BOOL Create(const char* tip, HICON icon, UINT menuId, UINT defaultItem, BOOL byPosition);
    // Stores the item (a position in the tray menu, or a command id) used on a double click; false
    // when the menu or its popup cannot be loaded.
    BOOL SetDefaultItem(UINT item, BOOL byPosition);

    bool IsActive() const { return m_active != 0; }
    // True when a desktop shows the icon; without one, hiding the main window would leave the user
    // nothing to bring it back with, so minimising to the tray only minimises.
    bool IsOnDesktop() const;
    UINT MenuId() const { return m_data.uID; }
    // The message the icon's mouse events arrive with ("CTrayIcon").
    static UINT CallbackMessage();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The command a double click stands for: the tray menu's item at the default position, or the
    // default item itself.
    UINT DefaultCommand() const;
    // The menu resource of the icon; its first popup is the tray menu. Null when it cannot be loaded.
    HMENU LoadTrayMenu() const;

    int m_active = 0;
    int m_windowMade = 0;
    NOTIFYICONDATA m_data{};
    CString m_tip;
    HICON m_icon = nullptr;
    UINT m_defaultItem = 0;
    BOOL m_byPosition = FALSE;
};

// xMenu: a context menu built from command ids whose texts come from the string table, shown where the
// user clicked; the chosen command reaches the owner window as an ordinary WM_COMMAND.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/CString.h"
#include "platform/user/Menus.h"
#include "platform/user/User.h"

class xMenu {
public:
    // Terminates the id list of AppendCommands.
    static constexpr int kEndOfCommands = -10;

    explicit xMenu(bool popup = true, bool ownerDrawn = false);
    virtual ~xMenu();
    xMenu(const xMenu&) = delete;
    xMenu& operator=(const xMenu&) = delete;

    // Destroys the menu when this object created it.
    void Destroy();
    // Appends an item; a non-zero id keeps its text (owner-drawn items carry that text as their data).
    BOOL Append(UINT flags, UINT commandId, LPCSTR text);
    // The id's string-table text as an item; id 0 or an id without text gives a separator.
    bool AppendCommand(UINT commandId);
    // AppendCommand for each id up to kEndOfCommands; the first id is always appended.
    bool AppendCommands(int firstId, ...);
    // Shows the menu modally at the point (default: the cursor), or below the focused window when drop
    // below focus is on; the owner (default: the main window) gets the command.
    BOOL Track(UINT flags, HWND owner = nullptr, const POINT* point = nullptr, const RECT* exclude = nullptr);

    HMENU GetHandle() const { return m_hMenu; }

    // A context menu asked for from the keyboard opens beside what the keyboard is on, not at the
    // pointer: while one lives, a Track without a point opens at this screen point.
    class KeyboardAnchor {
    public:
        explicit KeyboardAnchor(POINT screen);
        ~KeyboardAnchor();
        KeyboardAnchor(const KeyboardAnchor&) = delete;
        KeyboardAnchor& operator=(const KeyboardAnchor&) = delete;

    private:
        const POINT* m_previous;
        POINT m_point;
    };
    void SetDropBelowFocus(bool on) { m_bDropBelowFocus = on; }
    // The text kept for a command id, or null.
    const CString* GetItemText(UINT commandId) { return m_itemTexts.Find(commandId); }

protected:
    virtual void OnReserved1(void*) {}
    virtual void OnReserved2(void*) {}

private:
    xMap<UINT, UINT, CString, const CString&> m_itemTexts;
    bool m_bDropBelowFocus = false;
    HMENU m_hMenu = nullptr;
    bool m_bOwned = false;
    bool m_bOwnerDrawn = false;
};

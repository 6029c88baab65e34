/*
 * Builds a Win32 menu item by item and runs it as a modal popup. Command ids become string-table
 * texts, and Append keeps a copy under each non-zero id, which owner-drawn items use as their
 * data. Track picks the screen position; living KeyboardAnchor objects chain through one file-wide
 * pointer that supplies it when the caller gives no point.
 */
#include "foundation/wnd/xMenu.h"

#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"

#include <cstdarg>

namespace {
const POINT* g_keyboardAnchor = nullptr;
} // namespace

// Anchors nest: the newest one wins and remembers the one before, so they must be destroyed in
// reverse order of creation.
xMenu::KeyboardAnchor::KeyboardAnchor(POINT screen) : m_previous(g_keyboardAnchor), m_point(screen) {
    g_keyboardAnchor = &m_point;
}

xMenu::KeyboardAnchor::~KeyboardAnchor() {
    g_keyboardAnchor = m_previous;
}

xMenu::xMenu(bool popup, bool ownerDrawn) : m_bOwnerDrawn(ownerDrawn) {
    m_hMenu = popup ? CreatePopupMenu() : CreateMenu();
    m_bOwned = m_hMenu != nullptr;
}

// The menu goes first; the item texts it may point to are members and die only after this body.
xMenu::~xMenu() {
    Destroy();
}

void xMenu::Destroy() {
    if (m_hMenu && m_bOwned)
        DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    m_bOwned = false;
}

BOOL xMenu::Append(UINT flags, UINT commandId, LPCSTR text) {
    LPCSTR item = text;
    if (commandId != 0) {
        CString& kept = m_itemTexts[commandId];
        kept = text;
        if (m_bOwnerDrawn) {
            flags |= MF_OWNERDRAW;
            item = kept; // the item's data: stays valid as long as this menu object
        }
    }
    return AppendMenu(m_hMenu, flags, commandId, item);
}

bool xMenu::AppendCommand(UINT commandId) {
    CString text;
    if (commandId != 0 && text.LoadString(commandId))
        return Append(MF_STRING, commandId, text) == 1;
    return Append(MF_SEPARATOR, 0, nullptr) != 0;
}

bool xMenu::AppendCommands(int firstId, ...) {
    AppendCommand(UINT(firstId));
    va_list ids;
    va_start(ids, firstId);
    // The list must end with kEndOfCommands, or va_arg reads past the arguments. An id of 0 in
    // between makes a separator.
    for (int id = va_arg(ids, int); id != kEndOfCommands; id = va_arg(ids, int))
        AppendCommand(UINT(id));
    va_end(ids);
    return true;
}

BOOL xMenu::Track(UINT flags, HWND owner, const POINT* point, const RECT* exclude) {
    POINT at = {};
    if (point)
        at = *point;
    else if (g_keyboardAnchor)
        at = *g_keyboardAnchor;
    else
        GetCursorPos(&at);
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    if (!m_bDropBelowFocus)
        return TrackPopupMenu(m_hMenu, flags, at.x, at.y, 0, owner, exclude);
    RECT focused = {};
    GetWindowRect(GetFocus(), &focused);
    // The excluded band spans the focused window's height: with top 100 and bottom 120 the menu
    // opens at y 120 and, lacking room below, must not cover 100 to 120.
    TPMPARAMS params = {sizeof(TPMPARAMS), RECT{0, focused.top, 3000, focused.bottom}};
    return TrackPopupMenuEx(m_hMenu, flags, focused.left, focused.bottom, owner, &params);
}

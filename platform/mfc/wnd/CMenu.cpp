// Menu wrapper and its temporary map.
#include "platform/mfc/wnd/CMenu.h"

#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"

#include <unordered_map>

namespace {
// Holds this thread's wrappers from CMenu::FromHandle, one for each menu handle asked about. The
// wrappers belong to the map, the menus do not.
struct TempMenus {
    std::unordered_map<HMENU, CMenu*> map;
    ~TempMenus() { Clear(); }
    void Clear() {
        // The map is emptied into a local first, so the member is already clean while the wrappers
        // are being deleted.
        auto old = std::move(map);
        map.clear();
        for (auto& [h, m] : old) {
            m->Detach(); // never destroys the menu it stands for
            delete m;
        }
    }
};
thread_local TempMenus t_menus;
} // namespace

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu)
        return nullptr;
    // The reference names the map slot, null on first sight of the handle, so repeated calls
    // return the same wrapper until DeleteTempMap.
    CMenu*& m = t_menus.map[hMenu];
    if (!m) {
        m = new CMenu;
        m->m_hMenu = hMenu;
    }
    return m;
}

void CMenu::DeleteTempMap() {
    t_menus.Clear();
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so a second call, such as the destructor's, finds no handle and returns
    // FALSE.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // Asks for the length first: for "Open" n is 4, the buffer 5 and the result 4.
    int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    LPSTR buf = rString.GetBuffer(n + 1);
    int got = n > 0 ? ::GetMenuString(m_hMenu, nIDItem, buf, n + 1, nFlags) : 0;
    rString.ReleaseBuffer(got);
    return got;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, CWnd::HwndOf(pWnd), lpRect);
}

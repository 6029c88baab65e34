/*
 * Keeps one dialog page per command id and switches between them by hiding and showing windows.
 * SetHosts has to run before CreatePage, which takes the parent, the owner and the position from
 * it; ShowCommand then brings up a page and has its controls refreshed.
 */
#include "foundation/wnd/xCmdDialogManager.h"

#include "foundation/DebugTrace.h"
#include "foundation/wnd/WindowHelpers.h"

void xCmdDialogManager::SetHosts(CCmdTarget* owner, CWnd* parent, CWnd* placeholder) {
    m_pOwner = owner;
    m_pParent = parent;
    m_pPlaceholder = placeholder;
}

xCmdDialog* xCmdDialogManager::CreatePage(UINT templateId, UINT commandId) {
    xCmdDialog& page = m_pages[commandId];
    UINT number = templateId & 0xFFFF;
    // Calling again for the same command reuses an existing window and only renews its owner, id
    // and position.
    if (!page.m_hWnd && !page.Create(number, m_pParent))
        DbgTrace(16, "Error creating dialog %d", int(number));
    page.SetOwner(m_pOwner);
    if (!page.m_hWnd)
        return &page;
    page.SetDlgCtrlID(int(commandId));
    RECT place = {};
    if (m_pPlaceholder && m_pPlaceholder->m_hWnd)
        GetWindowRectIn(&place, m_pPlaceholder->m_hWnd, kRectInParent);
    page.MoveWindow(&place, TRUE);
    return &page;
}

int xCmdDialogManager::ShowCommand(UINT id, int code, void*, void*) {
    xCmdDialog* shown = m_pages.Find(id);
    // Checked before anything is hidden, so a command without a usable page leaves the current
    // page on screen.
    if (!shown || !shown->m_hWnd)
        return 0;
    if (code == int(CN_UPDATE_COMMAND_UI)) {
        shown->UpdateDialogControls(shown, FALSE);
        return 0;
    }
    for (auto* p = m_pages.GetHead(); p; p = p->pNext)
        if (p->key != id && p->value.m_hWnd)
            p->value.ShowWindow(SW_HIDE);
    // Shown without activation, so the page does not take activation from the window in use.
    shown->ShowWindow(SW_SHOWNOACTIVATE);
    if (shown->GetOwner())
        shown->UpdateDialogControls(shown->GetOwner(), FALSE);
    return 0;
}

CWnd* xCmdDialogManager::FindControl(UINT controlId) {
    for (auto* p = m_pages.GetHead(); p; p = p->pNext) {
        if (!p->value.m_hWnd)
            continue;
        // FromHandle may return a temporary object, so callers should use the result at once and
        // not store it.
        if (HWND control = ::GetDlgItem(p->value.m_hWnd, int(controlId)))
            return CWnd::FromHandle(control);
    }
    return nullptr;
}

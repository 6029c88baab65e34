// Command routing through message maps, and the update object of state requests.
#include "platform/mfc/wnd/CCmdTarget.h"

#include "platform/mfc/wnd/CMenu.h"
#include "platform/mfc/wnd/CWnd.h"

#include <cstring>

// Routes commands by looking them up in chained message maps and calling the handler with the
// arguments its signature tag calls for. OnCmdMsg splits the packed code, AfxFindMessageEntry
// searches the target's map and then its bases, and AfxDispatchCmdMsg makes the call or, given a
// handler info, just reports the match. A CCmdUI takes the same path as the extra argument:
// DoUpdate sends it, and the handler answers through Enable, SetCheck or SetText, which act on a
// menu item or a control.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

// Walks from the given map toward the root and returns the first match, so a derived class's entry
// hides a base's for the same message, code and id. Ids match as an inclusive range: an entry for
// 100 to 110 takes 110 but not 111.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e)
            if (e->nMessage == message && e->nCode == code && e->nID <= id && id <= e->nLastID)
                return e;
    return nullptr;
}

namespace {
// The stored handler back in its real type.
template <typename Fn> Fn As(AFX_PMSG pfn) {
    return std::bit_cast<Fn>(pfn);
}
} // namespace

BOOL AfxDispatchCmdMsg(CCmdTarget* target, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT nSig,
                       AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A probe stops before the signature is looked at, so it succeeds for whatever entry was found
    // and runs no handler.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = target;
        pHandlerInfo->pmf = pfn;
        return TRUE;
    }
    (void)nCode;
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    switch (nSig) {
    case AfxSig_v:
        (target->*pfn)();
        return TRUE;
    case AfxSig_b:
        return (target->*As<BOOL (CCmdTarget::*)()>(pfn))();
    case AfxSig_vw:
        (target->*As<void (CCmdTarget::*)(UINT)>(pfn))(nID);
        return TRUE;
    case AfxSig_bw:
        return (target->*As<BOOL (CCmdTarget::*)(UINT)>(pfn))(nID);
    case AfxSig_cmdui: {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (!ui)
            return FALSE;
        // Cleared first so that a handler that says nothing counts as having taken the request;
        // one that calls ContinueRouting makes this return FALSE.
        ui->m_bContinueRouting = FALSE;
        (target->*As<void (CCmdTarget::*)(CCmdUI*)>(pfn))(ui);
        return !ui->m_bContinueRouting;
    }
    case AfxSig_notify:
        if (!notify)
            return FALSE;
        (target->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR, notify->pResult);
        return TRUE;
    case AfxSig_notify_b:
        if (!notify)
            return FALSE;
        return (target->*As<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(notify->pNMHDR, notify->pResult);
    case AfxSig_notify_w:
        if (!notify)
            return FALSE;
        (target->*As<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR, notify->pResult);
        return TRUE;
    case AfxSig_notify_bw:
        if (!notify)
            return FALSE;
        return (target->*As<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(pfn))(nID, notify->pNMHDR, notify->pResult);
    default:
        return FALSE; // a window-message signature has no place in command routing
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = WM_COMMAND;
    UINT code = 0xFFFF; // state request
    // The state request is tested first, since -1 would otherwise split into message 0xFFFF. For
    // other codes the high word is the message: 0x004E0005 gives message 0x4E and code 5, while
    // 0x0300 has a zero high word and becomes WM_COMMAND with code 0x300.
    if ((UINT)nCode != CN_UPDATE_COMMAND_UI) {
        message = HIWORD((UINT)nCode);
        code = LOWORD((UINT)nCode);
        if (message == 0)
            message = WM_COMMAND;
    }
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, code, nID);
    if (!e)
        return FALSE;
    return AfxDispatchCmdMsg(this, nID, nCode, e->pfn, pExtra, e->nSig, pHandlerInfo);
}

// ---- CCmdUI ------------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        if (!m_pSubMenu) // a popup's own state is left alone
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther && m_pOther->m_hWnd) {
        HWND h = m_pOther->m_hWnd;
        // A control that loses its enabled state must not keep the focus: the dialog moves it on.
        if (!bOn && ::GetFocus() == h) {
            HWND parent = ::GetParent(h);
            if (parent)
                ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
        }
        ::EnableWindow(h, bOn);
    }
    // Set even when no state was touched, as for a popup, so that DoUpdate does not override the
    // handler's decision.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
        return;
    }
    if (!m_pOther || !m_pOther->m_hWnd)
        return;
    // Only buttons have a check state.
    if (::SendMessage(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
        ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, (WPARAM)nCheck, 0);
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText) {
    if (m_pMenu && lpszText) {
        if (m_pSubMenu)
            return;
        // ModifyMenu replaces the item's flags along with its text, so the grayed, disabled and
        // checked bits are read first and passed back.
        UINT keep = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | keep, m_nID, lpszText);
        return;
    }
    if (!m_pOther || !m_pOther->m_hWnd || !lpszText)
        return;
    // Only a changed text is set, so that refreshing does not make the control flicker.
    CString current;
    m_pOther->GetWindowText(current);
    if (current != lpszText)
        ::SetWindowText(m_pOther->m_hWnd, lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    // No call to Enable during the request means the state is still open. The second pass asks
    // only whether a command handler exists: with one the item is enabled, without one it is
    // disabled. `handled` still reports the first pass.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasHandler);
    }
    return handled;
}

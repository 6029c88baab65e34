/*
 * Routes a dialog's commands and state requests to its owner, then refreshes the controls so that
 * they show what the command changed. OnCmdMsg is the centre: ordinary commands go to the owner
 * and end there, while OK and Cancel can also reach the base class to close a modal dialog. Named
 * groups cache control handles so that UpdateGroup can refresh a few controls without walking the
 * whole dialog. The owner should be set before the dialog initializes if its first refresh is to
 * ask the owner.
 */
#include "foundation/wnd/xCmdDialog.h"

#include "platform/comctl/CommCtrl.h"

#include <cstdarg>
#include <cstring>

namespace {

// The update object all command dialogs share for executed commands.
CCmdUI& SharedUpdate() {
    // Static, so the pointer passed on as pExtra outlives the call. The next command sent without
    // an object of its own overwrites the contents.
    static CCmdUI update;
    return update;
}

} // namespace

INT_PTR xCmdDialog::DoModal(UINT templateId, CCmdTarget* owner) {
    // Owner and modal flag must be in place before the base call, which runs OnInitDialog and
    // returns only when the dialog has closed.
    m_pOwner = owner;
    m_lpszTemplateName = MAKEINTRESOURCE(templateId);
    m_nIDHelp = templateId;
    m_bModal = true;
    return CDialog::DoModal();
}

xCmdComboBox* xCmdDialog::SubclassCombo(UINT controlId) {
    xCmdComboBox& combo = m_combos[controlId];
    combo.SubclassDlgItem(controlId, this);
    return &combo;
}

void xCmdDialog::AddControlGroup(LPCSTR name, ...) {
    Group& group = m_groups[name];
    va_list ids;
    va_start(ids, name);
    // The terminating 0 is required: without it the loop reads past the arguments. Before the
    // window exists the ids are kept with null handles, which BindGroups fills in later.
    for (UINT id = va_arg(ids, UINT); id != 0; id = va_arg(ids, UINT))
        group[id] = m_hWnd ? ::GetDlgItem(m_hWnd, int(id)) : nullptr;
    va_end(ids);
    // The flag stays set after binding, so each kRebindMessage looks the handles up again.
    m_bGroupsPending = true;
}

void xCmdDialog::BindGroups() {
    for (auto* g = m_groups.GetHead(); g; g = g->pNext)
        for (auto* c = g->value.GetHead(); c; c = c->pNext)
            c->value = ::GetDlgItem(m_hWnd, int(c->key));
}

void xCmdDialog::UpdateGroup(LPCSTR name, CCmdTarget* target, BOOL disableIfNoHandler) {
    Group& group = m_groups[name];
    CCmdUI state;
    CWnd temp;
    for (auto* c = group.GetHead(); c; c = c->pNext) {
        HWND control = c->value;
        // The handle is only borrowed, so that the update object has a CWnd to work on. It must be
        // cleared after the loop, or the CWnd destructor would destroy the last control's window.
        temp.m_hWnd = control;
        state.m_nID = UINT(::GetDlgCtrlID(control));
        state.m_pOther = &temp;
        // The control's own object, then the dialog's own map, may answer instead.
        if (CWnd* own = FromHandlePermanent(control);
            own && own->CCmdTarget::OnCmdMsg(0, int(MAKELONG(0xFFFF, WM_REFLECT_BASE + WM_COMMAND)), &state, nullptr))
            continue;
        // The qualified call searches only the dialog's own message map; the override would
        // forward the request to the owner.
        if (CCmdTarget::OnCmdMsg(state.m_nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr))
            continue;
        BOOL disable = disableIfNoHandler;
        // Automatic disabling is meant for push buttons. An edit field fails the DLGC_BUTTON test
        // and stays enabled, and the low four style bits, which hold the button type, exempt
        // automatic check boxes, radio buttons and group boxes.
        if (disable) {
            if (!(::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
                disable = FALSE;
            } else {
                UINT kind = UINT(::GetWindowLong(control, GWL_STYLE)) & 0x0F;
                disable = kind != BS_AUTOCHECKBOX && kind != BS_AUTO3STATE && kind != BS_GROUPBOX &&
                          kind != BS_AUTORADIOBUTTON;
            }
        }
        state.DoUpdate(target ? target : m_pOwner, disable);
    }
    temp.m_hWnd = nullptr;
}

BOOL xCmdDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == IDOK || nID == IDCANCEL) {
        // The owner is told first, while the dialog still exists, and its answer does not stop a
        // modal dialog from closing. State requests have a negative code and skip this.
        if (nCode >= 0 && m_pOwner)
            m_pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        if (m_bModal)
            return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return TRUE; // Enter and Escape never close a page
    }
    if (!m_pOwner)
        return FALSE;
    // An executed command arrives without an update object, so one is supplied that names the
    // command and its control.
    if (!pExtra && nCode != int(CN_UPDATE_COMMAND_UI)) {
        CCmdUI& update = SharedUpdate();
        update.m_nID = nID;
        update.m_pOther = m_hWnd ? CWnd::FromHandle(::GetDlgItem(m_hWnd, int(nID))) : nullptr;
        pExtra = &update;
    }
    m_pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Executed commands have code 0 and trigger a refresh; a state request has code -1 and does
    // not set off another.
    if (nCode >= 0 && nCode <= 0x8000 && m_hWnd)
        UpdateDialogControls(m_pOwner, FALSE);
    for (auto* c = m_combos.GetHead(); c; c = c->pNext)
        if (c->value.m_hWnd)
            c->value.UpdateUI(m_pOwner, FALSE);
    return TRUE;
}

BOOL xCmdDialog::PreTranslateMessage(MSG* pMsg) {
    if (m_pToolTip)
        m_pToolTip->RelayEvent(pMsg);
    // A page inside another window: that window's shortcuts come before the page's dialog keys.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd && (GetStyle() & WS_CHILD))
        if (auto* host = dynamic_cast<iShortcutHost*>(CWnd::FromHandlePermanent(::GetAncestor(m_hWnd, GA_ROOT))))
            if (host->TranslateShortcut(pMsg))
                return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void xCmdDialog::RefreshAfterInit() {
    // With the dialog as target, requests pass through OnCmdMsg, which forwards them and updates
    // the combos; the second call asks the owner directly. FALSE leaves controls without a handler
    // as they are.
    UpdateDialogControls(this, FALSE);
    if (m_pOwner)
        UpdateDialogControls(m_pOwner, FALSE);
}

BOOL xCmdDialog::OnInitDialog() {
    // Groups come first because the refresh below may lead the owner to call UpdateGroup, which
    // needs the handles.
    if (m_bGroupsPending)
        BindGroups();
    BOOL result = CDialog::OnInitDialog();
    RefreshAfterInit();
    return result;
}

LRESULT xCmdDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is zero when the message comes from the window's own scroll bar rather than a
    // control.
    if (message == WM_HSCROLL && lParam) {
        HWND control = reinterpret_cast<HWND>(lParam);
        char cls[256] = "";
        ::GetClassName(control, cls, sizeof cls);
        // A trackbar reports movement by scroll messages, not WM_COMMAND, so each one is turned
        // into a command with code 0. It goes straight to the owner and thus skips the dialog
        // refresh in OnCmdMsg.
        if (m_pOwner && std::strcmp(cls, TRACKBAR_CLASS) == 0) {
            CCmdUI update;
            update.m_nID = UINT(::GetDlgCtrlID(control));
            update.m_pOther = CWnd::FromHandle(control);
            m_pOwner->OnCmdMsg(update.m_nID, 0, &update, nullptr);
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    if (message == kRebindMessage) {
        if (m_bGroupsPending)
            BindGroups();
        LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        RefreshAfterInit();
        return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

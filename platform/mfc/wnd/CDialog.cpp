// Framework dialogs: creation from templates with the object bound at the first message, the modal loop,
// OK/Cancel handling and command routing beyond the dialog.
#include "platform/mfc/wnd/CDialog.h"
#include "platform/user/Dialog.h"

#include "platform/mfc/wnd/CWinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    return dlg ? dlg->OnInitDialog() : TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((ULONG_PTR)lpszTemplateName);
}

BOOL CDialog::CreateDlg(LPCSTR name, LPCDLGTEMPLATE tmpl, HWND parent) {
    if (m_hWnd)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND h = tmpl ? ::CreateDialogIndirectParam(AfxGetResourceHandle(), tmpl, parent, AfxDlgProc, 0)
                  : ::CreateDialogParam(AfxGetResourceHandle(), name, parent, AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate()) {
        PostNcDestroy(); // the window never reached the object
        return FALSE;
    }
    return h != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((ULONG_PTR)lpszTemplateName);
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateDlg(lpszTemplateName, nullptr, HwndOf(m_pParentWnd));
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateDlg(nullptr, lpDialogTemplate, HwndOf(m_pParentWnd));
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    m_lpDialogTemplate = lpDialogTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

// The top-level window a modal dialog disables while it runs: its parent's; without a parent, the window
// the user works in (the active one: the dialog that opened this one), else the main window.
HWND CDialog::ModalOwner() const {
    HWND owner = HwndOf(m_pParentWnd);
    if (!owner && ::IsWindowVisible(::GetActiveWindow()))
        owner = ::GetActiveWindow();
    if (!owner)
        owner = HwndOf(AfxGetMainWnd());
    if (!owner || owner == m_hWnd)
        return nullptr;
    return ::GetAncestor(owner, GA_ROOT);
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd || (!m_lpDialogTemplate && !m_lpszTemplateName))
        return -1;
    HWND owner = ModalOwner();
    bool enableOwner = owner && ::IsWindowEnabled(owner);
    if (enableOwner)
        ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL; // OnInitDialog may end the dialog before the loop starts
    if (CreateDlg(m_lpszTemplateName, m_lpDialogTemplate, owner)) {
        if (enableOwner)
            tlx::user::EnableOwnerWhenEnded(m_hWnd, owner);
        if (m_nFlags & WF_CONTINUEMODAL)
            RunModalLoop();
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (enableOwner && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    int result = m_nModalResult;
    if (m_hWnd)
        DestroyWindow();
    return result;
}

void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE; // the dialog manager sets the focus to the first control
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return; // a failed check keeps the dialog open
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands (not control notifications) in the command range go on to the owner window's message map,
    // then to the application.
    if ((nCode != CN_COMMAND && (UINT)nCode != CN_UPDATE_COMMAND_UI) || !(nID & 0x8000) || nID >= 0xF000)
        return FALSE;
    HWND ownerHandle = ::GetWindow(m_hWnd, GW_OWNER);
    if (!ownerHandle)
        ownerHandle = ::GetParent(m_hWnd);
    if (CWnd* owner = FromHandlePermanent(ownerHandle);
        owner && owner != this && owner->CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp())
        return app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Keyboard and mouse input of the dialog and its controls goes through the dialog manager
    // (Tab, arrows, Enter, Escape, mnemonics).
    bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                 (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
    if (!input || !m_hWnd)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

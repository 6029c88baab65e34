/*
 * Routes a dialog's commands to its target, sets its texts and control states, and reads a
 * window's text.
 */
#include "disc/dlgArchiveRouted.h"

#include "foundation/wnd/ShellHelpers.h"

BOOL dlgArchiveRouted::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return RouteDialogCommand(this, &m_target, nID, nCode, pExtra, pHandlerInfo);
}

BOOL dlgArchiveRouted::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, m_templateId);
    CDialog::OnInitDialog();
    Refresh();
    return TRUE;
}

void dlgArchiveRouted::Refresh() {
    UpdateDialogControls(&m_target, FALSE);
}

CString WindowTextOf(HWND window) {
    CString text;
    // The length leaves out the terminating null, so buffer and copy get one character more.
    const int length = GetWindowTextLength(window);
    GetWindowText(window, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text;
}

/*
 * Sends the dialog's commands through RouteDialogCommand with m_target, and updates the controls
 * from that same target once the dialog is set up.
 */
#include "app/dlgArchiveRouted.h"

#include "app/ShellHelpers.h"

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

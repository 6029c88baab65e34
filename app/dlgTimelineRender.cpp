#include "app/dlgTimelineRender.h"

#include "foundation/wnd/ShellHelpers.h"
#include "resources/resource.h"

#include "platform/mfc/wnd/CDataExchange.h"

dlgTimelineRender::dlgTimelineRender(CWnd* parent) : CDialog(IDD_TIMELINE_RENDER, parent) {
    InitCommonControls(); // the template holds a progress bar
}

void dlgTimelineRender::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_RENDER_STATUS, m_status);
}

BOOL dlgTimelineRender::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_owner)
        m_owner->OnCmdMsg(IDD_TIMELINE_RENDER, 0, &m_hWnd, nullptr);
    if (CWnd* lossless = GetDlgItem(IDC_RENDER_LOSSLESS))
        lossless->ShowWindow(SW_SHOW);
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

BOOL dlgTimelineRender::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Cancel first tells the owner, so that it can stop a render that is running.
    if (nID == IDCANCEL && nCode == 0 && m_owner)
        m_owner->OnCmdMsg(IDCANCEL, 0, pExtra, nullptr);
    return RouteDialogCommand(this, m_owner, nID, nCode, pExtra, pHandlerInfo);
}

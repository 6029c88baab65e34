// dlgTimelineRender: the cutter's render dialog. Its controls (format, destination, Render, Stop,
// progress, status) are served by its owner, the cutter, through the command routing of dialogs.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

class dlgTimelineRender : public CDialog {
public:
    explicit dlgTimelineRender(CWnd* parent = nullptr);

    // The command target that serves the controls; set by the creator before the dialog is made.
    CCmdTarget* m_owner = nullptr;
    CString m_status; // the status line

    // Tells the owner of the dialog (command IDD_TIMELINE_RENDER, code 0, this window's handle as
    // extra), shows the lossless check box and brings the controls up to date.
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

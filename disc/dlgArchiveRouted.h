// dlgArchiveRouted: a framework dialog whose every control command goes to one command target (the
// archive module or the start-menu builder), which executes it and answers the state requests.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

// The whole text of a window.
CString WindowTextOf(HWND window);

class dlgArchiveRouted : public CDialog {
public:
    dlgArchiveRouted(UINT templateId, CCmdTarget& target)
        : CDialog(templateId), m_templateId(templateId), m_target(target) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // The texts of the string table, then the control states from the target.
    BOOL OnInitDialog() override;
    void Refresh();

    UINT m_templateId;
    CCmdTarget& m_target;
};

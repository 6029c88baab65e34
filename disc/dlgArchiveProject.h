// dlgArchiveProject: the wizard step "Archive/Burn" (project type and medium size). Every choice goes
// to the archive module at once; "Next" ends the step like OK.
#pragma once

#include "foundation/wnd/xCmdDialog.h"

class tlxArchiveModule;

class dlgArchiveProject : public xCmdDialog {
public:
    INT_PTR Run(tlxArchiveModule& module);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The medium-size entries in the order the box lists them.
    static const UINT kSizeCommands[16];

protected:
    BOOL OnInitDialog() override;

private:
    void OnNext();
    void OnProjectType(UINT id);

    tlxArchiveModule* m_module = nullptr;
    xCmdComboBox* m_sizes = nullptr;

    DECLARE_MESSAGE_MAP()
};

#include "disc/dlgArchiveProject.h"

#include "foundation/wnd/ShellHelpers.h"
#include "disc/ArchiveMedia.h"
#include "disc/ArchiveModule.h"
#include "resources/ArchiveDialogIds.h"

#include "platform/comctl/CommCtrl.h"

const UINT dlgArchiveProject::kSizeCommands[16] = {2336, 2337, 2335, 2322, 2323, 2324, 2325, 2327,
                                                   2328, 2329, 2330, 2331, 2332, 2333, 2334, ARCHIVE_SIZE_CUSTOM};

INT_PTR dlgArchiveProject::Run(tlxArchiveModule& module) {
    m_module = &module;
    InitCommonControls();
    return DoModal(IDD_ARCHIVE_PROJECT, &module);
}

BOOL dlgArchiveProject::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_ARCHIVE_PROJECT);
    xCmdComboBox* sizes = SubclassCombo(IDC_MEDIUM_SIZE);
    for (UINT id : kSizeCommands)
        sizes->AddCommand(id);
    const BOOL result = xCmdDialog::OnInitDialog();
    // The entry of the module's capacity is marked; without one the usual first choice is shown, and
    // the capacity stays as it is until the user picks an entry.
    sizes->UpdateUI(m_module, FALSE);
    if (sizes->GetCurSel() < 0)
        sizes->SetCurSel(1);
    return result;
}

BOOL dlgArchiveProject::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_WIZARD_NEXT && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(IDOK);
        return TRUE;
    }
    return xCmdDialog::OnCommand(wParam, lParam);
}

#include "disc/dlgArchiveProject.h"

#include "foundation/wnd/ShellHelpers.h"
#include "disc/ArchiveMedia.h"
#include "disc/ArchiveModule.h"
#include "resources/ArchiveDialogIds.h"

#include "platform/comctl/CommCtrl.h"

const UINT dlgArchiveProject::kSizeCommands[16] = {2336, 2337, 2335, 2322, 2323, 2324, 2325, 2327,
                                                   2328, 2329, 2330, 2331, 2332, 2333, 2334, ARCHIVE_SIZE_CUSTOM};

namespace {
constexpr UINT kDvdMedium = 2333; // "4.7 GB DVD"
}

INT_PTR dlgArchiveProject::Run(tlxArchiveModule& module) {
    m_module = &module;
    InitCommonControls();
    return DoModal(IDD_ARCHIVE_PROJECT, &module);
}

BOOL dlgArchiveProject::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_ARCHIVE_PROJECT);
    xCmdComboBox* sizes = m_sizes = SubclassCombo(IDC_MEDIUM_SIZE);
    for (UINT id : kSizeCommands)
        sizes->AddCommand(id);
    const BOOL result = xCmdDialog::OnInitDialog();
    // The entry of the module's capacity is marked. Without one a DVD project starts on the usual DVD
    // medium, which it then uses (a CD size would not fit its type); other projects show the usual first
    // choice and keep their capacity until the user picks an entry.
    sizes->UpdateUI(m_module, FALSE);
    if (sizes->GetCurSel() < 0) {
        const int type = m_module->m_job.projectType;
        const ArchiveMediumSize* dvd = FindArchiveMediumSize(kDvdMedium);
        if ((type == PROJECT_DVD || type == PROJECT_DATA_DVD) && dvd) {
            m_module->m_capacity = int64_t(dvd->sectors) * m_module->m_sectorSize;
            sizes->UpdateUI(m_module, FALSE);
        } else {
            sizes->SetCurSel(1);
        }
    }
    return result;
}

BEGIN_MESSAGE_MAP(dlgArchiveProject, xCmdDialog)
ON_BN_CLICKED(IDC_WIZARD_NEXT, OnNext)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PROJECT_VCD, IDC_PROJECT_VCD, OnProjectType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PROJECT_SVCD, IDC_PROJECT_SVCD, OnProjectType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PROJECT_DVD, IDC_PROJECT_DVD, OnProjectType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PROJECT_DATA_CD, IDC_PROJECT_DATA_CD, OnProjectType)
ON_CONTROL_RANGE(BN_CLICKED, IDC_PROJECT_DATA_DVD, IDC_PROJECT_DATA_DVD, OnProjectType)
END_MESSAGE_MAP()

// The step's own rows first; every other command goes to the module, as on every page.
BOOL dlgArchiveProject::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID != IDOK && nID != IDCANCEL && nCode != int(CN_UPDATE_COMMAND_UI) &&
        CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return xCmdDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void dlgArchiveProject::OnNext() {
    EndDialog(IDOK);
}

void dlgArchiveProject::OnProjectType(UINT id) {
    xCmdDialog::OnCmdMsg(id, BN_CLICKED, nullptr, nullptr);
    // A project type may bring its own medium with it: the box shows the size the module now uses.
    if (m_sizes)
        m_sizes->UpdateUI(m_module, FALSE);
}

/*
 * Lets the user pick the size of an archive medium from a list of commands that the module itself
 * carries out. OnInitDialog matches the list to the module's capacity before the base class sets
 * up the dialog.
 */
#include "app/dlgArchiveProject.h"

#include "app/ShellHelpers.h"
#include "disc/ArchiveMedia.h"
#include "disc/ArchiveModule.h"
#include "resources/ArchiveDialogIds.h"

#include "platform/comctl/CommCtrl.h"

const UINT dlgArchiveProject::kSizeCommands[16] = {2336, 2337, 2335, 2322, 2323, 2324, 2325, 2327,
                                                   2328, 2329, 2330, 2331, 2332, 2333, 2334, ARCHIVE_SIZE_CUSTOM};

namespace {
int64_t bytesOf(const tlxArchiveModule& module, UINT id) {
    const ArchiveMediumSize* size = FindArchiveMediumSize(id);
    // -1 marks an id without a size entry; it cannot win the search below, where best also starts
    // at -1.
    if (!size)
        return -1;
    // The custom size counts units of 1048576 bytes: 700 gives 734003200. Widening it first keeps
    // the product from overflowing 32 bits.
    return id == ARCHIVE_SIZE_CUSTOM ? int64_t(module.m_customSize) * 1048576 : size->sectors * module.m_sectorSize;
}
} // namespace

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
    // The box shows the size the module will use: the entry of its capacity, or, when no entry has
    // exactly that capacity, the largest one below it, which then becomes the capacity.
    UINT shown = 0;
    int64_t best = -1;
    for (UINT id : kSizeCommands) {
        const int64_t bytes = bytesOf(*m_module, id);
        if (bytes == m_module->m_capacity) {
            shown = id;
            break;
        }
        // The custom entry counts only on an exact match. With entries of 100 and 200 and a
        // capacity of 150, 100 is taken.
        if (id != ARCHIVE_SIZE_CUSTOM && bytes < m_module->m_capacity && bytes > best) {
            best = bytes;
            shown = id;
        }
    }
    // Reached when every entry is larger than the capacity.
    if (!shown)
        shown = kSizeCommands[1];
    if (bytesOf(*m_module, shown) != m_module->m_capacity)
        m_module->OnCmdMsg(shown, CN_COMMAND, nullptr, nullptr);
    const BOOL result = xCmdDialog::OnInitDialog();
    sizes->UpdateUI(m_module, FALSE);
    return result;
}

BOOL dlgArchiveProject::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_WIZARD_NEXT && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(IDOK);
        return TRUE;
    }
    return xCmdDialog::OnCommand(wParam, lParam);
}

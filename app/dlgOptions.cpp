#include "app/dlgOptions.h"

#include "foundation/wnd/ShellHelpers.h"
#include "app/tlxOptions.h"
#include "resources/resource.h"

BOOL dlgOptions::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_OPTIONS);
    xCmdDialog::OnInitDialog();
    for (int id : {IDC_VERIFY_AFTER_BURN, IDC_SHUTDOWN_AFTER_BURN, IDC_VOLUME_ID_LABEL, IDC_VOLUME_ID})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
    // A disc's volume name holds at most 32 characters.
    SendDlgItemMessage(IDC_VOLUME_ID, EM_LIMITTEXT, 32, 0);
    xCmdComboBox* burners = SubclassCombo(IDC_BURNER);
    const std::vector<tlxOptions::BurnerItem> items = m_options.ReadBurners();
    for (const tlxOptions::BurnerItem& item : items)
        burners->AddCommand(item.command, item.name);
    const int stored = m_options.FindStoredBurner(items);
    if (stored >= 0)
        burners->SelectCommand(items[static_cast<size_t>(stored)].command);
    else
        burners->SetCurSel(-1);
    return TRUE;
}

void dlgOptions::OnOK() {
    if (m_options.Validate())
        xCmdDialog::OnOK();
}

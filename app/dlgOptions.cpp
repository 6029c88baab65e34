#include "app/dlgOptions.h"

#include "foundation/wnd/ShellHelpers.h"
#include "app/tlxOptions.h"
#include "disc/BurnTarget.h"
#include "resources/resource.h"

BOOL dlgOptions::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_OPTIONS);
    xCmdDialog::OnInitDialog();
    for (int id : {IDC_VERIFY_AFTER_BURN, IDC_SHUTDOWN_AFTER_BURN, IDC_VOLUME_ID_LABEL, IDC_VOLUME_ID})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
    // A disc's volume name holds at most 32 characters.
    SendDlgItemMessage(IDC_VOLUME_ID, EM_LIMITTEXT, 32, 0);
    m_burners = SubclassCombo(IDC_BURNER);
    m_drives = m_options.ReadBurners();
    if (IsFileTarget(m_options.m_Burner))
        m_fileTarget = m_options.m_Burner;
    FillBurners();
    return TRUE;
}

void dlgOptions::FillBurners() {
    m_burners->RemoveCommands();
    for (const tlxOptions::BurnerItem& item : m_drives)
        m_burners->AddCommand(item.command, item.name);
    if (!m_fileTarget.IsEmpty())
        m_burners->AddCommand(ID_BURNER_FILE_CHOSEN, BurnerDisplayText(m_fileTarget));
    m_burners->AddCommand(ID_BURNER_FILE, FileTargetEntryText());
    const int stored = m_options.FindStoredBurner(m_drives);
    if (IsFileTarget(m_options.m_Burner))
        m_burners->SelectCommand(ID_BURNER_FILE_CHOSEN);
    else if (stored >= 0)
        m_burners->SelectCommand(m_drives[static_cast<size_t>(stored)].command);
    else
        m_burners->SetCurSel(-1);
}

void dlgOptions::ChooseFileTarget() {
    const CString chosen = AskFileTarget();
    if (!chosen.IsEmpty())
        m_options.m_Burner = m_fileTarget = chosen;
    FillBurners();
}

// The burner list's file entries are the dialog's own commands; every other command is the options'.
// OK and Cancel reach the dialog's map through the command dialog's own routing.
BOOL dlgOptions::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID != IDOK && nID != IDCANCEL && CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return xCmdDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// clang-format off
BEGIN_MESSAGE_MAP(dlgOptions, xCmdDialog)
ON_COMMAND(ID_BURNER_FILE, ChooseFileTarget)
ON_COMMAND(ID_BURNER_FILE_CHOSEN, OnBurnerFileChosen)
END_MESSAGE_MAP()
// clang-format on

// The file entry chosen again: the file chosen last becomes the burner.
void dlgOptions::OnBurnerFileChosen() {
    m_options.m_Burner = m_fileTarget;
}

void dlgOptions::OnOK() {
    if (m_options.Validate(m_hWnd))
        xCmdDialog::OnOK();
}

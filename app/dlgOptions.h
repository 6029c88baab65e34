// dlgOptions: the folders dialog. A command dialog whose owner is the options object: every control
// changes the options directly; the options decide what each command does.
#pragma once

#include "foundation/wnd/xCmdDialog.h"

#include "app/tlxOptions.h"

#include <vector>

class dlgOptions : public xCmdDialog {
public:
    explicit dlgOptions(tlxOptions& options) : m_options(options) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    // The burner part: the drives that can write something and the entry for writing the image to a
    // file, the stored burner selected (none when it is not present).
    BOOL OnInitDialog() override;
    // OK closes only when every folder exists or can be made; the message names the one that cannot.
    void OnOK() override;

private:
    // Fills the burner list and selects the stored burner.
    void FillBurners();
    // The file entry: asks for the file; the chosen one becomes the burner, Cancel keeps the old one.
    void ChooseFileTarget();
    void OnBurnerFileChosen();

    tlxOptions& m_options;
    xCmdComboBox* m_burners = nullptr;
    std::vector<tlxOptions::BurnerItem> m_drives; // read once, when the dialog opens
    CString m_fileTarget;                         // the file target chosen last, when there is one

    DECLARE_MESSAGE_MAP()
};

// xCmdComboBox: a combo box whose entries are command ids (texts from the string table); choosing an
// entry sends that command to the parent dialog, and a state request's check selects an entry.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/mfc/wnd/Controls.h"

// Sends WM_COMMAND (code << 16 | command) without a control handle to the control's parent.
void SendCommandToParent(CWnd* control, UINT commandId, int code);

class xCmdComboBox : public CComboBox {
public:
    // A state request about one command of the combo: a check selects that command's entry.
    class CCmdUI : public ::CCmdUI {
    public:
        void SetCheck(int nCheck = 1) override;
    };

    // Appends an entry (text or the string-table text of the id); its item data is the command.
    void AddCommand(UINT commandId, LPCSTR text = nullptr);
    // Empties the list of its entries.
    void RemoveCommands();
    // Selects the command's entry; false while the list is dropped down or for a command never added.
    bool SelectCommand(UINT commandId);
    // One state request per command, in the order they were added.
    void UpdateUI(CCmdTarget* target, BOOL disableIfNoHandler);

protected:
    void OnSelEndOk();
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    xMap<UINT, UINT, UINT, UINT> m_entries; // command -> its entry's index
};

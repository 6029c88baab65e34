/*
 * Ties combo box entries to command ids in two ways: the entry's item data holds the command, and
 * a map remembers where each command was inserted. A user's choice goes out to the parent as
 * WM_COMMAND, while UpdateUI asks a target about each command and lets a check move the selection.
 */
#include "foundation/wnd/xCmdComboBox.h"

// Code 1 with command 0x8003 is packed as 0x00018003. The zero lParam makes the message look like
// a menu command rather than a control notification.
void SendCommandToParent(CWnd* control, UINT commandId, int code) {
    ::SendMessage(::GetParent(control->m_hWnd), WM_COMMAND, WPARAM(UINT(code) << 16 | (commandId & 0xFFFF)), 0);
}

void xCmdComboBox::AddCommand(UINT commandId, LPCSTR text) {
    CString entry = text;
    if (!text && !entry.LoadString(commandId))
        entry.Format("No resource string for command %d.", int(commandId));
    int index = AddString(entry);
    if (index < 0)
        return;
    m_entries[commandId] = UINT(index);
    SetItemData(index, commandId);
}

void xCmdComboBox::RemoveCommands() {
    ResetContent();
    m_entries.RemoveAll();
}

bool xCmdComboBox::SelectCommand(UINT commandId) {
    // Changing the selection under an open list would move the highlight the user is working with.
    if (GetDroppedState())
        return false;
    UINT* index = m_entries.Find(commandId);
    if (!index)
        return false;
    // A sorted list moves entries as others are added: the entry's data says where it is now.
    int at = int(*index);
    // If "B" was added at 0 and a sorted list then puts "A" before it, the map still says 0 for
    // "B". The item data there belongs to "A", so the search finds "B" at 1 and corrects the map.
    if (GetItemData(at) != commandId) {
        at = -1;
        for (int i = 0; i < GetCount() && at < 0; ++i)
            if (GetItemData(i) == commandId)
                at = i;
        if (at < 0)
            return false;
        *index = UINT(at);
    }
    SetCurSel(at);
    return true;
}

void xCmdComboBox::CCmdUI::SetCheck(int nCheck) {
    // The cast holds because UpdateUI puts the combo itself into m_pOther. A zero check is
    // ignored, so the selection stays until another command is checked.
    if (nCheck != 0)
        static_cast<xCmdComboBox*>(m_pOther)->SelectCommand(m_nID);
}

void xCmdComboBox::UpdateUI(CCmdTarget* target, BOOL disableIfNoHandler) {
    for (auto* e = m_entries.GetHead(); e; e = e->pNext) {
        CCmdUI state;
        state.m_nID = e->key;
        state.m_pOther = this;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void xCmdComboBox::OnSelEndOk() {
    int selected = GetCurSel();
    if (selected >= 0)
        SendCommandToParent(this, UINT(GetItemData(selected)), 0);
}

BOOL xCmdComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // Windows sends this only for a choice made by the user, not for SetCurSel, so SelectCommand
    // does not send a command back.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
        OnSelEndOk();
        return TRUE;
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

// xCmdTreeCtrl: a tree whose items are commands; selecting an item sends its command to the parent
// dialog, and a cut-off item shows its whole text as a tip.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/wnd/CTreeCtrl.h"

class xCmdTreeCtrl : public CTreeCtrl {
public:
    // Inserts the command's item (text, or the string-table text of the id) under the parent command's
    // item, or the default parent's, or at the root; image -1 for none.
    void AddCommand(UINT commandId, UINT parentCommand, int image, LPCSTR text);
    // The command under whose item commands without a parent go; 0 for none.
    void SetDefaultParent(UINT commandId) { m_defaultParent = commandId; }
    // Selects the command's item (none: clears the selection); true.
    bool SelectCommand(UINT commandId);
    HTREEITEM FindItem(UINT commandId) {
        HTREEITEM* item = m_items.Find(commandId);
        return item ? *item : nullptr;
    }

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnSelChanged(NMTREEVIEW* change);
    void OnGetInfoTip(NMTVGETINFOTIP* tip);

private:
    UINT m_defaultParent = 0;
    xMap<UINT, UINT, HTREEITEM, HTREEITEM> m_items;
};

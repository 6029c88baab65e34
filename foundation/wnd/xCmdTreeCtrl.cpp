/*
 * Maps commands to tree items and back: the map leads from a command to its item, and the item's
 * lParam leads back to the command. Selection changes are caught as reflected notifications and
 * sent to the parent as commands.
 */
#include "foundation/wnd/xCmdTreeCtrl.h"

#include "foundation/wnd/xCmdComboBox.h"

#include <cstring>

void xCmdTreeCtrl::AddCommand(UINT commandId, UINT parentCommand, int image, LPCSTR text) {
    CString itemText = text;
    // A command without a string resource still gets an item, with an empty text.
    if (!text && !itemText.LoadString(commandId))
        itemText.Empty();
    UINT parent = parentCommand ? parentCommand : m_defaultParent;
    // A parent has to be added before its children; one not found here puts the item at the root.
    HTREEITEM parentItem = parent ? FindItem(parent) : nullptr;
    TVINSERTSTRUCT insert = {};
    insert.hParent = parentItem ? parentItem : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(LPCSTR(itemText));
    insert.item.iImage = insert.item.iSelectedImage = image;
    // Set at insertion so that children added later are visible at once.
    insert.item.state = insert.item.stateMask = TVIS_EXPANDED;
    insert.item.lParam = LPARAM(commandId);
    m_items[commandId] = InsertItem(&insert);
}

bool xCmdTreeCtrl::SelectCommand(UINT commandId) {
    // Unlike the combo box, a tree also reports selections made by code, so a change made here
    // sends the command to the parent too.
    SelectItem(m_items[commandId]);
    return true;
}

void xCmdTreeCtrl::OnSelChanged(NMTREEVIEW* change) {
    // Clearing the selection reports a null item, for which there is no command.
    if (change->itemNew.hItem)
        SendCommandToParent(this, UINT(GetItemData(change->itemNew.hItem)), 0);
}

void xCmdTreeCtrl::OnGetInfoTip(NMTVGETINFOTIP* tip) {
    if (!tip->pszText || tip->cchTextMax <= 0)
        return;
    CString text = GetItemText(tip->hItem);
    // One place is kept for the terminator: with cchTextMax 80, a text of 200 characters is cut to
    // 79.
    size_t n = std::min<size_t>(size_t(text.GetLength()), size_t(tip->cchTextMax - 1));
    std::memcpy(tip->pszText, LPCSTR(text), n);
    tip->pszText[n] = '\0';
}

BOOL xCmdTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TVN_SELCHANGED || header->code == TVN_GETINFOTIP) {
            if (header->code == TVN_SELCHANGED)
                OnSelChanged(reinterpret_cast<NMTREEVIEW*>(lParam));
            else
                OnGetInfoTip(reinterpret_cast<NMTVGETINFOTIP*>(lParam));
            if (pResult)
                *pResult = 0;
            return TRUE;
        }
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

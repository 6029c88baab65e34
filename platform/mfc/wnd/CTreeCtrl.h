// The framework's wrapper of the tree view control (messages only; the control is the common controls').
#pragma once

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CWnd.h"

// Turns calls into TVM_ messages to the tree window, which owns the items; an HTREEITEM is just
// its handle to one. A window must be created or attached first, and item handles are valid only
// for the tree that gave them out.
class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
        InitCommonControls();
        return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
        return (HTREEITEM)SendMessage(TVM_INSERTITEM, 0, (LPARAM)lpInsertStruct);
    }
    BOOL SelectItem(HTREEITEM hItem) { return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem); }
    HTREEITEM GetSelectedItem() const { return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const {
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)hItem);
    }
    DWORD_PTR GetItemData(HTREEITEM hItem) const {
        // Starts zeroed, so an item the control does not know yields 0.
        TVITEM item = {};
        item.mask = TVIF_PARAM | TVIF_HANDLE;
        item.hItem = hItem;
        SendMessage(TVM_GETITEM, 0, (LPARAM)&item);
        return (DWORD_PTR)item.lParam;
    }
    CString GetItemText(HTREEITEM hItem) const {
        char text[1024] = "";
        TVITEM item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = text;
        // Text is cut to fit the buffer, 1023 characters and the terminator. The empty initial
        // text is what a failed request returns.
        item.cchTextMax = sizeof text;
        SendMessage(TVM_GETITEM, 0, (LPARAM)&item);
        return CString(text);
    }
};

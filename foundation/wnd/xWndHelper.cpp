/*
 * Replaces the content of a combo box, list box or list view with column 0 of a model, in model
 * order. FillFromList finds the target and its window class, then sends the messages of that
 * class; list views go through FillListView. A null model just empties the control.
 */
#include "foundation/wnd/xWndHelper.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Controls.h"

#include <cstring>

bool xWndHelper::FillFromList(iMapServer* model, UINT controlId) {
    if (!IsWindow(m_hWnd))
        return false;
    HWND target = controlId ? GetDlgItem(m_hWnd, int(controlId)) : m_hWnd;
    char cls[256] = "";
    GetClassName(target, cls, sizeof cls);
    // The class name must match exactly; whatever is neither of the two is treated as a list view.
    enum {
        kCombo,
        kList,
        kListView
    } kind = std::strcmp(cls, "ComboBox") == 0  ? kCombo
             : std::strcmp(cls, "ListBox") == 0 ? kList
                                                : kListView;
    if (kind == kListView)
        return FillListView(target, model);
    SendMessage(target, kind == kCombo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (int i = 0; model && i < model->GetCount(); ++i) {
        CString text = model->GetItemText(i, 0);
        SendMessage(target, kind == kCombo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(text)));
    }
    return true;
}

bool xWndHelper::FillListView(HWND listView, iMapServer* model) {
    SendMessage(listView, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; model && i < model->GetCount(); ++i) {
        CString text = model->GetItemText(i, 0);
        LVITEM item = {};
        item.mask = LVIF_TEXT;
        // The current row count as index appends: 0 for the first row, then 1.
        item.iItem = int(SendMessage(listView, LVM_GETITEMCOUNT, 0, 0));
        // LVITEM wants a writable pointer, but inserting only reads the text, which lives until
        // the send returns.
        item.pszText = const_cast<LPSTR>(LPCSTR(text));
        SendMessage(listView, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    return true;
}

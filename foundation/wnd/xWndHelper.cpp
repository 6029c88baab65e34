#include "foundation/wnd/xWndHelper.h"

#include "platform/user/Controls.h"

#include <cstring>

bool xWndHelper::FillFromList(iMapServer* model, UINT controlId) {
    if (!IsWindow(m_hWnd))
        return false;
    HWND target = controlId ? GetDlgItem(m_hWnd, int(controlId)) : m_hWnd;
    char cls[256] = "";
    GetClassName(target, cls, sizeof cls);
    enum { kCombo, kList, kListView } kind = std::strcmp(cls, "ComboBox") == 0 ? kCombo
                                             : std::strcmp(cls, "ListBox") == 0  ? kList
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

// The list view form joins with the common controls; until then a list view is left as it is.
bool xWndHelper::FillListView(HWND, iMapServer*) {
    return false;
}

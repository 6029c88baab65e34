// Control wrappers: owner drawing through reflection and the text helpers.
#include "platform/mfc/wnd/Controls.h"

namespace {
// WM_DRAWITEM and WM_MEASUREITEM come back to the control as calls of its own drawing operations.
template <typename Control> BOOL OwnerDrawNotify(Control* c, UINT message, LPARAM lParam, LRESULT* pResult) {
    // Both casts are valid only because WM_DRAWITEM and WM_MEASUREITEM each carry a pointer to
    // their own structure in lParam.
    if (message == WM_DRAWITEM) {
        c->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if constexpr (requires { c->MeasureItem(nullptr); }) {
        // The requires test is settled at compile time: list and combo boxes have MeasureItem and
        // get this branch, while buttons and statics compile to the plain FALSE below.
        if (message != WM_MEASUREITEM)
            return FALSE;
        c->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return FALSE;
    }
    // Windows expects TRUE from a handler of either message, and a caller that needs no result may
    // pass null.
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

template <UINT LenMsg, UINT TextMsg> void ItemText(const CWnd* w, int nIndex, CString& rString) {
    int n = (int)w->SendMessage(LenMsg, (WPARAM)nIndex);
    // LB_ERR and CB_ERR are both -1, so a bad index ends here before it can size a buffer.
    if (n < 0) {
        rString.Empty();
        return;
    }
    // The reported length leaves out the terminator: for "Open" n is 4 and 5 characters are
    // requested.
    LPSTR buf = rString.GetBuffer(n + 1);
    int got = (int)w->SendMessage(TextMsg, (WPARAM)nIndex, (LPARAM)buf);
    // The length message may report more than the text holds, so the count actually copied sets
    // the final length; a failed fetch leaves an empty string.
    rString.ReleaseBuffer(got < 0 ? 0 : got);
}
} // namespace

// The default draws nothing, yet the message still counts as handled, so an owner-drawn button
// stays blank until a derived class overrides this.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM)
        return OwnerDrawNotify(this, message, lParam, pResult);
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM)
        return OwnerDrawNotify(this, message, lParam, pResult);
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
// Leaves the structure as it arrived, so the item height already in it stands.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // These two messages stop here and never reach CWnd::OnChildNotify; everything else does.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
        return OwnerDrawNotify(this, message, lParam, pResult);
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
void CListBox::GetText(int nIndex, CString& rString) const {
    ItemText<LB_GETTEXTLEN, LB_GETTEXT>(this, nIndex, rString);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
        return OwnerDrawNotify(this, message, lParam, pResult);
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    ItemText<CB_GETLBTEXTLEN, CB_GETLBTEXT>(this, nIndex, rString);
}

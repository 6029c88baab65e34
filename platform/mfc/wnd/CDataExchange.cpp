// Dialog data exchange and validation.
#include "platform/mfc/wnd/CDataExchange.h"

#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/WndState.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

// Moves values between a window's members and its controls, one direction per pass, and checks
// them when saving. UpdateData puts one CDataExchange on the stack and hands it to DoDataExchange,
// whose DDX_ and DDV_ calls share its direction, last control and failure flag. A DDX_ call
// records its control and a following DDV_ call relies on that record, so a check must come right
// after the exchange it belongs to. Once Fail has set the flag, later calls return at once, except
// DDX_Control, which still binds controls.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    // Controls changed by the exchange notify their parent; those notifications are not commands.
    HWND& lockout = tlx::mfc::LockoutNotifyWindow();
    // The previous handle is put back afterwards instead of null, so an exchange nested in another
    // one leaves the outer lockout in force.
    HWND old = lockout;
    lockout = m_hWnd;
    DoDataExchange(&dx);
    lockout = old;
    return !dx.m_bFailed;
}

// Clears the edit mark so that Fail sends no EM_SETSEL to other kinds of control; PrepareEditCtrl
// therefore sets the mark after this call. For an ID the dialog lacks the remembered handle is
// null, and Fail then only sets the flag.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail() {
    m_bFailed = TRUE;
    if (!m_bSaveAndValidate || !m_hWndLastControl)
        return;
    ::SetFocus(m_hWndLastControl);
    // Start 0 with end -1 selects the whole text, so typing replaces the rejected entry.
    if (m_bEditLastControl)
        ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
}

namespace {

CString WindowText(HWND h) {
    CString s;
    // A missing control reads as empty text, which ParseInteger rejects.
    if (h)
        CWnd::FromHandle(h)->GetWindowText(s);
    return s;
}

void FailWith(CDataExchange* pDX, const CString& text) {
    // The box takes the focus while it is open, so Fail must run after it closes to leave the
    // focus on the control.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Parses a decimal integer with optional blanks around it and a sign; false when the text is not a
// number or lies outside [lo, hi].
bool ParseInteger(const CString& text, long long lo, long long hi, long long* out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not reset it on success; a stale ERANGE
    // would reject a good number.
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (end == p || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Text left after the number, as in "12a", fails here. The limits are compared in long long:
    // for a BYTE, 300 is above 255, and for a UINT, -1 is below 0 instead of wrapping to a large
    // value.
    if (*end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

template <typename T> void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value) {
    if (pDX->m_bFailed)
        return;
    // Recorded before the text is parsed, so that a failure can put the focus on this control.
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString s;
        s.Format(std::numeric_limits<T>::is_signed ? "%d" : "%u", value);
        ::SetWindowText(h, s);
        return;
    }
    long long v = 0;
    // The range test must precede the narrowing cast below. On failure the member keeps its
    // earlier value.
    if (!ParseInteger(WindowText(h), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v)) {
        FailWith(pDX,
                 std::numeric_limits<T>::is_signed ? "Please enter an integer." : "Please enter a positive integer.");
        return;
    }
    value = static_cast<T>(v);
}

template <typename T> void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal) {
    // Both bounds are allowed: with 1 to 10, 10 passes and 11 fails. Values being loaded are not
    // checked.
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString s;
    if (std::numeric_limits<T>::is_signed)
        s.Format("Please enter an integer between %d and %d.", (int)minVal, (int)maxVal);
    else
        s.Format("Please enter an integer between %u and %u.", (UINT)minVal, (UINT)maxVal);
    FailWith(pDX, s);
}

void ExchangeIndex(CDataExchange* pDX, int nIDC, int& index, UINT getMsg, UINT setMsg) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    // No selection is -1 in both directions: the query returns it, and sending it clears the
    // selection.
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(h, getMsg, 0, 0);
    else
        ::SendMessage(h, setMsg, (WPARAM)index, 0);
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(h);
    else
        ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    ExchangeInteger(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    ExchangeInteger(pDX, nIDC, value);
}

// On loading, a value outside 0 to 2 is sent as 0 and shows an unchecked box; the member itself is
// not changed.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessage(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessage(h, BM_SETCHECK, (WPARAM)(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group: this button and the following siblings up to the next WS_GROUP. The index counts
    // the radio buttons only; other controls inside the group are passed over.
    int i = 0;
    // With siblings radio, label, radio, radio and the last one checked, the label does not
    // advance i, so the buttons count 0, 1, 2 and the saved value is 2. Loading visits the whole
    // group and clears every button but the matching one; a value of -1 matches none.
    for (HWND b = h; b; b = ::GetWindow(b, GW_HWNDNEXT)) {
        // The first button normally has WS_GROUP itself, so it is exempt from the test that ends
        // the group.
        if (b != h && (::GetWindowLong(b, GWL_STYLE) & WS_GROUP))
            break;
        if (!(::SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(b, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = i;
        } else {
            ::SendMessage(b, BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++i;
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    ExchangeIndex(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    ExchangeIndex(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL);
}

// Saving with nothing selected gives an empty string. Loading a text that matches no entry clears
// the selection.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        int sel = (int)::SendMessage(h, LB_GETCURSEL, 0, 0);
        value.Empty();
        if (sel >= 0) {
            int n = (int)::SendMessage(h, LB_GETTEXTLEN, (WPARAM)sel, 0);
            // LB_GETTEXTLEN leaves out the terminating null, hence the extra character; the copied
            // length, or 0 after an error, then fixes the string's length.
            LPSTR buf = value.GetBuffer(n + 1);
            int got = (int)::SendMessage(h, LB_GETTEXT, (WPARAM)sel, (LPARAM)buf);
            value.ReleaseBuffer(got < 0 ? 0 : got);
        }
    } else if (::SendMessage(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == LB_ERR) {
        ::SendMessage(h, LB_SETCURSEL, (WPARAM)-1, 0);
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bFailed)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = WindowText(h); // the edit's text, or the selected entry's of a drop-down list
        return;
    }
    // The low two style bits hold the combo box type. A drop-down list has no edit to take an
    // unmatched text, so only the other types get it through SetWindowText.
    if (::SendMessage(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value) == CB_ERR &&
        (::GetWindowLong(h, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST)
        ::SetWindowText(h, value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd)
        return;
    if (!rControl.SubclassDlgItem((UINT)nIDC, pDX->m_pDlgWnd)) {
        // Replaces the control remembered from an earlier exchange, so that Fail does not move the
        // focus there.
        pDX->PrepareCtrl(nIDC);
        pDX->Fail(); // no such control: the exchange cannot go on
    }
}

// Must follow the DDX_Text of the same edit, since the limit goes to the last control recorded. On
// saving, a text of exactly nChars characters passes.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->m_bFailed)
        return;
    if (!pDX->m_bSaveAndValidate) {
        // Loading: the edit itself refuses longer input.
        if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
            ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)nChars, 0);
        return;
    }
    if (value.GetLength() > nChars) {
        CString s;
        s.Format("Please enter no more than %d characters.", nChars);
        FailWith(pDX, s);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    CheckRange(pDX, value, minVal, maxVal);
}

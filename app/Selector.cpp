/*
 * Texts and the chosen index live in the object, not the list box: opening the dialog copies them
 * into the control, and OK copies the selection back.
 */
#include "app/Selector.h"

#include "resources/resource.h"

Selector::Selector(CWnd* parent) : CDialog(IDD_SELECTOR, parent) {}

// Emptying the list first keeps a repeated call from doubling the rows.
void Selector::Fill() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_SELECTOR_LIST);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const CString& text : m_texts)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
    ::SendMessage(list, LB_SETCURSEL, WPARAM(m_selected), 0);
}

BOOL Selector::OnInitDialog() {
    CDialog::OnInitDialog();
    Fill();
    SendDlgItemMessage(IDC_SELECTOR_LIST, LB_SETCURSEL, WPARAM(m_selected), 0);
    return TRUE;
}

void Selector::OnOK() {
    LRESULT current = SendDlgItemMessage(IDC_SELECTOR_LIST, LB_GETCURSEL, 0, 0);
    // With one text and the default index 1, no row gets selected, so OK without a choice stores
    // 0, not LB_ERR (-1).
    m_selected = current == LB_ERR ? 0 : static_cast<int>(current);
    CDialog::OnOK();
}

// A double click on an entry chooses it, as OK does.
// clang-format off
BEGIN_MESSAGE_MAP(Selector, CDialog)
ON_LBN_DBLCLK(IDC_SELECTOR_LIST, OnOK)
END_MESSAGE_MAP()
// clang-format on

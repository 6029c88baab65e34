#include "foundation/wnd/CDlgError.h"
#include "foundation/wnd/LogListView.h"

#include "resources/ErrorDialogIds.h"

#include "platform/mfc/wnd/CDataExchange.h"

CDlgError::CDlgError(xLogger& log, const CString& text, CWnd* parent)
    : CDialog(IDD_ERROR, parent), m_log(log), m_errorText(text) {
    InitCommonControls(); // the template holds a list view
}

CDlgError::~CDlgError() {
    if (m_images)
        ImageList_Destroy(m_images);
}

void CDlgError::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ERROR_TEXT, m_errorText);
}

BOOL CDlgError::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_ERROR_LIST, this);
    m_images = PrepareLogList(m_list);
    // Collapsed at first: the list hidden and the dialog shorter by its height.
    m_list.ShowWindow(SW_HIDE);
    RECT r = {};
    GetWindowRect(&r);
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top - kListHeight, SWP_NOMOVE | SWP_NOZORDER);
    m_log.Attach(&m_list, true);
    // Enter closes the box: the focus starts on OK, which stays the default button, and not on the
    // first tab stop ("...>>"), which would take the default on being focused.
    GotoDlgCtrl(GetDlgItem(IDOK));
    return FALSE;
}

void CDlgError::ToggleExpanded() {
    m_bExpanded = !m_bExpanded;
    RECT r = {};
    GetWindowRect(&r);
    int height = r.bottom - r.top + (m_bExpanded ? kListHeight : -kListHeight);
    SetWindowPos(nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER);
    m_list.ShowWindow(m_bExpanded ? SW_SHOW : SW_HIDE);
}

BEGIN_MESSAGE_MAP(CDlgError, CDialog)
ON_BN_CLICKED(IDC_ERROR_MORE, ToggleExpanded)
END_MESSAGE_MAP()

void CDlgError::Install(xLogger& log) {
    log.SetErrorHook([](xLogger& owner, const CString& text) {
        CDlgError dialog(owner, text);
        dialog.DoModal();
    });
}

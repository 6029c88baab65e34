/*
 * Shows a logger's entries in a list that fills a modeless window. Open creates the window once,
 * and OnInitDialog then attaches the list to the logger, which must outlive this object because
 * only a reference is kept.
 */
#include "app/dlgLog.h"

#include "app/AppLog.h"
#include "foundation/wnd/LogListView.h"
#include "resources/resource.h"

dlgLog::dlgLog(CWnd* parent, xLogger* log) : CDialog(IDD_LOG, parent), m_log(log ? *log : GetAppLog()) {
    InitCommonControls(); // the template holds a list view
}

dlgLog::~dlgLog() {
    // The window goes first, so the list is gone before its images are destroyed.
    if (m_hWnd)
        DestroyWindow();
    if (m_images)
        ImageList_Destroy(m_images);
}

BOOL dlgLog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LOG_LIST, this);
    m_images = PrepareLogList(m_list);
    m_log.Attach(&m_list, true);
    return TRUE;
}

BOOL dlgLog::Open() {
    if (!m_hWnd) {
        if (!Create(IDD_LOG, m_pParentWnd))
            return FALSE;
        if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) {
            RECT owner{};
            m_pParentWnd->GetWindowRect(&owner);
            SetWindowPos(nullptr, owner.left, owner.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

LRESULT dlgLog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_SIZE can arrive before OnInitDialog has subclassed the list.
    if (message == WM_SIZE && m_list.GetSafeHwnd()) {
        m_list.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        m_list.FillWidth(0); // the description follows the window's width
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Message boxes in the application's name.
#include "platform/mfc/wnd/CWinApp.h"
#include "platform/mfc/wnd/CWnd.h"

namespace {
// The box is owned by the top-level window the user works with: the active one, else the main window.
HWND BoxOwner(CWnd* mainWnd) {
    HWND owner = ::GetActiveWindow();
    if (!owner)
        owner = CWnd::HwndOf(mainWnd);
    return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}
} // namespace

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
    return ::MessageBox(BoxOwner(m_pMainWnd), lpszPrompt, m_pszAppName, nType);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBox(BoxOwner(nullptr), lpszText, "", nType);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (!lpszCaption) {
        CWinApp* app = AfxGetApp();
        lpszCaption = app ? app->m_pszAppName : "";
    }
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

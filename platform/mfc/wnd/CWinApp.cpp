// The application object and its message loop.
#include "platform/mfc/wnd/CWinApp.h"

#include "platform/mfc/wnd/CGdiObject.h"
#include "platform/mfc/wnd/CDC.h"
#include "platform/mfc/wnd/CMenu.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/Resource.h"

#include <atomic>
#include <cstring>

namespace {
// The one application object, entered by the constructor and cleared by the destructor. Being
// atomic, the pointer can be read from other threads, but this does not guard the object itself.
std::atomic<CWinApp*> g_app{nullptr};

// The program file's name without folder and extension.
CString ProgramName() {
    char path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileName(nullptr, path, MAX_PATH);
    CString s(path, (int)n);
    // ReverseFind gives -1 for a missing separator, so a bare name starts at 0. For
    // C:\apps\tool.exe slash is 7, the name is tool.exe, dot is 4 and the result is tool.
    int slash = std::max(s.ReverseFind('\\'), s.ReverseFind('/'));
    s = s.Mid(slash + 1);
    int dot = s.ReverseFind('.');
    // A dot in first place is part of the name, so .cfg stays whole.
    return dot > 0 ? s.Left(dot) : s;
}
} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName) {
    m_exeName = ProgramName();
    m_appName = lpszAppName ? CString(lpszAppName) : m_exeName;
    // These pointers refer to the text of the CString members, so changing those strings would
    // mean setting the pointers again.
    m_pszAppName = m_appName;
    m_pszExeName = m_exeName;
    g_app = this;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // Clears the pointer only while it still names this object, so an application object
    // constructed later stays registered.
    g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return m_msgCur.message == WM_QUIT ? (int)m_msgCur.wParam : 0;
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount == 0)
        return TRUE; // once more, then the clean-up below
    // Temporary objects handed out while messages were handled are no longer in use.
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return AfxPreTranslateMessage(pMsg);
}

int CWinApp::Run() {
    LONG idle = 0;
    for (;;) {
        // With an empty queue OnIdle runs with 0, then with 1, which deletes the temporaries and
        // returns FALSE; then GetMessage blocks. Peeking leaves the message in the queue for
        // GetMessage.
        while (!::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++)) {
        }
        if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
            return ExitInstance();
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessage(&m_msgCur);
        }
        // Counting starts again after a message, so that the next quiet spell cleans up once more.
        idle = 0;
    }
}

void CWinApp::OnAppExit() {
    // Sent as WM_CLOSE, so the window's own close handling decides whether it really goes.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

CWinApp* AfxGetApp() {
    return g_app;
}

// The program's own module when start-up was given no instance (a program's main has none to give):
// its resources (icons among them) are found there.
HINSTANCE AfxGetInstanceHandle() {
    CWinApp* app = g_app;
    if (!app)
        return nullptr;
    return app->m_hInstance ? app->m_hInstance : reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr));
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = g_app;
    return app ? app->m_pMainWnd : nullptr;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    // The application object must have been constructed before this runs, usually as a global.
    if (!app)
        return -1;
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    if (!app->InitApplication() || !app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    // The default help id of -1 stands for the prompt's own id.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// The application object (one per program): start-up through InitInstance, the message loop of Run
// with idle processing, ExitInstance; the main window; message boxes in the application's name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/user/MessageBox.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // The name defaults to the program file's name without its extension.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int Run();          // the message loop; returns ExitInstance's result at WM_QUIT
    virtual int ExitInstance(); // the exit code of the WM_QUIT that ended Run (0 otherwise)
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // The exit command: closes the main window.
    void OnAppExit();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 1; // SW_SHOWNORMAL
    MSG m_msgCur{};

    DECLARE_MESSAGE_MAP()

private:
    CString m_appName;
    CString m_exeName;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
CWnd* AfxGetMainWnd();
// Runs the application: InitApplication, InitInstance, then Run when InitInstance succeeded, else
// ExitInstance. Returns the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// A modal message box owned by the active window (or the main window), captioned with the
// application's name. Returns the button chosen (IDOK, IDCANCEL, IDYES, ...), 0 when it could not be shown.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text of string nIDPrompt.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

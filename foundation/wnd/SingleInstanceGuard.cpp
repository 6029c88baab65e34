/*
 * Decides whether this process is the only copy by creating a named mutex. When the name is
 * already taken, it looks for the other copy's window and activates it; otherwise it keeps the
 * mutex and registers the window class under the same name, which is what a later copy searches
 * for first.
 */
#include "foundation/wnd/SingleInstanceGuard.h"

#include "foundation/wnd/WindowHelpers.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

namespace {

CString FirstLine(const CString& text) {
    int end = text.Find('\n');
    return end < 0 ? text : text.Left(end);
}

void ShowError(LPCSTR text) {
    AfxMessageBox(text, MB_ICONERROR);
}

} // namespace

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

int SingleInstanceGuard::Check(UINT nameId, UINT messageId, const char* windowTitle) {
    if (windowTitle)
        return Check(nameId, messageId, {windowTitle});
    return Check(nameId, messageId, std::initializer_list<const char*>{});
}

int SingleInstanceGuard::Check(UINT nameId, UINT messageId, std::initializer_list<const char*> windowTitles) {
    CString text;
    if (text.LoadString(nameId))
        m_name = FirstLine(text);
    // A repeated call must drop its own handle first, or CreateMutex would find this process's
    // mutex and report another copy.
    if (m_hMutex)
        CloseHandle(m_hMutex);
    m_hMutex = CreateMutex(nullptr, FALSE, m_name);
    // CreateMutex returns a valid handle for an existing mutex too, so only the last error tells
    // the cases apart, and it must be read at once.
    if (m_hMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Keeping this handle would hold the name alive after the other copy has ended.
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        HWND running = FindWindow(m_name, nullptr);
        // Titles are tried only while no window is found, so a match by class name wins; null
        // titles are skipped.
        for (const char* title : windowTitles)
            if (!running && title)
                running = FindWindow(nullptr, title);
        if (!running) {
            CString message;
            ShowError(LoadText(message, messageId));
            return kStop;
        }
        ShowWindow(running, SW_RESTORE);
        BringWindowToTop(running);
        SetForegroundWindow(running);
        return kOtherActivated;
    }
    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = LoadIcon(wc.hInstance, MAKEINTRESOURCE(nameId));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = m_name;
    if (!AfxRegisterClass(&wc)) {
        ShowError("Failed to register window class!");
        return kStop;
    }
    return kOnlyCopy;
}

#include "foundation/wnd/dlgArchiveProgress.h"

#include "platform/mfc/ComponentLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "resources/resource.h"

#include "platform/comctl/CommCtrl.h"

#include <algorithm>
#include <cmath>

namespace {
dlgArchiveProgress* g_current = nullptr;
constexpr UINT kStoppingText = 5300; // "Stopping..."
} // namespace

dlgArchiveProgress::dlgArchiveProgress(CWnd* owner, xLogger* log)
    : CDialog(IDD_ARCHIVE_PROGRESS, owner), m_owner(owner), m_log(log) {}

dlgArchiveProgress::~dlgArchiveProgress() {
    // The owner is enabled again first, so that it takes the activation (and the keyboard) back when
    // the window goes; a disabled owner would leave no window active at all. Then destroy here, while
    // this class still handles the window's destroy message.
    m_work.reset();
    if (m_hWnd)
        DestroyWindow();
    if (g_current == this)
        g_current = nullptr;
}

BOOL dlgArchiveProgress::CreateAndShow() {
    InitCommonControls();
    // Without an owner of its own, the window belongs to the one that started the work: the active one.
    CWnd* owner = m_owner;
    if (!owner && ::IsWindowVisible(::GetActiveWindow()))
        owner = CWnd::FromHandle(::GetActiveWindow());
    if (!owner)
        owner = AfxGetMainWnd();
    if (!Create(IDD_ARCHIVE_PROGRESS, owner))
        return FALSE;
    m_work.emplace(owner ? owner->m_hWnd : nullptr);
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL dlgArchiveProgress::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_ARCHIVE_PROGRESS);
    CDialog::OnInitDialog();
    m_stop = 0;
    SetRange(100);
    g_current = this;
    return TRUE;
}

void dlgArchiveProgress::SetPos(double percent) {
    m_pos = static_cast<int>(std::trunc(percent));
    SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(m_pos), 0);
}

void dlgArchiveProgress::SetRange(int32_t maximum) {
    SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, maximum);
}

void dlgArchiveProgress::SetText(const char* text) {
    if (m_log)
        m_log->Info("%s", text ? text : "");
    SetDlgItemText(IDC_PROGRESS_TEXT, text ? text : "");
}

dlgArchiveProgress* dlgArchiveProgress::Current() {
    return g_current;
}

void dlgArchiveProgress::OnStop() {
    m_stop = 1;
    if (g_current == this)
        g_current = nullptr;
}

// Stop pressed: the button greys and the window says it is stopping at once, before the work has
// reached its next report.
void dlgArchiveProgress::OnStopPressed() {
    const bool first = !m_stop;
    OnStop();
    if (!first || !m_hWnd)
        return;
    if (HWND stop = ::GetDlgItem(m_hWnd, IDC_PROGRESS_STOP)) {
        if (::GetFocus() == stop)
            ::SetFocus(m_hWnd); // the keyboard is not left on a greyed button
        ::EnableWindow(stop, FALSE);
    }
    SetDlgItemText(IDC_PROGRESS_TEXT, ResourceFormat(kStoppingText, "Stopping..."));
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BEGIN_MESSAGE_MAP(dlgArchiveProgress, CDialog)
ON_BN_CLICKED(IDC_PROGRESS_STOP, OnStopPressed)
END_MESSAGE_MAP()

// Enter and Escape leave the window to its owner.
void dlgArchiveProgress::OnOK() {}

void dlgArchiveProgress::OnCancel() {}

LRESULT dlgArchiveProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_REPORT_PROGRESS) {
        if (!m_stop)
            SetPos(ArchiveProgressPercent(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam)));
        return m_stop;
    }
    if (message == WM_DESTROY) {
        OnStop();
        m_work.reset(); // a window destroyed by others ends the work too
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

int dlgArchiveProgress::ReportFromWorker(HWND progress, int32_t done, int32_t total) {
    if (!IsWindow(progress))
        return 1;
    LRESULT stop = ::SendMessage(progress, WM_REPORT_PROGRESS, static_cast<WPARAM>(done), total);
    return IsWindow(progress) ? static_cast<int>(stop) : 1; // a window gone meanwhile stops the work too
}

int ArchiveProgressPercent(int32_t done, int32_t total) {
    double percent = total == 0 || total == 100 ? done : std::trunc(done / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

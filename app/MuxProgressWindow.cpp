#include "app/MuxProgressWindow.h"

#include "platform/mfc/ComponentLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "foundation/wnd/dlgArchiveProgress.h"

namespace {
constexpr UINT kMuxStatus = 5307;  // "Multiplex..."
constexpr UINT kMuxCaption = 5308; // "Multiplexing Progress"
} // namespace

MuxProgressWindow::MuxProgressWindow(xLogger& log) : m_log(log) {}

MuxProgressWindow::~MuxProgressWindow() = default;

void MuxProgressWindow::Begin() {
    // Owned by the window the user started the run from (a modal dialog such as the cutter's render
    // dialog), else by the main window.
    HWND active = GetActiveWindow();
    m_dialog = std::make_unique<dlgArchiveProgress>(active ? CWnd::FromHandle(active) : nullptr, &m_log);
    if (!m_dialog->CreateAndShow()) {
        m_dialog.reset(); // the multiplex runs without a window
        return;
    }
    m_dialog->SetRange(100);
    // The conversion's own window, not the archive's: captioned as what it shows.
    m_dialog->SetWindowText(ResourceFormat(kMuxCaption, "Multiplexing Progress"));
    m_dialog->SetText(ResourceFormat(kMuxStatus, "Multiplex..."));
}

int MuxProgressWindow::Progress(int done, int total) {
    if (!m_dialog)
        return 0;
    if (m_dialog->GetStop())
        return 1;
    m_dialog->SetPos(ArchiveProgressPercent(done, total));
    PumpMessages();
    // Stop pressed while the messages went through ends the run at once.
    return m_dialog && m_dialog->GetStop() ? 1 : 0;
}

void MuxProgressWindow::End() {
    m_dialog.reset();
}

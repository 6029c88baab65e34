// dlgArchiveProgress: the modeless window with a status line, a progress bar and a Stop button that
// long work shows. At most one progress window is current at a time. The engines report to it through
// their own callbacks (the archive's reach it through the progress window the program gives it).
#pragma once

#include "foundation/wnd/ShellHelpers.h"
#include "foundation/xLogger.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <atomic>
#include <cstdint>
#include <optional>

class dlgArchiveProgress : public CDialog {
public:
    // A private message a worker thread sends (SendMessage) to report (done, total); the answer is
    // the stop flag, so that a worker is told of Stop at its next report.
    enum { WM_REPORT_PROGRESS = WM_APP + 0x101 };

    // owner null: the window active when it is shown (the dialog that starts the work), else the main
    // window; the status lines are logged to `log` (when given).
    explicit dlgArchiveProgress(CWnd* owner = nullptr, xLogger* log = nullptr);
    ~dlgArchiveProgress() override;

    // Creates the modeless window from its template and shows it; it becomes current. Until the
    // window is destroyed the work it shows runs as long work of the owner window (LongWork).
    BOOL CreateAndShow();

    // The bar position, the percent truncated toward zero.
    virtual void SetPos(double percent);
    void SetRange(int32_t maximum);
    // Logs the text as an info entry (with a log), then shows it in the status line.
    void SetText(const char* text);
    // 1 after Stop was pressed or the window was destroyed.
    int GetStop() const { return m_stop.load(); }
    int GetPos() const { return m_pos; }

    // The current progress window; null when there is none.
    static dlgArchiveProgress* Current();

    // Sent from a worker thread: reports progress to the window on its own thread; the stop flag.
    static int ReportFromWorker(HWND progress, int32_t done, int32_t total);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnStop();
    void OnStopPressed();

private:
    CWnd* m_owner;
    xLogger* m_log;
    std::optional<LongWork> m_work;
    std::atomic<int> m_stop{0};
    int m_pos = 0;

    DECLARE_MESSAGE_MAP()
};

// The percent of a report: `done` itself when total is 0 or 100, else done / total in percent
// truncated toward zero; always within 0..100.
int ArchiveProgressPercent(int32_t done, int32_t total);

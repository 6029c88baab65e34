// MuxProgressWindow: the progress window a conversion's multiplex runs behind. It shows the program's
// progress dialog (template 5558, range 100, status "Multiplex...") for the length of the multiplex,
// moves its bar, lets the window messages through at every report, and answers Stop to the
// multiplexer, which then ends its helper and keeps nothing of the run.
#pragma once

#include "convert/MuxProgressUi.h"

#include <memory>

class dlgArchiveProgress;
class xLogger;

class MuxProgressWindow : public iMuxProgressUi {
public:
    // The status line is logged to `log`.
    explicit MuxProgressWindow(xLogger& log);
    ~MuxProgressWindow() override;
    MuxProgressWindow(const MuxProgressWindow&) = delete;
    MuxProgressWindow& operator=(const MuxProgressWindow&) = delete;

    void Begin() override;
    int Progress(int done, int total) override;
    void End() override;

private:
    xLogger& m_log;
    std::unique_ptr<dlgArchiveProgress> m_dialog;
};

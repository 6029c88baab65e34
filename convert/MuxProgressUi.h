// The seam between multiplexing and the progress window it runs behind: the window is made
// (template 5558, range 100, text "Multiplex...") before the multiplexer starts, told every
// progress step, and destroyed after. The application installs the real window; without one the
// multiplex runs without a window.
#pragma once

class iMuxProgressUi {
public:
    virtual ~iMuxProgressUi() = default;
    virtual void Begin() = 0;
    // (done, total); 1 asks the multiplexer to stop.
    virtual int Progress(int done, int total) = 0;
    virtual void End() = 0;
};

void SetMuxProgressUi(iMuxProgressUi* ui);
iMuxProgressUi* MuxProgressUi();

// The multiplexer's progress callback: forwards to the installed window (0 without one).
int MuxProgress(int done, int total);

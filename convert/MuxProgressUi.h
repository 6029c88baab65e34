// The progress window a multiplex runs behind: made (template 5558, range 100, text "Multiplex...")
// before the multiplexer starts, told every progress step while it pumps the window messages, and
// destroyed after. The application makes the real window and gives it to the conversion module.
#pragma once

class iMuxProgressUi {
public:
    virtual ~iMuxProgressUi() = default;
    virtual void Begin() = 0;
    // (done, total); 1 asks the multiplexer to stop.
    virtual int Progress(int done, int total) = 0;
    virtual void End() = 0;
};

// The trace sink of graph building: every step reports what it does through one program-wide
// sink (the application log); without a sink nothing is formatted.
#pragma once

namespace DirectShow {

class iDirectShowLog {
public:
    virtual ~iDirectShowLog() = default;
    // level: 0 information, 1 warning, 2 error; hr accompanies the line and carries no meaning here.
    virtual void Log(const char* text, int level, long hr) = 0;
};

// Null at start (no trace lines).
extern iDirectShowLog* LogSink;
void SetLogSink(iDirectShowLog* sink);

// The program-wide choice of the Windows Media source (0: the ASF reader), set at start-up.
extern int UseWMSource;

} // namespace DirectShow

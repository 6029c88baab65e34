#include "foundation/LogReceiver.h"

#include "foundation/DebugTrace.h"
#include "foundation/xLogger.h"

#include <cstring>

namespace {

// How a component's lines become entries: as they stand (cut at the log's longest text), with a
// source for warnings and errors, with or without the error dialog; information lines may stay out.
struct Route {
    const char* component;
    bool information;
    const char* warningSource;
    const char* errorSource;
    bool dialog;
};

constexpr Route kRoutes[] = {
    // Graph building tries one way after another; what failed in the end its caller reports.
    {"media", true, "", "", false},
    // The multiplexer's information stays in the debug trace; a failure is reported once by the
    // multiplexer's caller, and an under-run the run survives is only listed.
    {"mux", false, "Mux", "Mux Error", false},
    {"dvd", true, "", "", true},
    // The disc archive, its images and burns: cut by the writer as the log's own forms cut.
    {"disc", true, "", "", true},
    // The shell's own lines (player, cutter, options): cut by the writer as the log's own forms cut.
    {"app", true, "", "", true},
    // The start menu's still picture.
    {"still", true, "Menu still", "Menu still", true},
};

int EntryLevel(tlx::LogLevel level) {
    switch (level) {
    case tlx::LogLevel::Warning:
        return xLogger::LevelWarning;
    case tlx::LogLevel::Error:
        return xLogger::LevelError;
    default:
        return xLogger::LevelInfo;
    }
}

} // namespace

void xLogReceiver::Receive(const tlx::LogLine& line) {
    // FFmpeg's own messages stay in the trace: what failed through them, their callers report in words.
    if (std::strcmp(line.component, "ffmpeg") == 0) {
        const DWORD level = line.level == tlx::LogLevel::Error     ? 1
                            : line.level == tlx::LogLevel::Warning ? 2
                            : line.level == tlx::LogLevel::Info    ? 3
                                                                   : 4;
        DbgWrite(DBG_TRACE, level, "%s", line.text);
        return;
    }
    if (line.level == tlx::LogLevel::Debug)
        return;
    for (const Route& route : kRoutes) {
        if (std::strcmp(line.component, route.component) != 0)
            continue;
        if (line.level == tlx::LogLevel::Info && !route.information)
            return;
        const char* source = line.level == tlx::LogLevel::Error     ? route.errorSource
                             : line.level == tlx::LogLevel::Warning ? route.warningSource
                                                                    : "";
        m_log.Log(EntryLevel(line.level), line.text, source, route.dialog);
        return;
    }
    // Any other component: as the log's own formatted entries, with their lengths.
    if (line.level == tlx::LogLevel::Error)
        m_log.Error("%s", line.text);
    else if (line.level == tlx::LogLevel::Warning)
        m_log.Warning("%s", line.text);
    else
        m_log.Info("%s", line.text);
}

ScopedLogReceiver::ScopedLogReceiver(xLogger& log) : m_receiver(log), m_previous(tlx::SetLogReceiver(&m_receiver)) {}

ScopedLogReceiver::~ScopedLogReceiver() {
    tlx::SetLogReceiver(m_previous);
}

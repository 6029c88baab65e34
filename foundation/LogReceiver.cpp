#include "foundation/LogReceiver.h"

#include "foundation/xLogger.h"

#include <cstring>

namespace {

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
    if (line.level == tlx::LogLevel::Debug)
        return;
    if (std::strcmp(line.component, "media") == 0) {
        m_log.Log(EntryLevel(line.level), line.text, "", false);
    } else if (std::strcmp(line.component, "mux") == 0) {
        if (line.level == tlx::LogLevel::Warning)
            m_log.Log(xLogger::LevelWarning, line.text, "Mux");
        else if (line.level == tlx::LogLevel::Error)
            m_log.Log(xLogger::LevelError, line.text, "Mux Error");
    } else if (line.level == tlx::LogLevel::Error) {
        m_log.Error("%s", line.text);
    } else if (line.level == tlx::LogLevel::Warning) {
        m_log.Warning("%s", line.text);
    } else {
        m_log.Info("%s", line.text);
    }
}

ScopedLogReceiver::ScopedLogReceiver(xLogger& log) : m_receiver(log), m_previous(tlx::SetLogReceiver(&m_receiver)) {}

ScopedLogReceiver::~ScopedLogReceiver() {
    tlx::SetLogReceiver(m_previous);
}

/*
 * Connects the archive's long work to its progress window and to both ways of stopping it. A run
 * is a scope object that makes itself current and puts the former run back when it ends, so
 * callbacks without a context still find one. Reports go from callback to scope to window, and a
 * stop travels back as 1. Engine log lines take their own way to the log sink.
 */
#include "disc/ArchiveProgress.h"

#include "disc/DiscLog.h"

#include "foundation/DebugTrace.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "mpeg/LogCallback.h"
#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

#include <utility>

namespace {
constexpr UINT kDvdCreate = 5000; // "DVDCreate: %s"

ArchiveProgressScope*& currentRun() {
    static ArchiveProgressScope* current = nullptr;
    return current;
}
} // namespace

ArchiveProgressScope* CurrentArchiveRun() {
    return currentRun();
}

ArchiveProgressScope::ArchiveProgressScope(const ArchiveProgressFactory& factory, const bool* stopRequested)
    : m_stopRequested(stopRequested), m_previous(currentRun()) {
    if (factory)
        m_window = factory();
    // Comes last: if the factory throws, no destructor runs for this scope, and the current run
    // must not be left pointing at it.
    currentRun() = this;
}

ArchiveProgressScope::~ArchiveProgressScope() {
    // Holds only while scopes end in the reverse order of their making, as locals do; otherwise
    // the current run could point at a dead scope.
    currentRun() = m_previous;
}

void ArchiveProgressScope::SetStatus(const char* text) {
    if (m_window)
        m_window->SetStatus(text);
}

bool ArchiveProgressScope::StopPressed() const {
    return (m_stopRequested && *m_stopRequested) || (m_window && m_window->StopPressed());
}

bool ArchiveProgressScope::Report(int32_t done, int32_t total) {
    if (StopPressed())
        return true;
    if (!m_window)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const int percent = ArchiveProgressPercent(done, total);
    // With 41 percent shown, another 41 after 5 ms returns here; a 42, or a 41 after 20 ms, goes
    // on to the window.
    if (percent == m_shownPercent && now - m_pumped < kPumpInterval)
        return false;
    m_window->SetProgress(done, total);
    m_shownPercent = percent;
    m_window->Pump();
    m_pumped = now;
    return StopPressed();
}

bool ArchiveProgressScope::CheckStop() {
    if (m_window && !StopPressed())
        m_window->Pump();
    // Asked again because the pump may just have delivered the press.
    return StopPressed();
}

int ArchiveProgressCallback(void* user, int32_t done, int32_t total) {
    ArchiveProgressScope* run = user ? static_cast<ArchiveProgressScope*>(user) : currentRun();
    return run && run->Report(done, total) ? 1 : 0;
}

int ArchiveDemuxProgress(int percent, int total) {
    return ArchiveProgressCallback(nullptr, percent, total);
}

int ArchiveAbortCallback(void*, int32_t) {
    return 0;
}

namespace {
std::string g_engineError; // the engine runs on the user-interface thread, as its callbacks do
} // namespace

std::string TakeEngineError() {
    // Empties the store in the same step, so the next error line counts as the first again.
    return std::exchange(g_engineError, std::string());
}

int ArchiveLogCallback(void*, int32_t level, const char* text) {
    if (!text)
        text = "";
    if (level == mpdx::LogLevelError && g_engineError.empty())
        g_engineError = text; // the first says the cause; later ones what it cost
    if (level < mpdx::LogLevelError || level > mpdx::LogLevelInfo) {
        DbgWrite(32, 4, "%s", text);
        return 0;
    }
    CString format;
    format.LoadString(kDvdCreate);
    CString line;
    line.Format(format, text);
    // The engine's levels, mapped here alone.
    const tlx::LogLevel sinkLevel = level == mpdx::LogLevelError     ? tlx::LogLevel::Error
                                    : level == mpdx::LogLevelWarning ? tlx::LogLevel::Warning
                                                                     : tlx::LogLevel::Info;
    DvdEngineLog.Write(sinkLevel, line);
    return 0;
}

#include "disc/ArchiveProgress.h"

#include "foundation/DebugTrace.h"
#include "platform/mfc/CString.h"
#include "platform/win32/LogSink.h"

namespace {
constexpr UINT kDvdCreate = 5000; // "DVDCreate: %s"

iArchiveProgress*& currentSlot() {
    static iArchiveProgress* current = nullptr;
    return current;
}
bool& stopSlot() {
    static bool requested = false;
    return requested;
}
} // namespace

iArchiveProgress* CurrentArchiveProgress() {
    return currentSlot();
}

void RequestArchiveStop(bool stop) {
    stopSlot() = stop;
}

bool ArchiveStopRequested() {
    return stopSlot();
}

ArchiveProgressScope::ArchiveProgressScope(const ArchiveProgressFactory& factory) : m_previous(currentSlot()) {
    if (factory)
        m_window = factory();
    currentSlot() = m_window.get();
}

ArchiveProgressScope::~ArchiveProgressScope() {
    currentSlot() = m_previous;
}

void ArchiveProgressScope::SetStatus(const char* text) {
    if (m_window)
        m_window->SetStatus(text);
}

bool ArchiveProgressScope::StopPressed() const {
    return stopSlot() || (m_window && m_window->StopPressed());
}

int ArchiveProgressCallback(void*, int32_t done, int32_t total) {
    iArchiveProgress* window = currentSlot();
    if (stopSlot())
        return 1;
    if (!window)
        return 0;
    if (window->StopPressed())
        return 1;
    window->SetProgress(done, total);
    window->Pump();
    return stopSlot() || window->StopPressed() ? 1 : 0;
}

int ArchiveDemuxProgress(int percent, int total) {
    return ArchiveProgressCallback(nullptr, percent, total);
}

int ArchiveAbortCallback(void*, int32_t) {
    return 0;
}

int ArchiveLogCallback(void*, int32_t level, const char* text) {
    if (!text)
        text = "";
    if (level < 0 || level > 2) {
        DbgWrite(32, 4, "%s", text);
        return 0;
    }
    CString format;
    format.LoadString(kDvdCreate);
    CString line;
    line.Format(format, text);
    tlx::WriteLog("dvd", level == 0 ? tlx::LogLevel::Error : tlx::LogLevel::Info, line);
    return 0;
}

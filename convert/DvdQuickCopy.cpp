#include "convert/DvdQuickCopy.h"

#include "convert/ConvertLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "dvd/DvdTitleReader.h"
#include "foundation/DebugTrace.h"

#include "platform/win32/NativePaths.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr UINT kProgressMessage = WM_APP + 0x201;
constexpr UINT kCompleteMessage = WM_APP + 0x202;
constexpr char kWindowClass[] = "TlxQuickCopyNotify";
constexpr DWORD kStopWait = 5000;

HANDLE MakeEvent() {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DbgTrace(4, "Event Created %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(event)));
    return event;
}

void CloseEvent(HANDLE event) {
    DbgTrace(4, "Event Destroyed %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(event)));
    CloseHandle(event);
}

// Writes every byte or fails (a full disk, an unwritable destination).
bool WriteAll(int fd, const uint8_t* data, int32_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<int32_t>(n);
    }
    return true;
}

} // namespace

// The worker's own record: it touches nothing else but the events and the window it posts to.
struct DvdQuickCopy::Worker {
    uint32_t generation = 0;
    HWND notify = nullptr;
    HANDLE stopRequest = nullptr;
    HANDLE workerDone = nullptr;
    std::string destination;
    int64_t size = 0;
    std::unique_ptr<mpdx::DvdTitleReader> reader;
};

DvdQuickCopy::DvdQuickCopy(Notify* listener, CWnd* progressOwner)
    : m_listener(listener), m_progressOwner(progressOwner) {
    static const ATOM registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DvdQuickCopy::WndProc;
        wc.lpszClassName = kWindowClass;
        return RegisterClass(&wc);
    }();
    (void)registered;
    m_hwnd = CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_stopRequest = MakeEvent();
    m_workerDone = MakeEvent();
    SetEvent(m_workerDone); // no worker yet
}

DvdQuickCopy::~DvdQuickCopy() {
    SetEvent(m_stopRequest);
    Join();
    m_progress.reset();
    if (m_hwnd) {
        SetWindowLongPtr(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    CloseEvent(m_stopRequest);
    CloseEvent(m_workerDone);
}

void DvdQuickCopy::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

std::string DvdQuickCopy::FolderOf(const std::string& path) {
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

int64_t DvdQuickCopy::TitleBytes(const std::string& firstVob, int title, int pgc) {
    const std::string folder = LinuxPathOf(FolderOf(firstVob).c_str());
    mpdx::DvdTitleReader reader;
    const mpdx::VtsInfo* titleSet = nullptr;
    if (folder.empty() || reader.readIfos(folder) != 0 || !(titleSet = reader.titleSet(title)) || pgc < 0 ||
        pgc >= static_cast<int>(titleSet->titlepgcs.size()) || reader.openTitleSet(title, true) != 0 ||
        reader.selectPgc(pgc) != 0)
        return 0;
    const int64_t bytes = std::max<int64_t>(0, reader.size());
    reader.closeFiles();
    return bytes;
}

void DvdQuickCopy::OpenProgress(const char* text) {
    m_progress = std::make_unique<dlgArchiveProgress>(m_progressOwner, ConvertLog());
    if (m_progress->CreateAndShow()) {
        m_progress->SetRange(100);
        m_progress->SetText(text);
    }
}

bool DvdQuickCopy::Start(const QuickCopyJob& job) {
    if (m_running)
        Stop();
    Join();
    m_job = job;
    m_position = 0;
    m_total = 0;
    ++m_generation;
    if (job.requantDvd) {
        // Shrinking a title is not implemented: the job fails at once instead of waiting forever.
        convertlog::Info("Requant DVD Mode");
        convertlog::Error("Shrink not implemented.");
        m_running = true;
        m_outcome = Outcome::Stopped;
        PostMessage(m_hwnd, kCompleteMessage, m_generation, static_cast<LPARAM>(Outcome::Stopped));
        return true;
    }
    if (!job.quickCopy) {
        convertlog::Error("Internal Error: Illegal DVD Config");
        return false;
    }
    convertlog::Info("QuickCopy DVD Mode");
    auto worker = std::make_shared<Worker>();
    worker->reader = std::make_unique<mpdx::DvdTitleReader>();
    // The title is read where its VOB files lie, whatever list file named them.
    const std::string folder = LinuxPathOf(FolderOf(job.source).c_str());
    mpdx::DvdTitleReader& reader = *worker->reader;
    const mpdx::VtsInfo* titleSet = nullptr;
    if (folder.empty() || reader.readIfos(folder) != 0 || !(titleSet = reader.titleSet(job.title))) {
        convertlog::Error("QuickCopy: cannot read the DVD title %d in %s", job.title, UserPathFromSystem(job.source).c_str());
        return false;
    }
    if (job.pgc < 0 || job.pgc >= static_cast<int>(titleSet->titlepgcs.size())) {
        convertlog::Error("QuickCopy: title %d has no program chain %d", job.title, job.pgc + 1);
        return false;
    }
    if (reader.openTitleSet(job.title, true) != 0 || reader.selectPgc(job.pgc) != 0 || reader.size() <= 0) {
        convertlog::Error("QuickCopy: the DVD title %d cannot be opened or is empty", job.title);
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    if (!m_output.Begin(job.destination.c_str(), error)) {
        const std::string what = "QuickCopy failed: the destination cannot be created: " + job.destination;
        convertlog::Error("%s", static_cast<LPCSTR>(WithSystemError(what.c_str(), error)));
        return false;
    }
    m_total = reader.size();
    worker->size = m_total;
    worker->generation = m_generation;
    worker->notify = m_hwnd;
    worker->stopRequest = m_stopRequest;
    worker->workerDone = m_workerDone;
    worker->destination = LinuxPathOf(static_cast<LPCSTR>(m_output.Temporary()));

    OpenProgress("QuickCopy...");
    ResetEvent(m_stopRequest);
    ResetEvent(m_workerDone);
    DbgTrace(4, "Event Reset %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_stopRequest)));
    try {
        m_thread = std::thread(&DvdQuickCopy::Copy, worker);
    } catch (const std::system_error&) {
        SetEvent(m_workerDone);
        m_progress.reset();
        m_output.Abandon();
        convertlog::Error("Could not create thread");
        return false;
    }
    m_running = true;
    return true;
}

void DvdQuickCopy::Copy(std::shared_ptr<Worker> worker) {
    const int64_t size = worker->size;
    Outcome outcome = Outcome::Complete;
    int64_t copied = 0;
    const int fd = ::open(worker->destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        outcome = Outcome::CreateFailed;
    std::vector<uint8_t> block(kBlock);
    while (fd >= 0 && WaitForSingleObject(worker->stopRequest, 0) != WAIT_OBJECT_0) {
        PostMessage(worker->notify, kProgressMessage, worker->generation, static_cast<LPARAM>(copied));
        const int32_t read = worker->reader->read(block.data(), kBlock);
        if (read <= 0) {
            DbgTrace(4, "DVDCopy: 0 read, stop. Total = %lld", static_cast<long long>(copied));
            if (copied != size)
                outcome = Outcome::ReadEndedEarly;
            break;
        }
        if (read < kBlock)
            DbgTrace(4, "DVDCopy: read!=toRead, trying... %d %d %lld", read, int(kBlock), static_cast<long long>(copied));
        if (!WriteAll(fd, block.data(), read)) {
            DbgTrace(4, "DVDCopy: written!=read, %d %lld", read, static_cast<long long>(copied));
            outcome = Outcome::WriteFailed;
            break;
        }
        copied += read;
    }
    if (fd >= 0 && outcome == Outcome::Complete && copied != size)
        outcome = Outcome::Stopped; // left through the stop request
    if (fd >= 0 && ::close(fd) != 0 && outcome == Outcome::Complete)
        outcome = Outcome::WriteFailed;
    worker->reader->closeFiles();
    PostMessage(worker->notify, kProgressMessage, worker->generation, static_cast<LPARAM>(copied));
    PostMessage(worker->notify, kCompleteMessage, worker->generation, static_cast<LPARAM>(outcome));
    SetEvent(worker->workerDone);
}

void DvdQuickCopy::Stop() {
    if (!m_running)
        return;
    SetEvent(m_stopRequest);
    DbgTrace(4, "Event Wait %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_workerDone)));
    WaitForSingleObject(m_workerDone, kStopWait);
    m_running = false;
    ++m_generation; // whatever the worker still posts is ignored
    m_progress.reset();
    m_output.Abandon();
}

void DvdQuickCopy::OnProgressPosted(uint32_t generation, int64_t bytes) {
    if (generation != m_generation || !m_running)
        return;
    m_position = bytes;
    const int percent = m_total > 0 ? static_cast<int>(bytes * 100 / m_total) : 0;
    if (m_listener)
        m_listener->OnProgress(percent);
    if (m_progress) {
        if (m_progress->GetStop())
            SetEvent(m_stopRequest); // Stop on the copy's own window
        else
            m_progress->SetPos(percent);
    }
}

void DvdQuickCopy::OnCompletePosted(uint32_t generation, Outcome outcome) {
    if (generation != m_generation || !m_running)
        return;
    m_running = false;
    m_outcome = outcome;
    std::vector<QuickCopyResult> results;
    bool failed = outcome != Outcome::Complete;
    DWORD error = ERROR_SUCCESS;
    if (failed) {
        m_output.Abandon();
        static const char* const kWhy[] = {"", "stopped", "the destination cannot be created",
                                           "the destination cannot be written (disk full?)",
                                           "the title ended early"};
        if (outcome != Outcome::Stopped || !m_job.requantDvd)
            convertlog::Error("QuickCopy failed: %s: %s", kWhy[static_cast<int>(outcome)],
                              UserPathFromSystem(m_job.destination).c_str());
    } else if (!m_output.Commit(error)) {
        failed = true;
        const std::string what =
            "QuickCopy failed: the copy cannot be put in place: " + UserPathFromSystem(m_job.destination);
        convertlog::Error("%s", static_cast<LPCSTR>(WithSystemError(what.c_str(), error)));
    } else {
        results.push_back({m_job.destination, m_job.disc});
    }
    m_progress.reset();
    if (m_listener)
        m_listener->OnComplete(failed, results);
}

LRESULT CALLBACK DvdQuickCopy::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<DvdQuickCopy*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && message == kProgressMessage) {
        self->OnProgressPosted(static_cast<uint32_t>(wParam), static_cast<int64_t>(lParam));
        return 0;
    }
    if (self && message == kCompleteMessage) {
        self->OnCompletePosted(static_cast<uint32_t>(wParam), static_cast<Outcome>(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

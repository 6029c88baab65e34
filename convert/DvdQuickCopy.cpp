/*
 * Copies one program chain of a DVD title to a file or device on a worker thread and reports to a
 * listener. Start checks the job, opens the title and the output, and hands a Worker record to the
 * thread. The worker posts progress and its outcome to a hidden window, whose procedure calls the
 * listener on the thread that made the object, so that thread must run a message loop. Two events
 * carry the stop request and the worker's end. A generation number in each message separates the
 * current job from earlier ones.
 */
#include "convert/DvdQuickCopy.h"
#include "resources/resource.h"

#include "convert/ConvertLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "dvd/DvdTitleReader.h"
#include "foundation/DebugTrace.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>

namespace {

constexpr UINT kProgressMessage = WM_APP + 0x201;
constexpr UINT kCompleteMessage = WM_APP + 0x202;
constexpr char kWindowClass[] = "TlxQuickCopyNotify";
constexpr DWORD kStopWait = 5000;
constexpr UINT kDestinationNotCreatedText = 5165; // "QuickCopy failed: the destination cannot be created: %s"

HANDLE MakeEvent() {
    // Manual reset and initially unset: once set, the event stays so for every later wait until
    // Start resets it.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DbgTrace(4, "Event Created %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(event)));
    return event;
}

void CloseEvent(HANDLE event) {
    DbgTrace(4, "Event Destroyed %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(event)));
    CloseHandle(event);
}

// The completion message carries how the worker ended and, for a failed write, the system's error.
LPARAM PackOutcome(int outcome, DWORD error) {
    // The outcome takes the low 8 bits and the error the bits above. Outcome 3 with error 112
    // becomes 112 * 256 + 3 = 28675; WndProc takes it apart again.
    return static_cast<LPARAM>((static_cast<uint64_t>(error) << 8) | static_cast<uint64_t>(outcome));
}

} // namespace

// The worker's own record: it touches nothing else but the events and the window it posts to.
struct DvdQuickCopy::Worker {
    // Sent with each message, so that the window can drop those of a job that is no longer
    // current.
    uint32_t generation = 0;
    HWND notify = nullptr;
    // Both events belong to the DvdQuickCopy object, which joins the thread before it closes them;
    // the worker never closes them.
    HANDLE stopRequest = nullptr;
    HANDLE workerDone = nullptr;
    CString destination; // the temporary file beside the destination, or the device written in place
    // The bytes the title must yield; a copy that ends with another count is not complete.
    int64_t size = 0;
    std::unique_ptr<mpdx::DvdTitleReader> reader;
};

DvdQuickCopy::DvdQuickCopy(Notify* listener, CWnd* progressOwner)
    : m_listener(listener), m_progressOwner(progressOwner) {
    // A window class can be registered only once under its name, so the static does it at the
    // first construction for all later objects.
    static const ATOM registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DvdQuickCopy::WndProc;
        wc.lpszClassName = kWindowClass;
        return RegisterClass(&wc);
    }();
    (void)registered;
    // A message-only window: it is never shown and serves just to bring the worker's messages to
    // this thread.
    m_hwnd = CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_stopRequest = MakeEvent();
    m_workerDone = MakeEvent();
    SetEvent(m_workerDone); // no worker yet
}

DvdQuickCopy::~DvdQuickCopy() {
    // The order matters: the worker uses the window and both events until it ends, so it is told
    // to stop and joined before they go. The window loses its pointer to this object before it is
    // destroyed, so messages sent during destruction do not reach it.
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

// "D:\VIDEO_TS\VTS_01_1.VOB" gives "D:\VIDEO_TS". A bare file name gives an empty folder.
std::string DvdQuickCopy::FolderOf(const std::string& path) {
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

int64_t DvdQuickCopy::TitleBytes(const std::string& firstVob, int title, int pgc) {
    const std::string folder = LinuxPathOf(FolderOf(firstVob).c_str());
    mpdx::DvdTitleReader reader;
    const mpdx::VtsInfo* titleSet = nullptr;
    // The tests run from left to right and each needs the one before: the title set exists only
    // after the IFO files are read, and the chain number can be checked only against that set.
    // Whatever fails, the answer is 0 bytes.
    if (folder.empty() || reader.readIfos(folder) != 0 || !(titleSet = reader.titleSet(title)) || pgc < 0 ||
        pgc >= static_cast<int>(titleSet->titlepgcs.size()) || reader.openTitleSet(title, true) != 0 ||
        reader.selectPgc(pgc) != 0)
        return 0;
    const int64_t bytes = std::max<int64_t>(0, reader.size());
    reader.closeFiles();
    return bytes;
}

void DvdQuickCopy::OpenProgress(const char* text) {
    m_progress = std::make_unique<dlgArchiveProgress>(m_progressOwner);
    if (m_progress->CreateAndShow()) {
        m_progress->SetRange(100);
        ConvertLog.Info("%s", text ? text : ""); // the status line is a log entry too
        m_progress->SetText(text);
    }
}

// True means that a completion message will follow, even for a job that cannot succeed; false
// means the reason is in the log and OnComplete will not be called. Must run on the thread that
// made the window, so that posted messages wait until Start has finished setting the state.
bool DvdQuickCopy::Start(const QuickCopyJob& job) {
    if (m_running)
        Stop();
    // Stop gives up waiting after a while, so an old worker may still be running here. All workers
    // share the two events: resetting them too early would cancel the old one's stop request and
    // let its end pass for the new one's.
    Join();
    m_job = job;
    m_position = 0;
    m_total = 0;
    // Messages of an earlier job may still be in the queue; with a new number they no longer
    // match.
    ++m_generation;
    if (job.requantDvd) {
        // Shrinking a title is not implemented: the job fails at once instead of waiting forever.
        ConvertLog.Info("Requant DVD Mode");
        ConvertLog.Error("Shrink not implemented.");
        m_running = true;
        m_outcome = Outcome::Stopped;
        PostMessage(m_hwnd, kCompleteMessage, m_generation,
                    PackOutcome(static_cast<int>(Outcome::Stopped), ERROR_SUCCESS));
        return true;
    }
    if (!job.quickCopy) {
        ConvertLog.Error("Internal Error: Illegal DVD Config");
        return false;
    }
    ConvertLog.Info("QuickCopy DVD Mode");
    auto worker = std::make_shared<Worker>();
    // The reader is opened here, where errors can be logged and returned, and from the thread's
    // start on only the worker uses it.
    worker->reader = std::make_unique<mpdx::DvdTitleReader>();
    // The title is read where its VOB files lie, whatever list file named them.
    const std::string folder = LinuxPathOf(FolderOf(job.source).c_str());
    mpdx::DvdTitleReader& reader = *worker->reader;
    const mpdx::VtsInfo* titleSet = nullptr;
    if (folder.empty() || reader.readIfos(folder) != 0 || !(titleSet = reader.titleSet(job.title))) {
        ConvertLog.ErrorText(IDS_QUICKCOPY_CANNOT_READ_DVD_TITLE, "QuickCopy: cannot read the DVD title %d in %s",
                             job.title, UserPathFromSystem(job.source).c_str());
        return false;
    }
    // Chains count from 0 here and from 1 in the message: with three chains 0 to 2 pass, and 3 is
    // reported as "program chain 4".
    if (job.pgc < 0 || job.pgc >= static_cast<int>(titleSet->titlepgcs.size())) {
        ConvertLog.ErrorText(IDS_QUICKCOPY_TITLE_HAS_NO_PROGRAM, "QuickCopy: title %d has no program chain %d",
                             job.title, job.pgc + 1);
        return false;
    }
    if (reader.openTitleSet(job.title, true) != 0 || reader.selectPgc(job.pgc) != 0 || reader.size() <= 0) {
        ConvertLog.ErrorText(IDS_QUICKCOPY_DVD_TITLE_CANNOT_OPENED,
                             "QuickCopy: the DVD title %d cannot be opened or is empty", job.title);
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    // The output is begun only after the title has proved readable, so a bad source leaves the
    // destination untouched.
    if (!m_output.Begin(job.destination.c_str(), error)) {
        const CString what =
            ResourceText(kDestinationNotCreatedText, "QuickCopy failed: the destination cannot be created: %s",
                         UserPathFromSystem(job.destination).c_str());
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
        return false;
    }
    m_total = reader.size();
    worker->size = m_total;
    worker->generation = m_generation;
    worker->notify = m_hwnd;
    worker->stopRequest = m_stopRequest;
    worker->workerDone = m_workerDone;
    worker->destination = m_output.Temporary();

    OpenProgress("QuickCopy...");
    // The stop event may still be set from the last job, and a new worker would then leave its
    // loop at once. Both resets must come before the thread starts.
    ResetEvent(m_stopRequest);
    ResetEvent(m_workerDone);
    DbgTrace(4, "Event Reset %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_stopRequest)));
    try {
        m_thread = std::thread(&DvdQuickCopy::Copy, worker);
    } catch (const std::system_error&) {
        // Without a thread nobody would set this event, so it goes back to its idle state, and the
        // window and the begun output are given up.
        SetEvent(m_workerDone);
        m_progress.reset();
        m_output.Abandon();
        ConvertLog.Error("Could not create thread");
        return false;
    }
    m_running = true;
    return true;
}

// Runs on the worker thread. It is static and holds a share of the record, so it needs nothing
// from the DvdQuickCopy object itself. Each way out of the loop leads through the same end: close
// the file, post the outcome, set the event.
void DvdQuickCopy::Copy(std::shared_ptr<Worker> worker) {
    const int64_t size = worker->size;
    Outcome outcome = Outcome::Complete;
    DWORD error = ERROR_SUCCESS;
    int64_t copied = 0;
    HANDLE file = CreateFile(worker->destination, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        outcome = Outcome::CreateFailed;
        error = GetLastError();
    }
    std::vector<uint8_t> block(kBlock);
    // A timeout of 0 only looks at the event. A stop is therefore noticed between two blocks, and
    // a read or write in progress has to return first.
    while (file != INVALID_HANDLE_VALUE && WaitForSingleObject(worker->stopRequest, 0) != WAIT_OBJECT_0) {
        PostMessage(worker->notify, kProgressMessage, worker->generation, static_cast<LPARAM>(copied));
        const int32_t read = worker->reader->read(block.data(), kBlock);
        // Only a result of 0 or less ends the title. A short block is written at its real length
        // and the loop goes on.
        if (read <= 0) {
            DbgTrace(4, "DVDCopy: 0 read, stop. Total = %lld", static_cast<long long>(copied));
            if (copied != size)
                outcome = Outcome::ReadEndedEarly;
            break;
        }
        if (read < kBlock)
            DbgTrace(4, "DVDCopy: read!=toRead, trying... %d %d %lld", read, int(kBlock),
                     static_cast<long long>(copied));
        DWORD written = 0;
        // A write that succeeds but takes fewer bytes than given counts as failed too, since the
        // rest of the block would be missing.
        if (!WriteFile(file, block.data(), static_cast<DWORD>(read), &written, nullptr) ||
            written != static_cast<DWORD>(read)) {
            DbgTrace(4, "DVDCopy: written!=read, %d %lld", read, static_cast<long long>(copied));
            outcome = Outcome::WriteFailed;
            error = GetLastError();
            break;
        }
        copied += read;
    }
    // A stop request leaves the outcome at Complete, so the byte count decides: 600 of 1000 bytes
    // is a stopped copy, while a request that comes after the last byte still leaves a complete
    // one.
    if (file != INVALID_HANDLE_VALUE && outcome == Outcome::Complete && copied != size)
        outcome = Outcome::Stopped; // left through the stop request
    // A file system that reserves space late (a network disk, say) reports a full disk only when the
    // data reaches it: the copy is complete once it did. A device or pipe has nothing to flush.
    if (file != INVALID_HANDLE_VALUE && outcome == Outcome::Complete && GetFileType(file) == FILE_TYPE_DISK &&
        !FlushFileBuffers(file)) {
        outcome = Outcome::WriteFailed;
        error = GetLastError();
    }
    // Closed before the outcome is posted, so that the worker no longer holds the file when the
    // other thread commits or abandons the output.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    worker->reader->closeFiles();
    // After a stop request the last block written has not been reported yet. This comes before the
    // completion, after which progress is ignored.
    PostMessage(worker->notify, kProgressMessage, worker->generation, static_cast<LPARAM>(copied));
    PostMessage(worker->notify, kCompleteMessage, worker->generation, PackOutcome(static_cast<int>(outcome), error));
    SetEvent(worker->workerDone);
}

// Ends the job without a call to OnComplete, because the completion message no longer matches the
// generation.
void DvdQuickCopy::Stop() {
    if (!m_running)
        return;
    SetEvent(m_stopRequest);
    DbgTrace(4, "Event Wait %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_workerDone)));
    // The wait ends after 5000 ms so that a read that hangs does not hold the calling thread for
    // good. The thread itself is joined later, in Start or the destructor.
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
    // Multiplied first and in 64 bits: 1500000 of 4000000 bytes gives 37. Dividing first would
    // give 0 until the end.
    const int percent = m_total > 0 ? static_cast<int>(bytes * 100 / m_total) : 0;
    if (m_listener)
        m_listener->OnProgress(percent);
    if (m_progress) {
        // This only asks the worker to end. The job stays running until its completion arrives, so
        // here, unlike after Stop, the listener does hear OnComplete.
        if (m_progress->GetStop())
            SetEvent(m_stopRequest); // Stop on the copy's own window
        else
            m_progress->SetPos(percent);
    }
}

void DvdQuickCopy::OnCompletePosted(uint32_t generation, Outcome outcome, DWORD writeError) {
    if (generation != m_generation || !m_running)
        return;
    // Cleared before the listener is called, so that it may start the next job from OnComplete
    // without that Start stopping this one.
    m_running = false;
    m_outcome = outcome;
    std::vector<QuickCopyResult> results;
    bool failed = outcome != Outcome::Complete;
    DWORD error = ERROR_SUCCESS;
    if (failed) {
        m_output.Abandon();
        // Indexed by the outcome's number, so the rows must keep the order of the Outcome values.
        // The first row stands for Complete and is not reached here.
        static const std::pair<UINT, const char*> kWhy[] = {
            {0, ""},
            {5148, "QuickCopy failed: stopped: %s"},
            {kDestinationNotCreatedText, "QuickCopy failed: the destination cannot be created: %s"},
            {5149, "QuickCopy failed: the destination cannot be written: %s"},
            {5150, "QuickCopy failed: the title ended early: %s"}};
        const auto& [id, english] = kWhy[static_cast<int>(outcome)];
        const CString what = ResourceText(id, english, UserPathFromSystem(m_job.destination).c_str());
        // A requant job is completed as Stopped by Start, which has already logged the reason.
        if (outcome != Outcome::Stopped || !m_job.requantDvd)
            ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, writeError)));
    } else if (!m_output.Commit(error)) {
        // All bytes were copied, but the finished copy could not take its final place; for the
        // listener this is a failure like the others, with no results.
        failed = true;
        const CString what =
            ResourceText(IDS_QUICKCOPY_FAILED_COPY_CANNOT_PUT, "QuickCopy failed: the copy cannot be put in place: %s",
                         UserPathFromSystem(m_job.destination).c_str());
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
    } else {
        results.push_back({m_job.destination, m_job.disc});
    }
    m_progress.reset();
    if (m_listener)
        m_listener->OnComplete(failed, results);
}

LRESULT CALLBACK DvdQuickCopy::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while the window is being created or destroyed; these go to
    // the default procedure.
    auto* self = reinterpret_cast<DvdQuickCopy*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && message == kProgressMessage) {
        self->OnProgressPosted(static_cast<uint32_t>(wParam), static_cast<int64_t>(lParam));
        return 0;
    }
    if (self && message == kCompleteMessage) {
        // Undoes PackOutcome: 28675 gives outcome 3 from the low 8 bits and error 112 from the
        // rest.
        const auto packed = static_cast<uint64_t>(lParam);
        self->OnCompletePosted(static_cast<uint32_t>(wParam), static_cast<Outcome>(packed & 0xFF),
                               static_cast<DWORD>(packed >> 8));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The DVD quick copy: one program chain of a DVD title copied byte for byte, as the DVD title reader
// delivers it, into one destination file on a worker thread, in blocks of 64 KiB. The file is written
// under a temporary name beside the destination and put in its place once every byte is copied; a
// copy that fails or is stopped leaves nothing of its own and an earlier file untouched. The worker reports
// progress and its end through messages posted to a window of the user-interface thread; there the
// copy's progress window is moved, its Stop button honoured and the listener told.
#pragma once

#include "foundation/OutputFile.h"
#include "platform/user/User.h"
#include "platform/win32/Windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CWnd;
class dlgArchiveProgress;

struct QuickCopyJob {
    std::string source;      // the title's first VOB file; its folder is the VIDEO_TS folder read
    std::string destination; // the program stream written
    int title = 1;           // title set, 1-99
    int pgc = 0;             // program chain row, from 0
    bool quickCopy = true;
    bool requantDvd = false; // the shrinking mode, which has no implementation
    int disc = 0;            // disc number of the produced file
};

struct QuickCopyResult {
    std::string file;
    int disc = 0;
};

class DvdQuickCopy {
public:
    enum : int32_t { kBlock = 65536 };
    // How a worker ended.
    enum class Outcome { Complete, Stopped, CreateFailed, WriteFailed, ReadEndedEarly };

    class Notify {
    public:
        virtual ~Notify() = default;
        virtual void OnProgress(int percent) = 0;
        // One call per started copy that was not cancelled by Stop; results hold the copied file
        // when every byte of the title was copied.
        virtual void OnComplete(bool failed, const std::vector<QuickCopyResult>& results) = 0;
    };

    // progressOwner null: the main window owns the progress window.
    explicit DvdQuickCopy(Notify* listener, CWnd* progressOwner = nullptr);
    ~DvdQuickCopy();
    DvdQuickCopy(const DvdQuickCopy&) = delete;
    DvdQuickCopy& operator=(const DvdQuickCopy&) = delete;

    // Opens the title and starts the worker; false, after an error entry in the log, when the title
    // cannot be opened or is empty, the job asks for no copy mode, or the worker cannot start. A
    // Requant DVD job is refused at once: it completes as failed without a worker.
    bool Start(const QuickCopyJob& job);
    // Cancels: asks the worker to stop after its current block and waits for it at most 5000 ms. The
    // completion it still posts is ignored.
    void Stop();
    bool Running() const { return m_running; }
    int64_t Position() const { return m_position; }
    int64_t Total() const { return m_total; }
    Outcome LastOutcome() const { return m_outcome; }
    dlgArchiveProgress* Progress() const { return m_progress.get(); }

    // The folder of a path in either separator form (the part before its last separator).
    static std::string FolderOf(const std::string& path);
    // The bytes a copy of the chain writes (the chain's cells as read); 0 when the title cannot be
    // read. `firstVob` is a VOB file of the title's VIDEO_TS folder.
    static int64_t TitleBytes(const std::string& firstVob, int title, int pgc);

private:
    struct Worker;
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void Copy(std::shared_ptr<Worker> worker);
    void OnProgressPosted(uint32_t generation, int64_t bytes);
    void OnCompletePosted(uint32_t generation, Outcome outcome, DWORD writeError);
    void OpenProgress(const char* text);
    void Join();

    Notify* m_listener;
    CWnd* m_progressOwner;
    HWND m_hwnd = nullptr;
    HANDLE m_stopRequest = nullptr;
    HANDLE m_workerDone = nullptr;
    std::thread m_thread;
    std::unique_ptr<dlgArchiveProgress> m_progress;
    QuickCopyJob m_job;
    PendingOutput m_output;    // the destination's temporary file while a copy runs
    uint32_t m_generation = 0; // of the copy whose messages are taken
    bool m_running = false;
    int64_t m_position = 0;
    int64_t m_total = 0;
    Outcome m_outcome = Outcome::Complete;
};

// The progress window the archive's long work reports to, seen through a narrow interface so the
// archive runs with the real progress dialog, or with none, or with a test's stand-in; and the
// callbacks the DVD engine, the demultiplexer and the VCD library are handed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class iArchiveProgress {
public:
    virtual ~iArchiveProgress() = default;
    virtual void SetStatus(const char* text) = 0;
    virtual void SetProgress(int32_t done, int32_t total) = 0;
    // True once the user pressed Stop.
    virtual bool StopPressed() = 0;
    // Lets pending window messages be handled (the work runs on the user-interface thread).
    virtual void Pump() {}
};

// Makes and shows the progress window of one run (template 5558); null when none can be shown. The
// program gives it to the archive.
using ArchiveProgressFactory = std::function<std::unique_ptr<iArchiveProgress>()>;

// One run of the archive's long work: shows its progress window (made by the factory) while it lives
// and hears the stop asked of the archive it belongs to (`stopRequested`, owned by that archive; null
// for a run that only the window's Stop ends). The newest run is the current one, for the callbacks
// that carry no context.
class ArchiveProgressScope {
public:
    explicit ArchiveProgressScope(const ArchiveProgressFactory& factory, const bool* stopRequested = nullptr);
    ~ArchiveProgressScope();
    ArchiveProgressScope(const ArchiveProgressScope&) = delete;
    ArchiveProgressScope& operator=(const ArchiveProgressScope&) = delete;
    void SetStatus(const char* text);
    // True once Stop was pressed or the archive was asked to stop.
    bool StopPressed() const;
    // Shows a report and lets the window's messages be handled: true when the run is to stop. A report
    // of the percent shown already does so only once kPumpInterval has passed since the last.
    bool Report(int32_t done, int32_t total);
    // Lets the window's messages be handled (a Stop pressed meanwhile arrives): true when the run is to stop.
    bool CheckStop();

    // The demultiplexer and the multiplexer report after every packet, the same percent hundreds of
    // thousands of times a second: handling the window's messages each time took longer than the work.
    static constexpr std::chrono::milliseconds kPumpInterval{20};

private:
    std::unique_ptr<iArchiveProgress> m_window;
    const bool* m_stopRequested;
    ArchiveProgressScope* m_previous;
    int m_shownPercent = -1;
    std::chrono::steady_clock::time_point m_pumped;
};

// The run at work (the newest scope alive), or null.
ArchiveProgressScope* CurrentArchiveRun();

// (user, done, total): shows the progress of the run `user` (its ArchiveProgressScope; null: the
// current run) and answers 1 (stop the running stage) once it is to stop. Without a run the work goes on.
int ArchiveProgressCallback(void* user, int32_t done, int32_t total);
// The demultiplexer's and the multiplexer's form (done, total), which carries no context: the current run.
// The start menu's steps report through it too.
int ArchiveDemuxProgress(int percent, int total);
// Kept in the DVD job; the engine does not call it.
int ArchiveAbortCallback(void* user, int32_t value);
// (unused, level, text): the DVD engine's lines "DVDCreate: <text>" join the program's log as "dvd"
// lines of the log sink, level 0 an error, 1 and 2 information; others go to the debug trace only.
int ArchiveLogCallback(void* user, int32_t level, const char* text);
// The DVD engine's first error line since the last call ("" for none): a stage that failed says why with
// it (a full disk, with the file it could not write).
std::string TakeEngineError();

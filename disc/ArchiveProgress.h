// The progress window the archive's long work reports to, seen through a narrow interface so the
// archive runs with the real progress dialog, or with none, or with a test's stand-in; and the
// callbacks the DVD engine, the demultiplexer and the VCD library are handed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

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

// The progress window of the running archive work, or null.
iArchiveProgress* CurrentArchiveProgress();

// A stop asked from outside the progress window (the conversion page's Cancel): the running work
// stops at its next progress report as if Stop had been pressed, until the request is withdrawn.
void RequestArchiveStop(bool stop);
bool ArchiveStopRequested();

// Shows one run's progress window (made by the factory) while it lives and makes it the current one.
class ArchiveProgressScope {
public:
    explicit ArchiveProgressScope(const ArchiveProgressFactory& factory);
    ~ArchiveProgressScope();
    ArchiveProgressScope(const ArchiveProgressScope&) = delete;
    ArchiveProgressScope& operator=(const ArchiveProgressScope&) = delete;
    void SetStatus(const char* text);
    bool StopPressed() const;

private:
    std::unique_ptr<iArchiveProgress> m_window;
    iArchiveProgress* m_previous;
};

// (user, done, total): shows the progress and answers 1 (stop the running stage) once Stop was pressed.
// Without a progress window the work goes on.
int ArchiveProgressCallback(void* user, int32_t done, int32_t total);
// The demultiplexer's form (percent, 100).
int ArchiveDemuxProgress(int percent, int total);
// Kept in the DVD job; the engine does not call it.
int ArchiveAbortCallback(void* user, int32_t value);
// (unused, level, text): the DVD engine's lines "DVDCreate: <text>" join the program's log as "dvd"
// lines of the log sink, level 0 an error, 1 and 2 information; others go to the debug trace only.
int ArchiveLogCallback(void* user, int32_t level, const char* text);

// Routes the engine's plain log and progress functions (those of the muxer, its streams and the scanner)
// to the job's callbacks with their user value, for the duration of one stage on the calling thread.
#pragma once

#include "dvd/DvdAuthoringJob.h"
#include "mpeg/LogCallback.h"

namespace mpdx {

class JobReporter {
public:
    explicit JobReporter(const DvdAuthoringJob& job);
    ~JobReporter();
    JobReporter(const JobReporter&) = delete;
    JobReporter& operator=(const JobReporter&) = delete;

    // Plain functions that reach the active reporter's job; null when the job has no such callback.
    LogFunction logFunction() const;
    int (*progressFunction() const)(int, int);
    // True once the job's progress callback asked to stop.
    static bool stopRequested();

    // Calls the job's progress callback; true when it asked to stop (also remembered in stopped()).
    bool progress(int64_t done, int64_t total);
    bool stopped() const { return stopped_; }

    LogCallback log;

private:
    static int forwardLog(int level, const char* text);
    static int forwardProgress(int done, int total);

    const DvdAuthoringJob& job_;
    JobReporter* outer_;
    bool stopped_ = false;
};

} // namespace mpdx

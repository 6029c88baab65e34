/*
 * Lets plain function pointers reach a job's callbacks through a per-thread pointer to the active
 * reporter. Each reporter saves the previous one and restores it when destroyed, so reporters on a
 * thread must end in reverse order of creation. A stop request is remembered in the reporter,
 * because forwardProgress returns 0 either way.
 */
#include "dvd/JobReporter.h"

#include <limits>

namespace mpdx {

namespace {
thread_local JobReporter* active = nullptr;
}

JobReporter::JobReporter(const DvdAuthoringJob& job) : job_(job), outer_(active) {
    active = this;
    log.callback = logFunction();
}

JobReporter::~JobReporter() {
    active = outer_;
}

LogFunction JobReporter::logFunction() const {
    return job_.log ? &JobReporter::forwardLog : nullptr;
}

int (*JobReporter::progressFunction() const)(int, int) {
    return job_.progress ? &JobReporter::forwardProgress : nullptr;
}

bool JobReporter::progress(int64_t done, int64_t total) {
    if (!job_.progress)
        return false;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (total > kMax) { // keep the ratio in 32-bit units
        // done is scaled before total changes, so both use the same divisor: a total of
        // 5,000,000,000 gives 3 and becomes 1,666,666,666.
        done = done / (total / kMax + 1);
        total = total / (total / kMax + 1);
    }
    if (job_.progress(job_.user, int32_t(done), int32_t(total)) == 1)
        stopped_ = true;
    return stopped_;
}

bool JobReporter::stopRequested() {
    return active && active->stopped_;
}

int JobReporter::forwardLog(int level, const char* text) {
    if (active && active->job_.log)
        return active->job_.log(active->job_.user, level, text);
    return 0;
}

int JobReporter::forwardProgress(int done, int total) {
    if (active)
        active->progress(done, total);
    return 0;
}

} // namespace mpdx

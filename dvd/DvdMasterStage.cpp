// The third stage of the authoring job: the disc image of the volume folder the authoring stage wrote.
#include "dvd/DvdAuthoringJob.h"
#include "dvd/JobReporter.h"
#include "dvd/MasterImage.h"

namespace mpdx {

int32_t masterImage(DvdAuthoringJob& job) {
    if (job.imageFile.empty())
        return DvdOk;
    JobReporter reporter(job);
    const ImageProgress progress = [&reporter](int64_t done, int64_t total) {
        return reporter.progress(done, total) ? 1 : 0;
    };
    switch (
        masterImage(job.volumeDir, job.imageFile, job.progress ? progress : ImageProgress{}, reporter.logFunction())) {
    case kMasterDone:
        return DvdOk;
    case kMasterStopped:
        return DvdStopped;
    default:
        return DvdFailed;
    }
}

} // namespace mpdx

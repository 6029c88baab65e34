// The first stage of the authoring job: the VMG menu VOB, one VOB per title-set menu (its video with the
// button highlight) and one per title (its video, audio and subpictures) in the work folder.
#pragma once

#include "dvd/DvdAuthoringJob.h"
#include "dvd/JobReporter.h"

namespace mpdx {

// The TV system of an MPEG video stream or program stream from its first sequence header: 1 (625/50)
// for 25 or 50 frames per second, 0 (525/60) for other rates; -1 when the file has none in its first MiB.
int probeTvSystem(const std::string& file);

// Multiplexes one title entry (not a ready program stream) into path; the number of packs, -1 on failure,
// MuxContext::kStopped when the job's progress callback asked to stop.
int multiplexTitle(const DvdJobEntry& entry, const std::string& path, JobReporter& reporter);

} // namespace mpdx

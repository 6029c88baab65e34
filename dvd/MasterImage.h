// The mastering stage: turns the VIDEO_TS folder of a volume folder into one UDF 1.02 + ISO 9660 bridge
// image, descriptors and directories first, then the files' data in DVD order, then 28 anchors.
#pragma once

#include "mpeg/LogCallback.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mpdx {

// (sectors written, total sectors) -> 1 stops the stage, 0 goes on.
using ImageProgress = std::function<int(int64_t done, int64_t total)>;

enum MasterResult { kMasterDone = 0, kMasterFailed = 1, kMasterStopped = 2 };

// Writes the image of volumeFolder/VIDEO_TS into imageFile. Returns kMasterDone, or kMasterFailed after an
// error line in the log (no VIDEO_TS folder, an image that cannot be created or written whole, a file that
// cannot be read or is too large for the image), or kMasterStopped when progress answered 1. A failed or
// stopped run removes the image file it created.
int masterImage(const std::string& volumeFolder, const std::string& imageFile, const ImageProgress& progress,
                LogFunction log);

} // namespace mpdx

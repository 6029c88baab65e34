#include "app/iMediaDetector.h"

#include "media/des/xMediaDet.h"

#include "platform/dshow/PictureShape.h"
#include "platform/win32/NativePaths.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool MediaDetDetector::Detect(LPCSTR path, MediaDetails& details) {
    if (!path || !*path)
        return false;
    DES::xMediaDet detector(path);
    const int streams = detector.GetStreamCount();
    if (streams <= 0)
        return false;
    MediaDetails found;
    // The first video stream's size, and the frame rate of the stream that is then current.
    found.imageSize = detector.GetVideoSize();
    // A picture stored on its side with a quarter turn in the file is shown, and cut, upright.
    const int turn = tlx::dshow::ReadPictureShape(LinuxPathOf(path)).rotation;
    if (turn == 90 || turn == 270)
        std::swap(found.imageSize.cx, found.imageSize.cy);
    found.frameRate = detector.GetFrameRate();
    found.hasAudio = detector.HasAudio();
    double longest = 0;
    for (int i = 0; i < streams; ++i)
        if (detector.SetCurrentStream(i))
            longest = std::max(longest, detector.GetStreamLength());
    found.length = static_cast<LONGLONG>(std::llround(longest * 1e7));
    details = found;
    return true;
}

// What the cutter needs to know about a media file, behind one small interface: the media layer's
// detector answers it in the program, tests may answer it with their own tools.
#pragma once

#include "platform/win32/WinTypes.h"

struct MediaDetails {
    SIZE imageSize = {0, 0}; // of the first video stream, upright as shown
    double frameRate = 0;    // of that stream, frames per second
    bool hasAudio = false;
    LONGLONG length = 0; // of the medium, in 100-ns units
};

class iMediaDetector {
public:
    virtual ~iMediaDetector() = default;
    // Fills `details` for the file (a Windows-form path); false, with `details` untouched, when
    // the file cannot be read as media.
    virtual bool Detect(LPCSTR path, MediaDetails& details) = 0;
};

// The detector on the media layer's media detector (DES::xMediaDet), the program's.
class MediaDetDetector : public iMediaDetector {
public:
    bool Detect(LPCSTR path, MediaDetails& details) override;
};

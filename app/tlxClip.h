// tlxClip: one clip of the cutter: a stretch of a media file between an in point and an out point
// (100-ns units of the file's own time), with the picture size and frame rate the media detector
// found, its number among the clips of the same file, and its two sources on the cutter's timeline.
#pragma once

#include "app/iMediaDetector.h"
#include "foundation/iDisplayItem.h"
#include "foundation/xFilePath.h"
#include "media/des/TimelineWrappers.h"

#include <cstdint>

class tlxClip : public iDisplayItem {
public:
    tlxClip() = default;
    tlxClip(const tlxClip&) = delete;
    tlxClip& operator=(const tlxClip&) = delete;

    // The in and out points, through which the cutter marks the clip being prepared.
    LONGLONG& InPoint() { return m_MediaTimes[0]; }
    LONGLONG& OutPoint() { return m_MediaTimes[1]; }
    LONGLONG GetLength() const { return m_MediaTimes[1] - m_MediaTimes[0]; }

    // Asks the media detector for the image size, frame rate, audio and length of the file; a file
    // it cannot read gives 0 x 0, 0, no audio and length 0. Always true.
    bool DetectMedia(iMediaDetector& detector);

    // Column 0 "<name.ext> #<source index>", 1 the in point, 2 the out point as "%02d:%02d:%02d";
    // any other column the text last produced by any clip.
    CString GetDisplayText(int column) override;
    // Every id: the image size as a width-height pair.
    BOOL GetProperty(PropertyValue* out, int id) override;
    // "FileName", "ImageSize", "FPS", "MediaTimes", "SourceIndex"; has-audio and the medium's
    // length are not stored.
    void Serialize(iArchive* archive) override;

    int32_t m_nSourceIndex = 0;
    xFilePath m_File;
    LONGLONG m_MediaTimes[2] = {0, 0};
    int32_t m_szImage[2] = {0, 0}; // width, height
    double m_dFrameRate = 0;
    int32_t m_nHasAudio = -1;     // -1 not yet detected
    LONGLONG m_llMediaLength = 0; // of the whole medium, as last detected
    // The clip's sources on the cutter's timeline, empty until the cutter builds it.
    DES::xAMTimelineSrc m_VideoSource;
    DES::xAMTimelineSrc m_AudioSource;
};

// Hours (not wrapped at a day), minutes and seconds of a media time, "%02d:%02d:%02d".
CString FormatMediaTime(LONGLONG time);

// The render engine's front end: a source filter made from a snapshot of a timeline, with one
// output pin per group. A video pin delivers the group's uncompressed frames at its frame rate, an
// audio pin 16-bit PCM, both decoded from the sources' files with libavcodec (pictures scaled by the
// source's stretch mode, sound resampled to the group's format); black frames and silence fill the
// times where no source lies. Every pin runs for the timeline's whole length.
#pragma once

#include "platform/dshow/Source.h"
#include "platform/dshow/Timeline.h"

#include <string>
#include <vector>

namespace tlx::dshow {

// One source of a track, as the front end reads it.
struct TimelineClip {
    std::string file;
    REFERENCE_TIME start = 0, stop = 0;           // on the timeline, half-open
    REFERENCE_TIME mediaStart = 0, mediaStop = 0; // in the file
    int stretchMode = 0;                          // 0 stretch, 1 crop, 2 fit with borders, 3 fill and crop
};

struct TimelineGroupLayout {
    bool video = false;
    // Video: the group's picture (bit depth 16, 24 or 32; a negative height is top-down) and rate.
    GUID subtype{};
    int width = 0, height = 0, bits = 0;
    double fps = 0;
    // Audio: the output format.
    int sampleRate = 44100, channels = 2;
    // The group's tracks in layer order; where tracks overlap, the later one is seen and heard.
    std::vector<std::vector<TimelineClip>> tracks;

    // The clip at a time, null in a gap.
    const TimelineClip* ClipAt(REFERENCE_TIME t) const;
};

struct TimelineLayout {
    std::vector<TimelineGroupLayout> groups;
    REFERENCE_TIME duration = 0;
};

// Reads the groups, tracks and sources of a timeline. VFW_E_INVALIDMEDIATYPE for a group whose
// type is neither an uncompressed RGB video type nor audio; muted sources are left out.
HRESULT ReadTimelineLayout(IAMTimeline* timeline, double defaultFps, TimelineLayout& layout);

// A new timeline source filter (one reference) for the layout.
IBaseFilter* CreateTimelineSource(const TimelineLayout& layout);

} // namespace tlx::dshow

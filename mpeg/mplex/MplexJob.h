// One mplex job as the system fills it: the library's parameters with the inputs registered
// and recognised here (the library's own set-up ends the process on an unknown file).
#pragma once

#include <interact.hpp>

namespace mpdx {

class MplexJob : public MultiplexJob {
public:
    // Input kinds, as the library numbers them.
    enum Kind { KindMpegAudio = 0, KindAc3 = 1, KindLpcm = 2, KindDts = 3, KindMpegVideo = 4 };

    // Appends the input; LPCM counts as audio and as LPCM, video as video, the rest as audio.
    // The job deletes its registered streams' records; the bit streams stay the caller's.
    void addInputStream(IBitStream* stream, Kind kind);
    // Tries MPEG audio, AC-3, DTS, LPCM and MPEG video in this order, each from the stream's
    // start; the first that fits is logged and registered. 0, or 1 when nothing fits.
    int detectInputStream(IBitStream& stream, const char* path);
    // Gives every video and LPCM input without parameters the library's defaults for the mux
    // format; logs the counts.
    void completeParams();
};

} // namespace mpdx

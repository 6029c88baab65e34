/*
 * Fills a mux job's input list and keeps its track counters in step with it. Detection probes a
 * stream, rewinds it and hands a match to the same registration that callers can use directly.
 * Completing the parameters reads the counters, so it has to come after the last input is
 * registered.
 */
#include "mpeg/mplex/MplexJob.h"

#include "mpeg/mplex/MuxLog.h"

#include <audiostrm.hpp>
#include <videostrm.hpp>

namespace mpdx {

void MplexJob::addInputStream(IBitStream* stream, Kind kind) {
    streams.push_back(new JobStream(stream, static_cast<StreamKind>(kind)));
    switch (kind) {
    case KindLpcm:
        ++audio_tracks;
        ++lpcm_tracks;
        break;
    case KindMpegVideo:
        ++video_tracks;
        break;
    default:
        ++audio_tracks;
        break;
    }
}

int MplexJob::detectInputStream(IBitStream& stream, const char* path) {
    struct Candidate {
        bool (*probe)(IBitStream&);
        const char* what;
        Kind kind;
    };
    static const Candidate candidates[] = {
        {MPAStream::Probe, "File %s looks like an MPEG Audio stream.", KindMpegAudio},
        {AC3Stream::Probe, "File %s looks like an AC3 Audio stream.", KindAc3},
        {DTSStream::Probe, "File %s looks like a dts Audio stream.", KindDts},
        {LPCMStream::Probe, "File %s looks like an LPCM Audio stream.", KindLpcm},
        {VideoStream::Probe, "File %s looks like an MPEG Video stream.", KindMpegVideo},
    };
    // The state saved here is restored after each probe, the matching one included, so the next
    // probe or the later mux run starts from the same position.
    IBitStreamUndo start;
    stream.PrepareUndo(start);
    for (const Candidate& c : candidates) {
        const bool fits = c.probe(stream);
        stream.UndoChanges(start);
        if (fits) {
            muxInfo(c.what, path);
            addInputStream(&stream, c.kind);
            return 0;
        }
    }
    return 1;
}

void MplexJob::completeParams() {
    // Only the shortfall is appended: with 2 video tracks and 1 entry given, one default is added
    // behind it.
    while (video_param.size() < video_tracks)
        video_param.push_back(VideoParams::Default(mux_format));
    while (lpcm_param.size() < lpcm_tracks)
        lpcm_param.push_back(LpcmParams::Default(mux_format));
    muxInfo("Found %u audio streams and %u video streams", audio_tracks, video_tracks);
}

} // namespace mpdx

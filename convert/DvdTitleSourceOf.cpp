#include "convert/DvdTitleSourceOf.h"

#include "dvd/DVDSource.h"

namespace {

// The id the packets of DVD audio stream n carry, by the stream's coding: a stream number alone
// is shared by an AC-3 and an MPEG audio stream of the same title. Other codings keep the number.
int AudioStreamId(const CDVDAudioSource& track) {
    const int n = track.streamindex;
    if (n < 0 || n > 7)
        return n;
    switch (track.type) {
    case 0:
        return 0x80 + n; // AC-3
    case 2:
        return 0xC0 + n; // MPEG audio
    case 4:
        return 0xA0 + n; // PCM
    case 6:
        return 0x88 + n; // DTS
    default:
        return n;
    }
}

} // namespace

DirectShow::DvdTitleSource DvdTitleSourceOf(const CDVDSource& source) {
    DirectShow::DvdTitleSource title;
    title.listfile = static_cast<const char*>(source.listfile);
    title.title = source.title;
    title.pgc = source.pgc;
    title.lengthInSeconds = source.lengthinseconds;
    for (const auto& track : source.audioTracks) {
        if (!track)
            continue;
        DirectShow::DvdTitleSource::AudioTrack entry;
        entry.streamindex = AudioStreamId(*track);
        entry.tempFile = static_cast<const char*>(source.GetAudioTempFile(track->streamindex, source.targetfolder));
        title.audioTracks.push_back(entry);
    }
    title.subtitleStreams = source.subtitleStreams;
    return title;
}

#include "convert/DvdTitleSourceOf.h"

#include "convert/DVDSource.h"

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
        entry.streamindex = track->streamindex;
        entry.tempFile = static_cast<const char*>(source.GetAudioTempFile(track->streamindex, source.targetfolder));
        title.audioTracks.push_back(entry);
    }
    title.subtitleStreams = source.subtitleStreams;
    return title;
}

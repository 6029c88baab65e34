// What the DVD source section of a graph needs of a DVD title: the VOB list file, the title set
// and program chain, the audio tracks (each with the file its raw copy goes to when the title has
// several) and the subpicture streams. The conversion layer fills it from its DVD source record.
#pragma once

#include <string>
#include <vector>

namespace DirectShow {

struct DvdTitleSource {
    struct AudioTrack {
        int streamindex = 0;  // the stream's number 0-7, or the id its packets carry (0x80 and above)
        std::string tempFile; // where the track is written when the title has more than one
    };
    std::string listfile;
    int title = 0;
    int pgc = 0;
    int lengthInSeconds = 0;
    std::vector<AudioTrack> audioTracks;
    std::vector<int> subtitleStreams;
};

} // namespace DirectShow

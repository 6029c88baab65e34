// The sound kinds of DVD titles: which kind a file's first sound is, and one elementary stream
// of MPEG audio or AC-3 made into the other kind, so that every title of a disc starts with the
// same kind of sound (a player takes a title set's first sound stream for each of its titles).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace maker::filters {

// As the DVD authoring job counts sound.
enum DvdSoundKind : int32_t { kNoDvdSound = 0, kMpegAudioSound = 1, kAc3Sound = 3 };

// The sound kinds a media file holds, and the one a title made of it starts with: MPEG audio when
// it holds any (the title takes it first), else AC-3; none when it holds neither or cannot be read.
struct DvdSounds {
    bool mpegAudio = false, ac3 = false;
    DvdSoundKind First() const { return mpegAudio ? kMpegAudioSound : ac3 ? kAc3Sound : kNoDvdSound; }
    bool Has(int32_t kind) const { return kind == kMpegAudioSound ? mpegAudio : kind == kAc3Sound && ac3; }
};
DvdSounds DvdSoundsOf(const std::string& path);

// What ConvertDvdSound answers when it was stopped.
extern const char kDvdSoundStopped[];

// Decodes the sound of `source` and encodes it as an elementary stream of `kind` into
// `destination` at 48 kHz: AC-3 keeps up to 5.1 channels, MPEG audio (layer II) is stereo. Empty
// when done, else the cause. `stopPressed` (when given) is asked as it goes, at least every tenth of
// a second; once it answers true the conversion ends with kDvdSoundStopped. A conversion that does
// not finish leaves no destination file.
std::string ConvertDvdSound(const std::string& source, const std::string& destination, DvdSoundKind kind,
                            const std::function<bool()>& stopPressed = {});

} // namespace maker::filters

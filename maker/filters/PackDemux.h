// Copies chosen elementary streams out of the 2048-byte packs of a DVD program stream: an audio
// track (AC-3, DTS or LPCM in private stream 1, or MPEG audio) raw, without its private header,
// and subpicture units as they are. An audio target is a stream number n (0-7: the first of AC-3
// 0x80+n, DTS 0x88+n, LPCM 0xA0+n and MPEG audio 0xC0+n that appears) or an id of 0x80 or above;
// a subpicture target a number n (0x20+n) or its id 0x20-0x3F.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace maker::filters {

// True when `id` (a private stream 1 substream id or an MPEG audio stream id) is the audio stream
// asked for as `stream`, a number 0-7 or an id of 0x80 or above.
bool IsAudioStream(int stream, int id);

// Turns every audio packet of the pack that belongs to none of the `keep` streams into a padding
// packet of the same length, so that readers of the stream see only the kept tracks. An empty
// `keep` leaves the pack as it is.
void KeepAudioStreams(uint8_t* pack, size_t size, const std::vector<int>& keep);

class PackDemux {
public:
    PackDemux() = default;
    PackDemux(const PackDemux&) = delete;
    PackDemux& operator=(const PackDemux&) = delete;
    ~PackDemux();

    // Creates (empties) the file; false when it cannot be made.
    bool AddAudio(int stream, const std::string& path);
    bool AddSubpicture(int stream, const std::string& path);
    // Feeds one pack; false after a write error.
    bool Feed(const uint8_t* pack, size_t size);
    // Closes the files; false when one could not be written completely.
    bool Close();
    bool Empty() const { return m_targets.empty(); }

private:
    struct Target {
        int want; // the number or id asked for
        bool audio;
        int id; // the id found, -1 until then
        FILE* file;
    };
    bool Add(const Target& t, const std::string& path);
    void Write(int id, const uint8_t* data, size_t size);

    std::vector<Target> m_targets;
    bool m_failed = false;
};

} // namespace maker::filters

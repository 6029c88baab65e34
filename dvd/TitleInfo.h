// What the DVD title selection learns about one title set: picture size and aspect, audio streams,
// subpicture languages, and per program chain its playing time, streams and cells.
#pragma once

#include "dvd/IfoTableView.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mpdx {

struct AudioStreamInfo {
    int32_t coding = 0;     // 0 AC-3, 2 MPEG-1, 3 MPEG-2 extended, 4 LPCM, 6 DTS, 7 SDDS
    int32_t sampleRate = 0; // 48000 or 96000; 0 for the reserved codes
    int32_t channels = 0;
    std::array<char, 2> language{};
};

struct PgcAudioStream {
    int32_t index = 0;        // position of the control word in the chain, 0-7
    int32_t streamNumber = 0; // decoding stream number from the control word
};

struct CellInfo {
    int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    int32_t frameRateBits = 0; // 0x40 = 25, 0xC0 = 30 frames per second
    uint32_t firstSector = 0;
    uint32_t lastVobuSector = 0;
    int32_t firstVobu = 0; // number (from 1) of the VOBU map entry holding firstSector, 0 when none
    int32_t lastVobu = 0;
};

struct PgcInfo {
    int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    int32_t frameRate = 0; // 25, 30, or 1 when the rate bits are unset
    std::vector<PgcAudioStream> audioStreams;
    std::vector<int32_t> subpictureStreams;
    std::vector<CellInfo> cells;
};

struct TitleInfo {
    int32_t aspect = 0; // 0 = 4:3, 3 = 16:9
    int32_t width = 0;
    int32_t height = 0;
    std::vector<AudioStreamInfo> audioStreams;
    std::vector<std::array<char, 2>> subpictureLanguages;
    std::vector<PgcInfo> pgcs;
};

// Reads a title set's information file (VTS_nn_0.IFO, Windows-form path) and appends what it holds to
// info. 0 on success; 1 when the file is missing, empty, larger than 1,000,000 bytes, not a title set
// information file or malformed, with info unchanged.
int dvdtrackinfo(const char* path, TitleInfo& info);

// Appends the title set described by a sound view to info; 0, or 1 (info unchanged) when the view's
// positions do not hold.
int fillTitleInfo(const VtsTableView& view, TitleInfo& info);

} // namespace mpdx

// Fills the PCI and DSI of the navigation packs the muxer leaves empty, from the VOB scanner's records:
// addresses, times, the VOBU search table inside the VOBU's cell, audio and subpicture sync offsets and,
// for menus, the button highlight.
#pragma once

#include "dvd/VobScanner.h"

#include <array>
#include <cstdint>

namespace mpdx {

struct HighlightButton {
    int group = 1, autoAction = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;        // end coordinates inclusive, as the HLI holds them
    int up = 0, down = 0, left = 0, right = 0; // button numbers from 1
};

struct HighlightInfo {
    static constexpr int kMaxButtons = 36;
    bool hasHighlight = false;
    int buttons = 0;
    int groups = 0;
    // [group][0 selection, 1 action][emphasis 2, emphasis 1, pattern, background] = (colour, contrast)
    std::array<std::array<std::array<std::array<int, 2>, 4>, 2>, 3> colours{};
    std::array<HighlightButton, kMaxButtons> button{};
};

struct Timecode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};
Timecode framesToTimecode(int pictures, double fps);

// The index of the ScanTitle that holds NavPack idx (the first whose end lies after idx); -1 for none.
int titleOfNavPack(const VobScanner& scan, size_t idx);

// Rewrites the navigation pack held in block (2048 bytes) from record idx of the scanner. False, with
// the block unchanged, when the block is no navigation pack or idx has no record.
bool patchNavPack(uint8_t* block, const VobScanner& scan, size_t idx, const HighlightInfo& highlight);

} // namespace mpdx

// The title-set menu's buttons: the highlight subpicture painted from the job's button rectangles and
// the highlight information of the menu's navigation packs.
#pragma once

#include "dvd/DvdAuthoringJob.h"
#include "dvd/NavPackPatcher.h"

#include <ostream>

namespace mpdx {

constexpr int kHighlightWidth = 720;
constexpr int kHighlightHeight = 480;
constexpr size_t kMaxMenuButtons = 10;

// The button with its rectangle clipped to the highlight area (x0 <= x1 <= 720, y0 <= y1 < 480).
MenuButton clipButton(const MenuButton& button);

// Paints the buttons into a 720 x 480 bitmap and codes it as one subpicture unit into buffer. Returns
// its size; 0 (no highlight) for no buttons or more than ten, or when the unit does not fit.
int buildHighlightSubpicture(uint8_t* buffer, int size, const std::vector<MenuButton>& buttons, std::ostream& log);

// The highlight information of the menus: one group, the job's buttons (clipped) and the colour table.
HighlightInfo menuHighlight(const std::vector<MenuButton>& buttons);

} // namespace mpdx

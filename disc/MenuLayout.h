// Where a start menu's buttons lie: a fixed table of rectangles per title count (1 to 10) on the
// 704 x 576 menu picture, and the DVD button records made from it.
#pragma once

#include "dvd/DvdAuthoringJob.h"

#include <vector>

enum { MENU_MAX_BUTTONS = 10, MENU_PICTURE_WIDTH = 704, MENU_PICTURE_HEIGHT = 576 };

struct MenuRect {
    int x0, y0, x1, y1;
};

// The rectangle of button `index` (0-based) of `count` buttons; null outside 1..10 or the row.
const MenuRect* MenuButtonRect(int count, int index);

// Appends one button per title for count 1..10; any other count appends nothing.
void LayoutMenuButtons(std::vector<mpdx::MenuButton>& buttons, int count);

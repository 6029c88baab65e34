// The DVD button records of a start menu, made from the menu picture's button rectangles.
#pragma once

#include "dvd/DvdAuthoringJob.h"

#include <vector>

enum { MENU_MAX_BUTTONS = 10, MENU_PICTURE_WIDTH = 704, MENU_PICTURE_HEIGHT = 576 };

// Appends one button per title for count 1..10, placed on a menu picture of `height` lines; any
// other count appends nothing.
void LayoutMenuButtons(std::vector<mpdx::MenuButton>& buttons, int count, int height = MENU_PICTURE_HEIGHT);

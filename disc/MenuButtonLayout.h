// Where the title buttons stand on a menu picture: one rectangle per button for 1 to 10 titles.
#pragma once

#include "platform/gdi/Gdi.h"

// The rectangle of button index (from 0) of count buttons on a picture of `height` lines (576 PAL,
// 480 NTSC: the same places, their lines scaled); false when count is outside 1..10 or index
// outside the count.
bool MenuButtonRect(int count, int index, RECT& rect, int height = 576);

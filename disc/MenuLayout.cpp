/*
 * Turns the rectangles of a menu's title buttons into DVD button records linked left and right in
 * a ring.
 */
#include "disc/MenuLayout.h"

#include "disc/MenuButtonLayout.h"

void LayoutMenuButtons(std::vector<mpdx::MenuButton>& buttons, int count, int height) {
    if (count < 1 || count > MENU_MAX_BUTTONS)
        return;
    for (int n = 1; n <= count; ++n) {
        RECT r;
        MenuButtonRect(count, n - 1, r, height);
        mpdx::MenuButton b;
        b.x0 = r.left;
        b.y0 = r.top;
        b.x1 = r.right;
        b.y1 = r.bottom;
        // Button numbers start at 1 and wrap: of 3, button 1 leads left to 3.
        b.left = n == 1 ? count : n - 1;
        b.right = n == count ? 1 : n + 1;
        b.up = b.down = n;
        b.colour = 128;
        b.reserved = 0;
        buttons.push_back(b);
    }
}

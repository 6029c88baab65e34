/*
 * Turns a menu's button rectangles into two matching results: a bitmap coded as a subpicture, and
 * the coordinates, links and colours for the navigation packs. Both paths pass each button through
 * clipButton, so the painted area and the recorded rectangle agree. They share no state and can
 * run in either order.
 */
#include "dvd/MenuHighlight.h"

#include "mpeg/SubpictureEncoder.h"

#include <algorithm>
#include <vector>

namespace mpdx {

MenuButton clipButton(const MenuButton& b) {
    MenuButton c = b;
    // x1 is one past the last painted column, so 720 is allowed: 700 to 800 becomes 700 to 720 and
    // paints 20 columns. An x1 left of x0 is raised to x0 and paints nothing.
    c.x0 = std::clamp(b.x0, 0, kHighlightWidth);
    c.x1 = std::clamp(b.x1, c.x0, kHighlightWidth);
    c.y0 = std::clamp(b.y0, 0, kHighlightHeight - 1);
    c.y1 = std::clamp(b.y1, c.y0, kHighlightHeight - 1);
    return c;
}

int buildHighlightSubpicture(uint8_t* buffer, int size, const std::vector<MenuButton>& buttons, std::ostream& log) {
    if (buttons.empty() || buttons.size() > kMaxMenuButtons)
        return 0;
    std::vector<uint8_t> bitmap(size_t(kHighlightWidth) * kHighlightHeight, 0);
    // Where buttons overlap, the later one in the list wins; row y1 is painted too.
    for (const MenuButton& button : buttons) {
        const MenuButton b = clipButton(button);
        for (int y = b.y0; y <= b.y1; ++y)
            std::fill_n(bitmap.begin() + ptrdiff_t(y) * kHighlightWidth + b.x0, b.x1 - b.x0, uint8_t(b.colour));
    }
    return buildSubpictureUnit(buffer, size, bitmap.data(), kHighlightWidth, kHighlightHeight, 0, 0, log);
}

HighlightInfo menuHighlight(const std::vector<MenuButton>& buttons) {
    HighlightInfo h;
    h.hasHighlight = true;
    h.buttons = int(std::min(buttons.size(), size_t(HighlightInfo::kMaxButtons)));
    h.groups = 1;
    using Colours = std::array<std::array<int, 2>, 4>; // emphasis 2, emphasis 1, pattern, background
    const Colours firstSelect = {{{3, 7}, {2, 7}, {1, 7}, {0, 0}}};
    const Colours firstAction = {{{7, 7}, {6, 7}, {5, 7}, {4, 0}}};
    const Colours otherSelect = {{{7, 7}, {0, 7}, {11, 15}, {11, 0}}};
    const Colours otherAction = {{{7, 7}, {0, 7}, {11, 15}, {15, 15}}};
    h.colours[0] = {firstSelect, firstAction};
    h.colours[1] = h.colours[2] = {otherSelect, otherAction};
    for (int j = 0; j < h.buttons; ++j) {
        const MenuButton b = clipButton(buttons[size_t(j)]);
        h.button[size_t(j)] = {1, 0, b.x0, b.y0, b.x1, b.y1, b.up, b.down, b.left, b.right};
    }
    return h;
}

} // namespace mpdx

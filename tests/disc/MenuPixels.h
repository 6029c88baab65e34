// Reading a composed start-menu picture back: how many pixels of a band are near white (the labels'
// colour), for checking that header, footer and button titles were drawn.
#pragma once

#include "disc/StillPicture.h"

#include "platform/win32/Windows.h"

#include <cstdint>

inline int WhitePixels(const StillPicture& picture, RECT band) {
    int white = 0;
    for (int y = band.top; y < band.bottom; ++y) {
        // The picture's rows are stored bottom-up.
        const uint8_t* row = picture.Bits() + size_t(picture.Height() - 1 - y) * picture.Stride();
        for (int x = band.left; x < band.right; ++x)
            white += row[x * 3] > 200 && row[x * 3 + 1] > 200 && row[x * 3 + 2] > 200;
    }
    return white;
}

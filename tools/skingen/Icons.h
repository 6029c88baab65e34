// Small symbols drawn on the skin's buttons.
#pragma once

#include "tools/skingen/Painter.h"

namespace skingen {

enum class Icon {
    None,
    Play,
    Pause,
    Stop,
    Previous,
    Next,
    Rewind,
    Forward,
    Plus,
    Minus,
    Folder,
    Disc,
    Camera,
    Film,
    Scissors,
    Gear,
    Speaker,
    Mute,
    MarkIn,
    MarkOut,
    Render,
    Trash,
    Menu,
    Reset,
    Check
};

// Draws the symbol centred on (cx, cy), about `size` pixels across.
void DrawIcon(CxImage& img, Icon icon, double cx, double cy, double size, DWORD colour);

} // namespace skingen

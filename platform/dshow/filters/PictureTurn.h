// The picture turner's setting: how far its pictures are turned clockwise.
#pragma once

#include "platform/dshow/filters/FilterUuids.h"

namespace tlx::dshow {

struct IPictureTurn : IUnknown {
    // 0, 90, 180 or 270 degrees; set before the input is connected (the output's size follows it).
    STDMETHOD(SetTurn)(int degrees) = 0;
};

} // namespace tlx::dshow

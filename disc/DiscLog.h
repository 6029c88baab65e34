// The disc archive's lines (images, start menus, burns): "disc" lines of the one log sink.
#pragma once

#include "foundation/ComponentLog.h"

inline constexpr ComponentLog DiscLog{"disc"};

// The disc archive's lines: "disc" lines of the one log sink (images, start menus, burns), and those
// of the libraries it drives: the burning library ("burn"), the DVD engine ("dvd", its levels mapped
// where its callback receives them) and the start menu's still encoder ("still").
#pragma once

#include "platform/mfc/ComponentLog.h"

inline constinit ComponentLog DiscLog{"disc"};
inline constinit ComponentLog BurnLog{"burn"};
inline constinit ComponentLog DvdEngineLog{"dvd"};
inline constinit ComponentLog StillLog{"still"};

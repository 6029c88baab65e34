// The messages the skin engine answers or sends beyond the common controls' own.
#pragma once

#include "platform/comctl/CommCtrl.h"

// Radio group clear, posted by a skinned radio button to the others of its group.
#define WM_SKIN_RADIOCLEAR 1280

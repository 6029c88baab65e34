// How binding a window treats each of its children, by window class and style.
#pragma once

#include "skin/tlxSkinWindow.h"

void SkinTakeOverChild(tlxSkinWindow& record, HWND child);

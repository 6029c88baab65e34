// Looking at windows without a screen: any window with its children, as painted into its top-level
// window's backing bitmap (pending WM_PAINT is handled first).
#pragma once

#include "platform/user/User.h"

#include <vector>

namespace tlx::user {
// Writes the window's rectangle (frame included) as a PNG file at a Linux path.
BOOL RenderWindowToPng(HWND hwnd, const char* linuxPath);
// The same pixels in memory: rows top-down, 0x00RRGGBB values.
BOOL GetWindowPixels(HWND hwnd, std::vector<DWORD>* pixels, int* width, int* height);
} // namespace tlx::user

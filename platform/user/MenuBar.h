// The menu bar of a top-level window, drawn and hit-tested by the default window procedure.
#pragma once

#include "platform/user/UserInternal.h"

namespace tlx::user {

bool MenuBarRect(const Window* w, RECT* bar);   // window coordinates; false without a menu
bool InMenuBar(const Window* w, POINT window);  // a point in window coordinates
void DrawMenuBarArea(const Window* w, HDC hdc); // hdc covers the whole window
void TrackMenuBar(HWND hwnd, POINT screen);     // a click on the bar
bool MenuBarKey(HWND top, UINT key);            // F10, or the character of Alt and a letter

} // namespace tlx::user

// Moving and sizing windows with the mouse, for the default window procedure.
#pragma once

#include "platform/user/User.h"

namespace tlx::user {

// The window's size limits: the defaults, then whatever it answers to WM_GETMINMAXINFO.
MINMAXINFO MinMaxInfoOf(HWND hwnd);
// The modal move (edge 0) or size (a WMSZ_ edge) loop, from a press at a screen point until the button is
// released, Escape is pressed or the capture is lost.
void TrackSizeMove(HWND hwnd, int edge, POINT screen);

} // namespace tlx::user

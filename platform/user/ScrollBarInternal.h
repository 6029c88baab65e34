// Window scroll bars as the frame code draws and tracks them.
#pragma once

#include "platform/user/User.h"

namespace tlx::user {
void DrawWindowScrollBars(HWND hwnd, HDC windowDC);
void TrackWindowScrollBar(HWND hwnd, int which, POINT screen);
void ForgetScrollBars(HWND hwnd);
} // namespace tlx::user

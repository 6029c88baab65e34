// The video renderer: a window of its own (a child of the owner given through IVideoWindow, or a
// top-level window) into which each frame is painted on the user-interface thread: the streaming
// thread keeps the frame and posts a message, the window's WM_PAINT stretches it to the
// destination rectangle. Mouse and key messages go on to the message drain. IBasicVideo2 gives
// the source and destination rectangles. Takes RGB32 and RGB24 pictures.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
IUnknown* CreateVideoRenderer();
} // namespace tlx::dshow

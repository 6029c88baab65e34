// Waiting until the screen has carried out what was asked of it.
#include "platform/display/SdlScreen.h"

#include <SDL_syswm.h>

namespace tlx::display {

void WaitForScreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        XSync(info.info.x11.display, False); // a round trip: every event from before is now in the queue
#else
    (void)window;
#endif
}

} // namespace tlx::display

// Installing the SDL screen when a display exists.
#include "platform/display/Screen.h"

#include "platform/display/ComposeCache.h"
#include "platform/display/SdlScreen.h"
#include "platform/gdi/FontSetUp.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tlx::display {

namespace {

std::unique_ptr<SdlScreen> g_screen;

// SDL's own pick counts when it is a desktop's display; a named driver counts unless it shows nothing.
bool IsDisplay(const char* driver) {
    if (!driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))
        return false;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen)
        return true;
    return !std::strcmp(driver, "x11") || !std::strcmp(driver, "wayland");
}

} // namespace

bool InstallScreen(std::string* cause, const char* program) {
    if (g_screen)
        return true;
    // Ctrl+C and SIGTERM keep their usual effect; a desktop program neither stops the screen saver nor asks
    // to bypass the compositor.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A window's surface is plain memory, not a GL texture in disguise (see MakeRenderer).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    bool started;
    {
        // Opening the keyboard's input method reads the compose table: from Xlib's cache after the first start.
        ComposeCacheForStart composeCache(program ? program : "");
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) {
        if (cause)
            *cause = SDL_GetError();
        return false;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); !IsDisplay(driver)) {
        if (cause)
            *cause = std::string("no desktop display answers (SDL's only video driver here is ") +
                     (driver ? driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The font configuration is read while the program starts its windows; the first text waits for it.
    gdi::PrepareFontsMeanwhile();
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        user::SetScreenSize(mode.w, mode.h);
    SDL_StartTextInput();
    g_screen = std::make_unique<SdlScreen>(program ? program : "");
    user::InstallDisplayDriver(g_screen.get());
    return true;
}

void RemoveScreen() {
    if (!g_screen)
        return;
    user::InstallDisplayDriver(nullptr);
    g_screen.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool ScreenInstalled() {
    return g_screen != nullptr;
}

} // namespace tlx::display

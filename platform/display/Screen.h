// Puts the window system on a real screen when one exists.  Without one the system stays headless and
// behaves exactly the same, only nothing is visible.
#pragma once

#include <string>

namespace tlx::display {

// Starts SDL's video (SDL picks X11 or Wayland, or what SDL_VIDEODRIVER names), sets the screen size and
// installs the screen as the window system's display driver; windows already shown appear.  Call it on the
// thread that runs the user interface: the screen's events are read there, inside message loops, and only
// that thread talks to SDL (what other threads' windows ask of the screen waits for its next message loop
// turn).  Returns false and leaves the system headless when no display can be opened, with the cause in
// `cause` when given.  True again when already installed.
bool InstallScreen(std::string* cause = nullptr);

// Takes every window off the screen, returns the system to headless and closes SDL's video.  On the same
// thread as InstallScreen.
void RemoveScreen();

bool ScreenInstalled();

} // namespace tlx::display

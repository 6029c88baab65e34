// The program's screen on a virtual X server, for a suite of tests that look at real windows: the
// server is started (see XServer.h) and the screen installed on it, drawing in software (a virtual
// server has no GL); both are taken down with the object, on the thread that made it.
#pragma once

#include "tests/support/XServer.h"

#include "platform/display/Screen.h"
#include "platform/gdi/FontSetUp.h"

#include <cstdlib>
#include <string>

namespace tlx::test {

class VirtualScreen {
public:
    // `program`: the name the screen gives the windows' class on the desktop (null: SDL's).
    VirtualScreen(int width, int height, const char* program = nullptr) {
        if (!server_.Start(width, height))
            return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        up_ = display::InstallScreen(nullptr, program);
        // Tests change the environment (HOME, the settings' folder) while fontconfig's set-up thread
        // would read it: they start once it has ended.
        gdi::WaitForPreparedFonts();
    }
    ~VirtualScreen() { display::RemoveScreen(); }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // False when no X server could be had or the screen could not be installed on it.
    bool Up() const { return up_; }
    // The server's name for the X tools (xdotool, xwd); empty when no X server could be had.
    const std::string& Display() const { return server_.Display(); }

private:
    XServer server_;
    bool up_ = false;
};

} // namespace tlx::test

// The program: the application object of the run, the screen, and the framework's start-up, which
// runs the main window until the user quits.
#include "app/tlxApp.h"

#include "platform/display/Screen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
tlxApp theApp;

// The display the screen is looked for on, as the user set it; empty when none is set.
std::string DisplayName() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* name = std::getenv(variable); name && *name)
            return name;
    return {};
}
} // namespace

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // A desktop program that nobody could see would hold its single-copy lock for nothing: without a
    // display it says so and ends before it takes the lock.
    if (std::string cause; !tlx::display::InstallScreen(&cause)) {
        const std::string display = DisplayName();
        if (display.empty())
            std::fprintf(stderr, "talvix: cannot open a display: DISPLAY is not set (%s)\n", cause.c_str());
        else
            std::fprintf(stderr, "talvix: cannot open display %s: %s\n", display.c_str(), cause.c_str());
        return 1;
    }
    const int code = AfxWinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    tlx::display::RemoveScreen();
    return code;
}

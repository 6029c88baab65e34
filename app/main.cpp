// The program: the application object of the run, the screen when there is one, and the framework's
// start-up, which runs the main window until the user quits.
#include "app/tlxApp.h"

#include "platform/display/Screen.h"

namespace {
tlxApp theApp;
}

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // Without a display the program runs headless and behaves the same.
    tlx::display::InstallScreen("Talvix");
    const int code = AfxWinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    tlx::display::RemoveScreen();
    return code;
}

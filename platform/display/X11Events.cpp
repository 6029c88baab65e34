// What SDL leaves out of X11's pointer events: where on the screen they happened.  Xlib's names stay in
// this file (its macros clash with the platform's names).
#include "platform/display/SdlScreen.h"

#include <SDL_syswm.h>

#include <cstdio>

namespace tlx::display {

#if defined(SDL_VIDEO_DRIVER_X11)

unsigned long X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.window;
    return 0;
}

namespace {
// Xlib's default answer to an error ends the process. A request on a window someone else destroyed (a
// window manager's kill) is only a request that did nothing: it is noted and the program goes on.
int NoteXError(::Display* display, XErrorEvent* e) {
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code,
                 e->minor_code, e->resourceid);
    return 0;
}
} // namespace

void KeepGoingOnXErrors() {
    XSetErrorHandler(NoteXError);
}

// SDL hides a window before destroying it and, when the server seems to show it still (a window gone from
// the server gives no answer to that question), waits for the server's word that it is hidden; for a
// window already destroyed that word never comes. It is put on the queue beforehand, so that no wait is
// left to the server.
void ForgetLostWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.display = info.info.x11.display;
    e.xunmap.event = info.info.x11.window;
    e.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &e);
}

bool DestroyedWindowOf(const SDL_SysWMmsg* msg, unsigned long* window) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify)
        return false;
    *window = msg->msg.x11.event.xdestroywindow.window;
    return true;
}

bool PointerEventOf(const SDL_SysWMmsg* msg, RootPointer* out) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
    case MotionNotify:
        *out = RootPointer{RootPointer::Move, 0, e.xmotion.x_root, e.xmotion.y_root, e.xmotion.window};
        return true;
    case EnterNotify: // arriving from elsewhere is a move too
        *out = RootPointer{RootPointer::Move, 0, e.xcrossing.x_root, e.xcrossing.y_root, e.xcrossing.window};
        return true;
    case ButtonPress:
    case ButtonRelease:
        *out = RootPointer{e.type == ButtonPress ? RootPointer::Press : RootPointer::Release,
                           static_cast<int>(e.xbutton.button), e.xbutton.x_root, e.xbutton.y_root, e.xbutton.window};
        return true;
    }
    return false;
}

#else

unsigned long X11WindowOf(SDL_Window*) {
    return 0;
}
bool PointerEventOf(const SDL_SysWMmsg*, RootPointer*) {
    return false;
}
void KeepGoingOnXErrors() {}
void ForgetLostWindow(SDL_Window*) {}
bool DestroyedWindowOf(const SDL_SysWMmsg*, unsigned long*) {
    return false;
}

#endif

} // namespace tlx::display

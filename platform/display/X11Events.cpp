// What SDL leaves out of X11's pointer events: where on the screen they happened.  Xlib's names stay in
// this file (its macros clash with the platform's names).
#include "platform/display/SdlScreen.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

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
    std::fprintf(stderr, "X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code, e->minor_code,
                 e->resourceid);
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

namespace {
::Display* DisplayOf(SDL_Window* window, ::Window* xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    *xid = info.info.x11.window;
    return info.info.x11.display;
}
::Atom AtomNamed(::Display* d, const char* name) {
    return XInternAtom(d, name, False);
}
// Adds a state to the window's _NET_WM_STATE or takes it away; the other states stay.
void SetWindowState(::Display* d, ::Window xid, ::Atom state, bool on) {
    ::Atom property = AtomNamed(d, "_NET_WM_STATE");
    std::vector<::Atom> states;
    ::Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, xid, property, 0, 64, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            if (reinterpret_cast<::Atom*>(data)[i] != state)
                states.push_back(reinterpret_cast<::Atom*>(data)[i]);
    if (data)
        XFree(data);
    if (on)
        states.push_back(state);
    XChangeProperty(d, xid, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
}
} // namespace

unsigned long X11InputFocus(SDL_Window* any) {
    ::Window xid = 0, focus = 0;
    int revert = 0;
    ::Display* d = DisplayOf(any, &xid);
    if (!d)
        return 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

// The keyboard to the window; should the window go, it falls back to the root window, so that the
// keys follow the pointer rather than going nowhere.
void GiveX11InputFocus(SDL_Window* window, unsigned long xid) {
    ::Window own = 0;
    ::Display* d = DisplayOf(window, &own);
    if (!d)
        return;
    XSetInputFocus(d, xid ? xid : own, RevertToParent, CurrentTime);
    XFlush(d);
}

// SDL maps a window and then waits for the server's word that it is mapped, for ever: under a window
// manager that never maps it (one busy or gone) the program would hang. The window is mapped here and
// waited for with a limit; SDL then finds it mapped and does not wait, or learns of it when it comes.
bool MapX11Window(SDL_Window* window, int timeoutMs) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(window, &xid);
    if (!d)
        return true;
    for (int waited = 0;; waited += 5) {
        // Asked again each second: a window manager that is still starting drops the requests it gets.
        if (waited % 1000 == 0)
            XMapRaised(d, xid);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, xid, &attributes))
            return false;
        if (attributes.map_state != IsUnmapped)
            return true;
        if (waited >= timeoutMs)
            return false;
        SDL_Delay(5);
    }
}

bool X11WindowMapped(SDL_Window* window) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(window, &xid);
    XWindowAttributes attributes{};
    return !d || (XGetWindowAttributes(d, xid, &attributes) && attributes.map_state != IsUnmapped);
}

void WithdrawX11Window(SDL_Window* window) {
    ::Window xid = 0;
    if (::Display* d = DisplayOf(window, &xid)) {
        XWithdrawWindow(d, xid, DefaultScreen(d));
        XFlush(d);
    }
}

void RaiseX11Window(SDL_Window* window) {
    ::Window xid = 0;
    if (::Display* d = DisplayOf(window, &xid)) {
        XRaiseWindow(d, xid);
        XFlush(d);
    }
}

// Asked of the server from the window's own corner: SDL's own account of the place is wrong under a
// window manager that reparents (it adds the place to itself, doubling it).
bool X11WindowPlace(SDL_Window* window, int* x, int* y) {
    ::Window xid = 0, child = 0;
    ::Display* d = DisplayOf(window, &xid);
    return d && XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, x, y, &child);
}

bool X11WindowManagerRunning(SDL_Window* any) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(any, &xid);
    if (!d)
        return false;
    // A window manager of today names its check window on the root window.
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(d, DefaultRootWindow(d), AtomNamed(d, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 data && count == 1;
    if (data)
        XFree(data);
    return found;
}

// What every desktop reads of a window before it is shown: whose window it is (WM_TRANSIENT_FOR),
// what kind of window (_NET_WM_WINDOW_TYPE) and whether it holds its owner (_NET_WM_STATE_MODAL).
void SetX11WindowHints(SDL_Window* window, SDL_Window* owner, X11WindowType kind, bool modal) {
    ::Window xid = 0, ownerXid = 0;
    ::Display* d = DisplayOf(window, &xid);
    if (!d)
        return;
    // SDL makes every window transient for the root window, which would tie a window of its own to
    // every other window of the program.
    if (owner && DisplayOf(owner, &ownerXid))
        XSetTransientForHint(d, xid, ownerXid);
    else
        XDeleteProperty(d, xid, XA_WM_TRANSIENT_FOR);
    const char* typeName = nullptr;
    switch (kind) {
    case X11WindowType::Normal:
        typeName = "_NET_WM_WINDOW_TYPE_NORMAL";
        break;
    case X11WindowType::Dialog:
        typeName = "_NET_WM_WINDOW_TYPE_DIALOG";
        break;
    case X11WindowType::PopupMenu:
        typeName = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
        break;
    case X11WindowType::DropDownMenu:
        typeName = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
        break;
    case X11WindowType::Tooltip:
        typeName = "_NET_WM_WINDOW_TYPE_TOOLTIP";
        break;
    }
    ::Atom type = AtomNamed(d, typeName);
    XChangeProperty(d, xid, AtomNamed(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // The states SDL set stay; the modal state is added or taken away.
    SetWindowState(d, xid, AtomNamed(d, "_NET_WM_STATE_MODAL"), modal);
}

void SetX11WindowName(SDL_Window* window, const std::string& utf8) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(window, &xid);
    if (!d)
        return;
    // Latin-1 is the code points below 256; any other is a '?' there should COMPOUND_TEXT fail too.
    std::string latin1;
    bool fits = true;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else if (length == 2 && c <= 0xC3 && i + 1 < utf8.size()) {
            latin1 += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        } else {
            latin1 += '?';
            fits = false;
        }
        i += length;
    }
    XTextProperty text{};
    char* list[] = {const_cast<char*>(utf8.c_str())};
    if (!fits && Xutf8TextListToTextProperty(d, list, 1, XCompoundTextStyle, &text) >= Success && text.value) {
        XSetWMName(d, xid, &text);
        XSetWMIconName(d, xid, &text);
        XFree(text.value);
        XFlush(d);
        return;
    }
    text.value = reinterpret_cast<unsigned char*>(latin1.data());
    text.encoding = XA_STRING;
    text.format = 8;
    text.nitems = latin1.size();
    XSetWMName(d, xid, &text);
    XSetWMIconName(d, xid, &text);
    XFlush(d);
}

void SetX11WindowClass(SDL_Window* window, const std::string& program) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(window, &xid);
    if (!d || program.empty())
        return;
    std::string instance = program;
    for (char& c : instance)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    XClassHint hint{instance.data(), const_cast<char*>(program.c_str())};
    XSetClassHint(d, xid, &hint);
    XFlush(d);
}

void SetX11Above(SDL_Window* window, bool above) {
    ::Window xid = 0;
    ::Display* d = DisplayOf(window, &xid);
    if (!d)
        return;
    SetWindowState(d, xid, AtomNamed(d, "_NET_WM_STATE_ABOVE"), above);
    XWindowAttributes attributes{};
    if (above && XGetWindowAttributes(d, xid, &attributes) && attributes.map_state != IsUnmapped)
        XRaiseWindow(d, xid);
    XFlush(d);
}

bool DestroyedWindowOf(const SDL_SysWMmsg* msg, unsigned long* window) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify)
        return false;
    *window = msg->msg.x11.event.xdestroywindow.window;
    return true;
}

bool PlacedWindowOf(const SDL_SysWMmsg* msg, unsigned long* window) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = msg->msg.x11.event;
    if (e.type == ConfigureNotify)
        *window = e.xconfigure.window;
    else if (e.type == MapNotify)
        *window = e.xmap.window;
    else
        return false;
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
unsigned long X11InputFocus(SDL_Window*) {
    return 0;
}
void GiveX11InputFocus(SDL_Window* window, unsigned long) {
    SDL_SetWindowInputFocus(window);
}
void RaiseX11Window(SDL_Window*) {}
bool MapX11Window(SDL_Window*, int) {
    return true;
}
bool X11WindowMapped(SDL_Window*) {
    return true;
}
void WithdrawX11Window(SDL_Window*) {}
bool X11WindowPlace(SDL_Window*, int*, int*) {
    return false;
}
bool X11WindowManagerRunning(SDL_Window*) {
    return true;
}
void SetX11WindowHints(SDL_Window*, SDL_Window*, X11WindowType, bool) {}
void SetX11WindowName(SDL_Window*, const std::string&) {}
void SetX11WindowClass(SDL_Window*, const std::string&) {}
void SetX11Above(SDL_Window*, bool) {}
bool DestroyedWindowOf(const SDL_SysWMmsg*, unsigned long*) {
    return false;
}
bool PlacedWindowOf(const SDL_SysWMmsg*, unsigned long*) {
    return false;
}

#endif

} // namespace tlx::display

/*
 * Asks the X server about windows, and sends keys to them, over short-lived Xlib connections. The
 * public functions work through a Connection to the server DISPLAY names, so DISPLAY must be set
 * before the first call; when it cannot be opened they give an empty, zero or false answer. Raw
 * property reads go through ReadRaw, which copies Xlib's buffer into a Raw whose type or format
 * the callers check before using the bytes. Title search and stacking both walk the window tree:
 * Find goes down from the root, Frame goes up towards it.
 */
#include "tests/support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace tlx::test {

namespace {

// A connection for one question, closed after it.
struct Connection {
    ::Display* d = XOpenDisplay(nullptr);
    ~Connection() {
        if (d)
            XCloseDisplay(d);
    }
    Connection() = default;
    // A copy would close the same display a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// The raw bytes of a property, with its type and item size.
struct Raw {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> bytes; // 32-bit items as longs, as Xlib gives them
};

// A missing property still counts as Success, with type None and no items, so callers test type or
// format rather than expect an error. The length asked for is in 4-byte units: at most 4 MiB is
// read, and whatever lies beyond is left out.
Raw ReadRaw(::Display* d, ::Window w, const char* property) {
    Raw raw;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1 << 20, False, AnyPropertyType, &raw.type,
                           &raw.format, &raw.count, &after, &data) != Success)
        return Raw{};
    if (data) {
        // A long is 8 bytes on 64-bit Linux, so three 32-bit items fill 24 bytes here, not 12. For
        // format 8 the unit is 1.
        const size_t unit = raw.format == 32 ? sizeof(long) : static_cast<size_t>(raw.format / 8);
        raw.bytes.assign(data, data + unit * raw.count);
        XFree(data);
    }
    return raw;
}

// Atom 0 (None) gives an empty name without a request to the server.
std::string AtomName(::Display* d, Atom atom) {
    char* name = atom ? XGetAtomName(d, atom) : nullptr;
    std::string text = name ? name : "";
    if (name)
        XFree(name);
    return text;
}

std::string Title(::Display* d, ::Window w) {
    Raw name = ReadRaw(d, w, "_NET_WM_NAME");
    // Only a missing _NET_WM_NAME leads to WM_NAME; one that is present but empty stands as the
    // title.
    if (name.type == None)
        name = ReadRaw(d, w, "WM_NAME");
    return std::string(name.bytes.begin(), name.bytes.end());
}

::Window Find(::Display* d, ::Window under, const std::string& title) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count))
        return 0;
    // Frees the list on every return below. Without children the pointer is null and unique_ptr
    // does not call XFree.
    std::unique_ptr<::Window, int (*)(void*)> owned(children, XFree);
    for (unsigned int i = count; i-- > 0;) { // top first
        XWindowAttributes a{};
        // A window is viewable only when its ancestors are mapped too, so nothing under a skipped
        // window can be on show.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (Title(d, children[i]) == title)
            return children[i];
        // Going down reaches a program's window inside a window manager's frame. A window is
        // tested before its children, and its whole subtree before the next sibling.
        if (::Window inside = Find(d, children[i], title))
            return inside;
    }
    return 0;
}

// The window's ancestor just below the root: its window manager's frame, or itself without one.
::Window Frame(::Display* d, ::Window w) {
    for (;;) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // The parent is 0 when w is the root itself. For a client directly inside a frame, the
        // first round climbs to the frame and the second returns it.
        if (parent == root || !parent)
            return w;
        w = parent;
    }
}

} // namespace

unsigned long FindXWindow(const std::string& title) {
    Connection c;
    return c.d ? Find(c.d, DefaultRootWindow(c.d), title) : 0;
}

XTextValue ReadXText(unsigned long window, const char* property) {
    Connection c;
    if (!c.d)
        return {};
    Raw raw = ReadRaw(c.d, window, property);
    // Text is stored in 8-bit items; the bytes are handed on undecoded, so a test can check the
    // stored encoding itself.
    if (raw.type == None || raw.format != 8)
        return {};
    return XTextValue{AtomName(c.d, raw.type), std::string(raw.bytes.begin(), raw.bytes.end())};
}

std::string ReadXTextAsUtf8(unsigned long window, const char* property) {
    Connection c;
    if (!c.d)
        return {};
    XTextProperty text{};
    if (!XGetTextProperty(c.d, window, &text, XInternAtom(c.d, property, False)))
        return {};
    char** list = nullptr;
    int count = 0;
    std::string decoded;
    // A positive result counts characters that could not be converted, and the text is still
    // usable; only negative values are errors.
    if (Xutf8TextPropertyToTextList(c.d, &text, &list, &count) >= Success && list) {
        // Null-separated parts are joined with nothing between them: "ab", "cd" becomes "abcd".
        for (int i = 0; i < count; ++i)
            decoded += list[i];
        XFreeStringList(list);
    }
    if (text.value)
        XFree(text.value);
    return decoded;
}

std::vector<std::string> ReadXAtoms(unsigned long window, const char* property) {
    Connection c;
    std::vector<std::string> names;
    if (!c.d)
        return names;
    Raw raw = ReadRaw(c.d, window, property);
    if (raw.type != XA_ATOM || raw.format != 32)
        return names;
    // Atom is an unsigned long, the same size as the items Xlib delivered, so the bytes can be
    // read in place.
    const auto* atoms = reinterpret_cast<const Atom*>(raw.bytes.data());
    for (unsigned long i = 0; i < raw.count; ++i)
        names.push_back(AtomName(c.d, atoms[i]));
    return names;
}

bool HasXAtom(unsigned long window, const char* property, const char* atom) {
    const std::vector<std::string> atoms = ReadXAtoms(window, property);
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

std::vector<unsigned long> ReadXCardinals(unsigned long window, const char* property) {
    Connection c;
    std::vector<unsigned long> items;
    if (!c.d)
        return items;
    Raw raw = ReadRaw(c.d, window, property);
    // Only the item size is checked, not the type, so 32-bit properties of other types are read as
    // well.
    if (raw.format != 32)
        return items;
    const auto* values = reinterpret_cast<const unsigned long*>(raw.bytes.data());
    items.assign(values, values + raw.count);
    return items;
}

std::vector<std::string> ReadXClass(unsigned long window) {
    Connection c;
    XClassHint hint{};
    if (!c.d || !XGetClassHint(c.d, window, &hint))
        return {};
    std::vector<std::string> parts{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return parts;
}

unsigned long ReadXTransientFor(unsigned long window) {
    Connection c;
    ::Window owner = 0;
    if (!c.d || !XGetTransientForHint(c.d, window, &owner))
        return 0;
    return owner;
}

bool ReadXSize(unsigned long window, int* width, int* height) {
    Connection c;
    XWindowAttributes a{};
    if (!c.d || !XGetWindowAttributes(c.d, window, &a))
        return false;
    *width = a.width;
    *height = a.height;
    return true;
}

bool XStackedAbove(unsigned long upper, unsigned long lower) {
    Connection c;
    if (!c.d)
        return false;
    // Only children of one parent have an order among themselves, so both windows are first traced
    // to their ancestors below the root.
    const ::Window top = Frame(c.d, upper), bottom = Frame(c.d, lower);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!top || !bottom || !XQueryTree(c.d, DefaultRootWindow(c.d), &root, &parent, &children, &count))
        return false;
    std::unique_ptr<::Window, int (*)(void*)> owned(children, XFree);
    const ::Window* first = children; // bottom first
    const ::Window* end = children + count;
    const ::Window* at = std::find(first, end, top);
    const ::Window* below = std::find(first, end, bottom);
    // The list runs from bottom to top, so a later position is higher. Two windows in one frame
    // share a position and give false.
    return at != end && below != end && at > below;
}

bool PressXKey(unsigned long window, unsigned long keysym) {
    Connection c;
    if (!c.d)
        return false;
    // The code is 0 when no key of the server's keyboard carries the symbol.
    const KeyCode code = XKeysymToKeycode(c.d, keysym);
    XWindowAttributes attributes;
    if (!code || !XGetWindowAttributes(c.d, window, &attributes))
        return false;
    XKeyEvent key{};
    key.display = c.d;
    key.window = window;
    key.root = attributes.root;
    key.same_screen = True;
    key.keycode = code;
    key.time = CurrentTime;
    // The press may close the window before the release reaches it: that error is no failure.
    const XErrorHandler before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(c.d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    // Errors arrive asynchronously. Waiting here until the server has handled both events lets
    // their errors reach the ignoring handler; restored earlier, the previous handler would get
    // them.
    XSync(c.d, False);
    XSetErrorHandler(before);
    return true;
}

} // namespace tlx::test

// What the X server holds of the windows on it, read as a desktop tool reads it (Xlib, a connection of
// its own per call): windows found by title, their properties, owners and stacking.  Window ids are X11
// window ids; 0 is none.
#pragma once

#include <string>
#include <vector>

namespace tlx::test {

// The first shown window (one the program made, not a window manager's frame) whose _NET_WM_NAME, else
// WM_NAME, is exactly `title` (UTF-8); 0 when there is none.
unsigned long FindXWindow(const std::string& title);

// A text property as stored: its type's name ("STRING", "UTF8_STRING", "COMPOUND_TEXT") and its bytes;
// the type is empty when the window has no such property.
struct XTextValue {
    std::string type;
    std::string bytes;
};
XTextValue ReadXText(unsigned long window, const char* property);
// A text property decoded to UTF-8 as a desktop decodes it (any of the three types).
std::string ReadXTextAsUtf8(unsigned long window, const char* property);
// The names of the atoms a property lists (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
std::vector<std::string> ReadXAtoms(unsigned long window, const char* property);
bool HasXAtom(unsigned long window, const char* property, const char* atom);
// 32-bit items of a property (_NET_WM_ICON: width, height, then ARGB pixels).
std::vector<unsigned long> ReadXCardinals(unsigned long window, const char* property);
// WM_CLASS as its two parts, instance and class.
std::vector<std::string> ReadXClass(unsigned long window);
unsigned long ReadXTransientFor(unsigned long window);
// The window's size on the server; false when it has none.
bool ReadXSize(unsigned long window, int* width, int* height);
// A key pressed and released on the window, as the server sends it to the window that has the focus
// (`keysym` an X key symbol such as XK_Return); false when the window or the key is not there.
bool PressXKey(unsigned long window, unsigned long keysym);
// Whether `upper` is stacked above `lower` on the screen (their frames, under a window manager).
bool XStackedAbove(unsigned long upper, unsigned long lower);

} // namespace tlx::test

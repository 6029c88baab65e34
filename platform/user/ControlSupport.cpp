// Shared control helpers.
#include "platform/user/ControlSupport.h"

namespace tlx::user {

// Reads a window's text into a string and brackets a control's painting, with the font selected
// and the DC set up on entry and put back on exit.
std::string WindowTextOf(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(got));
    return s;
}

PaintScope::PaintScope(HWND hwnd, HFONT font, HDC given) : hwnd_(hwnd), hdc_(given), own_(given == nullptr) {
    if (own_)
        hdc_ = BeginPaint(hwnd, &ps_);
    oldFont_ = SelectObject(hdc_, FontOr(font));
    GetClientRect(hwnd, &client_);
}

PaintScope::~PaintScope() {
    // The font leaves the DC before EndPaint releases it.
    SelectObject(hdc_, oldFont_);
    if (own_)
        EndPaint(hwnd_, &ps_);
}

} // namespace tlx::user

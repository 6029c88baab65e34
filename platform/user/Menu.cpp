// Menus: menu handles and items, menu templates, popup menus tracked in a modal loop.
#include "platform/user/ControlSupport.h"

namespace tlx::user {

LRESULT CALLBACK MenuWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(h, msg, wParam, lParam);
}

} // namespace tlx::user

#include "platform/comctl/ComctlInternal.h"
namespace tlx::comctl {
LRESULT CALLBACK TooltipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(h, msg, wParam, lParam);
}
}

// The fixed colour scheme and its shared brushes.
#include "platform/gdi/SysColor.h"
#include "platform/gdi/Surface.h"

#include <mutex>

namespace {
// The position is the COLOR_ index, so entries must not be reordered: entry 13 is COLOR_HIGHLIGHT.
const COLORREF kScheme[31] = {RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
                              RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                              RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                              RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                              RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                              RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                              RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                              RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};
} // namespace

DWORD GetSysColor(int index) {
    // An unknown index gives 0, which is also the value of black, so a caller cannot tell the two
    // apart.
    return index >= 0 && index < 31 ? kScheme[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= 31)
        return nullptr;
    static HBRUSH brushes[31];
    static std::once_flag once;
    // The first valid request creates all 31 brushes, and threads arriving meanwhile wait until
    // the table is filled. They are made permanent because callers share the same handles.
    std::call_once(once, [] {
        for (int i = 0; i < 31; ++i)
            brushes[i] = static_cast<HBRUSH>(MakeGdiObjectPermanent(CreateSolidBrush(kScheme[i])));
    });
    return brushes[index];
}

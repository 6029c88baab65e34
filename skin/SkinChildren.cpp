// The children of a bound window: group boxes become frames of the composite, edits and notifying
// statics get control frames, and the standard controls are taken over by the skinned control classes.
#include "skin/SkinChildren.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "skin/tlxSkinControls.h"

#include <cstring>

namespace {

// Sorts a child by its exact class name and style and hands it to the matching Skin...For call;
// other classes are left alone. Hidden group boxes are noted in groupBoxes, edits and notifying
// statics in frames. Other buttons, statics and trackbars that already have a permanent CWnd are
// passed over, since a handle can have only one.
void KeepLeftTopWidth(HWND child, int height, UINT flags) {
    RECT r;
    GetWindowRect(child, &r);
    POINT at{r.left, r.top};
    ScreenToClient(GetParent(child), &at);
    SetWindowPos(child, nullptr, at.x, at.y, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

bool IsFrameworkWindow(HWND child) {
    return CWnd::FromHandlePermanent(child) != nullptr;
}

void TakeOverButton(tlxSkinWindow& r, HWND child, LONG style) {
    // Must come before the test of bit 2, which a group box (7) would pass as well.
    if ((style & 7) == 7) {
        r.groupBoxes[child] = child;
        ShowWindow(child, SW_HIDE);
        return;
    }
    if (IsFrameworkWindow(child))
        return;
    // BS_CHECKBOX (2) and BS_AUTOCHECKBOX (3) carry this bit; BS_AUTORADIOBUTTON (9) does not and
    // goes to SkinButtonFor.
    if ((style & 2) && !(style & BS_PUSHLIKE)) {
        SkinCheckBoxFor(child);
        return;
    }
    SkinButtonFor(child);
}

} // namespace

void SkinTakeOverChild(tlxSkinWindow& r, HWND child) {
    char cls[256] = {};
    GetClassName(child, cls, 255);
    const LONG style = GetWindowLong(child, GWL_STYLE);
    if (std::strcmp(cls, "Button") == 0) {
        TakeOverButton(r, child, style);
    } else if (std::strcmp(cls, "Static") == 0) {
        if (IsFrameworkWindow(child))
            return;
        SkinLabelFor(child);
        if (style & SS_NOTIFY)
            r.frames[child] = child;
    } else if (std::strcmp(cls, "msctls_trackbar32") == 0) {
        if (!IsFrameworkWindow(child) && SkinSliderFor(child))
            KeepLeftTopWidth(child, SkinSliderHeight(), 0);
    } else if (std::strcmp(cls, "Edit") == 0) {
        SkinEditFor(child);
        SetWindowLong(child, GWL_EXSTYLE, GetWindowLong(child, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        r.frames[child] = child;
        KeepLeftTopWidth(child, 16, 0);
    }
}

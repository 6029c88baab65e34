// Synthesised input for dialog tests: keys and clicks go in through the driver's entry points and the
// resulting messages run through the dialog manager.
#pragma once

#include "platform/user/Dialog.h"
#include "platform/user/Display.h"

namespace tlx::test {

inline void SettleDialog(HWND dlg) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
}

inline void PressKey(HWND dlg, UINT vk, char32_t text = 0) {
    tlx::user::InputKey(vk, true, text);
    tlx::user::InputKey(vk, false);
    SettleDialog(dlg);
}

inline POINT Centre(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void ClickAt(HWND dlg, POINT screen) {
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, screen);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, screen);
    SettleDialog(dlg);
}

} // namespace tlx::test

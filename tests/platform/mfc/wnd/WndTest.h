// Helpers shared by the window-framework tests.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "platform/user/Display.h"

#include <string>
#include <vector>

namespace tlx::test {

// Handles everything waiting without blocking.
inline void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            continue; // a quit left by a test must not end the next test's loops
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

inline void PressKey(UINT vk) {
    tlx::user::InputKey(vk, true);
    tlx::user::InputKey(vk, false);
}

// An application that records message boxes instead of showing them.
class QuietApp : public CWinApp {
public:
    QuietApp() : CWinApp("Quiet") {}
    std::vector<std::string> boxes;
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override {
        boxes.push_back(prompt);
        return IDOK;
    }
};

// A plain top-level window to be the parent of the windows under test.
class TopWindow : public CWnd {
public:
    TopWindow() { CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr); }
    ~TopWindow() override { DestroyWindow(); }
};

} // namespace tlx::test

// A screen that shows nothing and gives no input: a test's own screen overrides only what it watches.
#pragma once

#include "platform/user/Display.h"

#include <string>
#include <vector>

namespace tlx::test {

class QuietScreen : public user::DisplayDriver {
public:
    void CreateSurface(HWND, const RECT&) override {}
    void DestroySurface(HWND) override {}
    void ShowSurface(HWND, bool) override {}
    void MoveSurface(HWND, const RECT&) override {}
    void SetTitle(HWND, const std::string&) override {}
    void SetShape(HWND, const std::vector<RECT>&) override {}
    void Present(HWND, const RECT&, const uint32_t*, int, int, int) override {}
    void RaiseSurface(HWND) override {}
    void SetCursorShape(HCURSOR) override {}
    void CaptureMouse(bool) override {}
    void Pump(int) override {}
};

} // namespace tlx::test

// The boundary between the window manager and a screen.  The manager tells the installed driver what top-level
// windows look like; the driver (or a test) feeds input back through the Input* entry points in screen
// coordinates.  With no driver installed everything runs headless.
#pragma once

#include "platform/user/User.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tlx::user {

class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;
    // A top-level window got or lost its surface; rect is its window rectangle on the screen.
    virtual void CreateSurface(HWND top, const RECT& rect) = 0;
    virtual void DestroySurface(HWND top) = 0;
    virtual void ShowSurface(HWND top, bool show) = 0;
    virtual void MoveSurface(HWND top, const RECT& rect) = 0;
    virtual void SetTitle(HWND top, const std::string& utf8) = 0;
    // The picture the desktop shows for the window (its task bar entry, its switcher); null: none.
    virtual void SetIcon(HWND /*top*/, HICON /*icon*/) {}
    // The window stays above every window that is not (true), or no longer (false).
    virtual void SetTopmost(HWND /*top*/, bool /*topmost*/) {}
    // The window's shape in window coordinates (empty: rectangular).
    virtual void SetShape(HWND top, const std::vector<RECT>& rects) = 0;
    // Pixels of the whole window (32-bit BGRA rows, stride in bytes) changed inside dirty (window coordinates).
    virtual void Present(HWND top, const RECT& dirty, const uint32_t* pixels, int width, int height, int stride) = 0;
    virtual void RaiseSurface(HWND top) = 0;
    // Puts the window above the others without activating it (an owned window over its raised owner).
    virtual void StackSurface(HWND /*top*/) {}
    // The desktop iconifies the window (true) or brings it back (false); it keeps its place and size there,
    // whatever place the window manager gives a minimised window.
    virtual void MinimizeSurface(HWND /*top*/, bool /*minimized*/) {}
    virtual void SetCursorShape(HCURSOR cursor) = 0;
    virtual void CaptureMouse(bool capture) = 0;
    // Turns pending screen events into input; waits at most timeoutMs for one.  Called from message loops.
    virtual void Pump(int timeoutMs) = 0;
    // The interface thread's message loop is handing out paint messages one after another (true), or has
    // gone on to anything else (false): while they last, the screen may wait for the last of them and
    // show the windows' pictures once, whole, instead of once per control.
    virtual void HoldDrawing(bool /*hold*/) {}
};

// Installs the driver (null: headless).  The caller keeps it alive until it installs null again.
void InstallDisplayDriver(DisplayDriver* driver);
DisplayDriver* Display();
void SetScreenSize(int width, int height);

// Input entry points, used by the driver and by tests that synthesise input.  Positions are screen coordinates.
// Call them on the user-interface thread: the events join its queue and are routed to a window (hit testing,
// capture, focus, activation) only when a message loop reaches them, after the messages posted before them.
enum class MouseButton { Left, Right, Middle };
void InputMouseMove(POINT screen);
void InputMouseButton(MouseButton button, bool down, POINT screen);
void InputMouseWheel(int delta, POINT screen);
// A key press or release; text is the character the key produces (0 when none), used by TranslateMessage.
void InputKey(UINT vk, bool down, char32_t text = 0);
void InputCloseRequest(HWND top);
// The desktop minimised (true) or restored (false) the window by its own means (a task bar, a key).
void InputMinimizeRequest(HWND top, bool minimize);
void InputFocus(HWND top, bool gained);
// The desktop put the window's top-left corner elsewhere on the screen (its window manager placed or moved
// it): the window moves there as a window the user moved does.
void InputWindowMoved(HWND top, POINT topLeft);
// Files dropped at a screen point, as Linux paths; they reach the window in Windows form.
void InputDropFiles(POINT screen, const std::vector<std::string>& linuxPaths);

} // namespace tlx::user

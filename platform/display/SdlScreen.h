// The display driver on SDL2: one borderless SDL window per top-level window (the window system draws
// frames and captions itself), a streaming texture holding what the window last presented, and a pump
// that turns SDL's events into the window manager's input.
#pragma once

#include "platform/user/Display.h"

#include <SDL.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tlx::display {

// A pointer event of X11 with its place on the screen, which SDL's own events leave out: their positions
// are relative to where the window was, which lags behind a window the program keeps moving under the
// pointer (a dragged skinned window), and SDL drops moves that leave that relative place unchanged.
struct RootPointer {
    enum Kind { Move, Press, Release } kind;
    int button; // X11's numbering: 1 left, 2 middle, 3 right
    int x;
    int y;
    unsigned long window;
};
// The X11 window of an SDL window (0 elsewhere), and the pointer event an X11 message carries.
unsigned long X11WindowOf(SDL_Window* window);
bool PointerEventOf(const SDL_SysWMmsg* msg, RootPointer* out);
// X11's errors are noted on standard error and never end the process.
void KeepGoingOnXErrors();
// Makes ready to destroy an SDL window whose X11 window the server destroyed already.
void ForgetLostWindow(SDL_Window* window);
// The X11 window with the keyboard (0: none, or the pointer's), and the keyboard given to a window (xid, or
// the SDL window's own when 0).
unsigned long X11InputFocus(SDL_Window* any);
void GiveX11InputFocus(SDL_Window* window, unsigned long xid = 0);
// Puts the window above its siblings without giving it the keyboard.
void RaiseX11Window(SDL_Window* window);
// Maps an X11 window and waits up to `timeoutMs` for it to be mapped (true also where not X11).
bool MapX11Window(SDL_Window* window, int timeoutMs);
// Whether the X11 window is mapped now (true also where not X11).
bool X11WindowMapped(SDL_Window* window);
// Takes back a request to map the window (a window manager may still be about to map it).
void WithdrawX11Window(SDL_Window* window);
// Where the window is on the screen, as the X server has it (false: not known).
bool X11WindowPlace(SDL_Window* window, int* x, int* y);
// Whether a window manager runs on the screen.
bool X11WindowManagerRunning(SDL_Window* any);
enum class X11WindowType { Normal, Dialog, PopupMenu, DropDownMenu, Tooltip };
void SetX11WindowHints(SDL_Window* window, SDL_Window* owner, X11WindowType kind, bool modal);
// The title in WM_NAME for tools that read only that: Latin-1 where every character has one, else
// COMPOUND_TEXT (SDL writes the UTF-8 bytes there, typed as Latin-1). _NET_WM_NAME keeps UTF-8.
void SetX11WindowName(SDL_Window* window, const std::string& utf8);
// WM_CLASS: the program's name as the class, in lower case as the instance.
void SetX11WindowClass(SDL_Window* window, const std::string& program);
// Without a window manager: adds _NET_WM_STATE_ABOVE to the window's states (raising it) or takes it
// away, as a window manager would on the program's request.
void SetX11Above(SDL_Window* window, bool above);
// The X11 window a message says was destroyed.
bool DestroyedWindowOf(const SDL_SysWMmsg* msg, unsigned long* window);
// The X11 window a message says was placed (moved, resized, mapped), by the program or by a window manager.
bool PlacedWindowOf(const SDL_SysWMmsg* msg, unsigned long* window);

class SdlScreen final : public user::DisplayDriver {
public:
    // `program`: the program's name, the class of its windows on the desktop (empty: SDL's choice).
    explicit SdlScreen(std::string program = {});
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;
    ~SdlScreen() override;

    void CreateSurface(HWND top, const RECT& rect) override;
    void DestroySurface(HWND top) override;
    void ShowSurface(HWND top, bool show) override;
    void MoveSurface(HWND top, const RECT& rect) override;
    void SetTitle(HWND top, const std::string& utf8) override;
    void SetIcon(HWND top, HICON icon) override;
    void SetTopmost(HWND top, bool topmost) override;
    void SetShape(HWND top, const std::vector<RECT>& rects) override;
    void Present(HWND top, const RECT& dirty, const uint32_t* pixels, int width, int height, int stride) override;
    void RaiseSurface(HWND top) override;
    void StackSurface(HWND top) override;
    void MinimizeSurface(HWND top, bool minimized) override;
    void SetCursorShape(HCURSOR cursor) override;
    void CaptureMouse(bool capture) override;
    void Pump(int timeoutMs) override;

private:
    struct Surface {
        SDL_Window* window = nullptr;
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        RECT rect{};                 // where the window manager has the window: where it is on the screen
        std::vector<uint32_t> frame; // what was last presented, to redraw after exposure or a new SDL window
        int frameWidth = 0;
        int frameHeight = 0;
        std::vector<RECT> shape; // window coordinates; empty: rectangular
        bool shaped = false;     // the SDL window was made able to take a shape
        bool shown = false;
        bool minimized = false; // iconified by the desktop at the program's request
        std::string title;
        std::vector<uint32_t> icon; // ARGB, rows top-down; empty: none
        int iconWidth = 0;
        int iconHeight = 0;
        Uint32 kind = 0;      // SDL's flags for the kind of window (menu, owned, topmost)
        HWND owner = nullptr; // the top-level window it belongs to
        X11WindowType type = X11WindowType::Normal;
        bool takesFocus = true;  // menus and drop-down lists leave the keyboard where it is
        SDL_Rect changed{};      // part of the frame not yet on the screen
        bool resized = false;    // the frame changed size since the texture was made
        unsigned long xid = 0;   // the X11 window
        bool lost = false;       // the X server destroyed the window: made again when next shown
        bool mapPending = false; // shown, but the window manager had not mapped it within the wait
        int sizeRestores = 0;    // sizes forced from outside and undone since the program last sized it
    };
    using Action = std::function<void()>;
    // An event taken from SDL, with what an X11 message said read while it is valid.
    struct Pending {
        SDL_Event event;
        bool pointer = false;
        RootPointer root{};
        unsigned long placed = 0; // the X11 window placed
    };

    void OnScreenThread(Action action);
    // What the screen is told of a window: its kind, asked of the window manager before the lock.
    struct Kind {
        Uint32 flags = 0;
        HWND owner = nullptr;
        X11WindowType type = X11WindowType::Normal;
        bool takesFocus = true;
    };
    static Kind KindOf(HWND top);
    void Open(HWND top, Surface& s, bool shaped);
    void Show(Surface& s, bool modal);
    bool Ours(unsigned long xid);
    void KeyboardToOwner(Surface& s);
    void FocusOnPress(unsigned long xid);
    bool StaleFocus(Surface& s);
    void Close(Surface& s);
    void ApplyShape(Surface& s);
    void ApplyIcon(Surface& s);
    void KeepTopmostAbove();
    void Update(Surface& s);
    void Flush(Surface& s);
    void Draw(Surface& s);
    void ResetTextures(bool lostRenderers);
    Surface* Find(HWND top);
    HWND WindowOf(Uint32 windowId);
    POINT ToScreen(Uint32 windowId, int x, int y);
    void Collect();
    void LoseWindow(unsigned long xid);
    POINT PointerOnScreen();
    void FollowPlace(unsigned long xid, std::vector<Action>& out);
    void MoveTo(POINT pt, std::vector<Action>& out);
    void Button(int sdlButton, bool down, POINT pt, std::vector<Action>& out);
    // Turns one event (and the text event paired with a key press) into input; false to end the batch
    // there, so that the program reads a move before the next is placed on a window it may move, and a
    // key's text before the next press of the same key.
    bool Translate(std::vector<Action>& out);
    char32_t TakeCharacter();
    void TranslateKey(const SDL_KeyboardEvent& key, char32_t text, std::vector<Action>& out);
    void TranslateWindowEvent(const SDL_WindowEvent& e, std::vector<Action>& out);

    std::thread::id thread_; // the interface thread: the only one that calls SDL
    std::string program_;
    std::recursive_mutex lock_;
    std::map<HWND, Surface> surfaces_;
    std::map<Uint32, HWND> byId_;
    std::deque<Pending> pending_;
    std::vector<Action> deferred_;     // asked by other threads, for the interface thread
    std::vector<HWND> closedByServer_; // windows whose X window was destroyed from outside
    POINT pointer_{-32768, -32768};    // where the last move put the pointer
    bool rootEvents_ = false;          // pointer positions come from X11's own events
    std::map<HCURSOR, SDL_Cursor*> cursors_;
    std::vector<std::string> dropped_;
    bool ctrlDown_ = false;     // a real Ctrl key
    bool rightAltDown_ = false; // the key that is AltGr on many layouts
    bool altGrCtrl_ = false;    // the Ctrl the platform reports with AltGr is down
};

} // namespace tlx::display

// SDL windows for top-level windows: creation, shape, pixels.  Input translation is in SdlInput.cpp.
#include "platform/display/SdlScreen.h"

#include "platform/gdi/Icon.h"
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tlx::display {

namespace {

// How long a window manager is given to show a window before the program goes on without its word.
constexpr int kMapWaitMs = 5000;

int Width(const RECT& r) {
    return std::max<int>(1, r.right - r.left);
}
int Height(const RECT& r) {
    return std::max<int>(1, r.bottom - r.top);
}

struct StandardCursor {
    LPCSTR id;
    SDL_SystemCursor shape;
};

const StandardCursor kStandardCursors[] = {
    {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
    {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
    {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},
    {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
    {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
    {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
    {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
    {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
    {IDC_NO, SDL_SYSTEM_CURSOR_NO},
    {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},
    {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
    {IDC_HELP, SDL_SYSTEM_CURSOR_ARROW},
};

// A program's own cursor from its picture (32-bit, straight alpha) and hot spot.
SDL_Cursor* PictureCursor(HCURSOR cursor) {
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info))
        return nullptr;
    SDL_Cursor* made = nullptr;
    GdiSurface pic;
    if (info.hbmColor && GetSurface(info.hbmColor, &pic)) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pic.pixels, pic.width, pic.height, 32, pic.pitch * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            made = SDL_CreateColorCursor(s, static_cast<int>(info.xHotspot), static_cast<int>(info.yHotspot));
            SDL_FreeSurface(s);
        }
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return made;
}

// The program draws its own pictures, so the window only shows finished pixels: SDL's software
// renderer puts them into the window's own surface (shared memory on X11), which spares loading a GL
// driver and compiling its shaders at every start. A display without such surfaces gets SDL's pick.
SDL_Renderer* MakeRenderer(SDL_Window* window) {
    if (SDL_Renderer* software = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE))
        return software;
    return SDL_CreateRenderer(window, -1, 0);
}

} // namespace

// How the screen should treat the window: menus and drop-down lists are placed exactly and never take
// the focus; owned windows get no task bar entry of their own and are stacked with their owner.
SdlScreen::Kind SdlScreen::KindOf(HWND top) {
    DWORD style = static_cast<DWORD>(GetWindowLong(top, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLong(top, GWL_EXSTYLE));
    Kind kind;
    kind.owner = GetWindow(top, GW_OWNER);
    bool popup = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    if (popup && (exStyle & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW))) {
        kind.flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        char name[32] = "";
        GetClassName(top, name, sizeof name);
        kind.type = std::strcmp(name, "ComboLBox") == 0 ? X11WindowType::DropDownMenu : X11WindowType::PopupMenu;
        kind.takesFocus = false;
    } else if (kind.owner) {
        kind.type = X11WindowType::Dialog;
    }
    if (kind.owner || (exStyle & WS_EX_TOOLWINDOW))
        kind.flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (exStyle & WS_EX_TOPMOST)
        kind.flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return kind;
}

SdlScreen::SdlScreen(std::string program) : thread_(std::this_thread::get_id()), program_(std::move(program)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    rootEvents_ = driver && std::strcmp(driver, "x11") == 0;
    if (rootEvents_) {
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        KeepGoingOnXErrors();
    }
}

SdlScreen::~SdlScreen() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    for (auto& [h, s] : surfaces_)
        Close(s);
    surfaces_.clear();
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [h, c] : cursors_)
        if (c)
            SDL_FreeCursor(c);
    for (Pending& p : pending_)
        if (p.event.type == SDL_DROPFILE || p.event.type == SDL_DROPTEXT)
            SDL_free(p.event.drop.file);
}

SdlScreen::Surface* SdlScreen::Find(HWND top) {
    auto it = surfaces_.find(top);
    return it == surfaces_.end() ? nullptr : &it->second;
}

void SdlScreen::Open(HWND top, Surface& s, bool shaped) {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | s.kind;
    const RECT& r = s.rect;
    s.window = nullptr;
    if (shaped)
        s.window = SDL_CreateShapedWindow(s.title.c_str(), r.left, r.top, Width(r), Height(r), flags);
    s.shaped = s.window != nullptr;
    if (!s.window)
        s.window = SDL_CreateWindow(s.title.c_str(), r.left, r.top, Width(r), Height(r), flags);
    if (!s.window)
        return;
    s.renderer = MakeRenderer(s.window);
    byId_[SDL_GetWindowID(s.window)] = top;
    s.xid = X11WindowOf(s.window);
    SetX11WindowClass(s.window, program_);
    SetX11WindowName(s.window, s.title);
    ApplyIcon(s);
    if (s.shaped)
        ApplyShape(s);
    if (s.shown)
        Show(s, false);
}

// Maps the window with the hints a desktop reads, and leaves the keyboard where it was when the window
// is not to take it: without a window manager SDL gives every window it shows the keyboard, which a
// menu or drop-down list would take with it when it goes.
void SdlScreen::Show(Surface& s, bool modal) {
    Surface* owner = s.owner ? Find(s.owner) : nullptr;
    SetX11WindowHints(s.window, owner ? owner->window : nullptr, s.type, modal);
    unsigned long before = X11InputFocus(s.window);
    // A window manager slow to map it (busy, or still starting) does not lose the window: SDL is told
    // once the window manager has mapped it (see FollowPlace).
    s.mapPending = !MapX11Window(s.window, kMapWaitMs);
    if (!s.mapPending)
        SDL_ShowWindow(s.window);
    else
        std::fprintf(stderr, "display: the window manager has not shown \"%s\" yet\n", s.title.c_str());
    if (!s.takesFocus && before != s.xid && Ours(before) && X11InputFocus(s.window) == s.xid)
        GiveX11InputFocus(s.window, before);
    KeepTopmostAbove();
    Draw(s);
}

bool SdlScreen::Ours(unsigned long xid) {
    if (!xid)
        return false;
    for (auto& [h, s] : surfaces_)
        if (s.window && s.xid == xid)
            return true;
    return false;
}

// A window with the keyboard that goes hands it to the window it belongs to, which nobody else would do
// without a window manager.
void SdlScreen::KeyboardToOwner(Surface& s) {
    if (!s.window || X11InputFocus(s.window) != s.xid)
        return;
    Surface* owner = s.owner ? Find(s.owner) : nullptr;
    if (owner && owner->window && owner->shown)
        GiveX11InputFocus(owner->window);
}

void SdlScreen::Close(Surface& s) {
    if (s.texture)
        SDL_DestroyTexture(s.texture);
    if (s.renderer)
        SDL_DestroyRenderer(s.renderer);
    if (s.window) {
        byId_.erase(SDL_GetWindowID(s.window));
        SDL_DestroyWindow(s.window);
    }
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    s.xid = 0;
    s.mapPending = false;
}

// Someone else destroyed a window's X window: the SDL window goes (its frame stays) and the program is
// asked to close the window, as a click on its close box would.
void SdlScreen::LoseWindow(unsigned long xid) {
    for (auto& [h, s] : surfaces_) {
        if (!xid || s.xid != xid || !s.window)
            continue;
        ForgetLostWindow(s.window);
        Close(s);
        s.lost = true;
        s.shown = false;
        closedByServer_.push_back(h);
    }
}

void SdlScreen::CreateSurface(HWND top, const RECT& rect) {
    Kind kind = KindOf(top); // asked before taking the lock: the window manager has its own
    OnScreenThread([this, top, rect, kind] {
        Surface& s = surfaces_[top];
        Close(s);
        Surface made;
        // Pixels presented before the SDL window existed (from another thread) are kept.
        made.frame = std::move(s.frame);
        made.frameWidth = s.frameWidth;
        made.frameHeight = s.frameHeight;
        made.rect = rect;
        made.kind = kind.flags;
        made.owner = kind.owner;
        made.type = kind.type;
        made.takesFocus = kind.takesFocus;
        s = std::move(made);
        Open(top, s, false);
    });
}

// SDL is called from the interface thread only; what other threads ask of the screen waits for its next
// pump, in order.
void SdlScreen::OnScreenThread(Action action) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (std::this_thread::get_id() == thread_)
        action();
    else
        deferred_.push_back(std::move(action));
}

void SdlScreen::DestroySurface(HWND top) {
    OnScreenThread([this, top] {
        if (Surface* s = Find(top)) {
            KeyboardToOwner(*s);
            Close(*s);
            surfaces_.erase(top);
        }
    });
}

void SdlScreen::ShowSurface(HWND top, bool show) {
    // Shown while its owner is disabled, it is the owner's modal window.
    HWND owner = show ? GetWindow(top, GW_OWNER) : nullptr;
    bool modal = owner && !IsWindowEnabled(owner);
    OnScreenThread([this, top, show, modal] {
        Surface* s = Find(top);
        if (s && !s->window && s->lost && show) {
            s->lost = false;
            s->shown = true;
            Open(top, *s, !s->shape.empty());
            return;
        }
        if (!s || !s->window || s->shown == show)
            return;
        s->shown = show;
        if (show) {
            Show(*s, modal);
        } else if (s->mapPending) {
            s->mapPending = false;
            WithdrawX11Window(s->window);
        } else {
            KeyboardToOwner(*s);
            SDL_HideWindow(s->window);
        }
    });
}

void SdlScreen::MoveSurface(HWND top, const RECT& rect) {
    OnScreenThread([this, top, rect] {
        Surface* s = Find(top);
        if (!s)
            return;
        bool resized = Width(rect) != Width(s->rect) || Height(rect) != Height(s->rect);
        if (!s->window) {
            s->rect = rect;
            return;
        }
        if (rect.left != s->rect.left || rect.top != s->rect.top)
            SDL_SetWindowPosition(s->window, rect.left, rect.top);
        s->rect = rect;
        if (resized) {
            s->sizeRestores = 0;
            SDL_SetWindowSize(s->window, Width(rect), Height(rect));
            if (s->shaped)
                ApplyShape(*s);
        }
    });
}

void SdlScreen::MinimizeSurface(HWND top, bool minimized) {
    OnScreenThread([this, top, minimized] {
        Surface* s = Find(top);
        if (!s || s->minimized == minimized)
            return;
        s->minimized = minimized;
        if (!s->window)
            return;
        if (minimized)
            SDL_MinimizeWindow(s->window);
        else
            SDL_RestoreWindow(s->window);
    });
}

void SdlScreen::SetTitle(HWND top, const std::string& utf8) {
    OnScreenThread([this, top, utf8] {
        if (Surface* s = Find(top)) {
            s->title = utf8;
            if (s->window) {
                SDL_SetWindowTitle(s->window, utf8.c_str());
                SetX11WindowName(s->window, utf8);
            }
        }
    });
}

void SdlScreen::SetIcon(HWND top, HICON icon) {
    // The picture is read here, on the caller's thread: the screen keeps a copy.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ICONINFO info{};
    if (icon && GetIconInfo(icon, &info)) {
        GdiSurface pic;
        if (info.hbmColor && GetSurface(info.hbmColor, &pic) && pic.width > 0 && pic.height > 0) {
            width = pic.width;
            height = pic.height;
            pixels.resize(static_cast<size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                std::memcpy(&pixels[static_cast<size_t>(y) * width], pic.pixels + static_cast<size_t>(y) * pic.pitch,
                            static_cast<size_t>(width) * 4);
        }
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    }
    OnScreenThread([this, top, pixels = std::move(pixels), width, height]() mutable {
        if (Surface* s = Find(top)) {
            s->icon = std::move(pixels);
            s->iconWidth = width;
            s->iconHeight = height;
            if (s->window)
                ApplyIcon(*s);
        }
    });
}

void SdlScreen::ApplyIcon(Surface& s) {
    if (!s.window || s.icon.empty())
        return;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(s.icon.data(), s.iconWidth, s.iconHeight, 32,
                                                              s.iconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!picture)
        return;
    SDL_SetWindowIcon(s.window, picture);
    SDL_FreeSurface(picture);
}

void SdlScreen::SetTopmost(HWND top, bool topmost) {
    OnScreenThread([this, top, topmost] {
        Surface* s = Find(top);
        if (!s)
            return;
        if (topmost)
            s->kind |= SDL_WINDOW_ALWAYS_ON_TOP;
        else
            s->kind &= ~Uint32(SDL_WINDOW_ALWAYS_ON_TOP);
        if (!s->window)
            return;
        // SDL asks the window manager; without one the state is the window's own and the stacking ours.
        SDL_SetWindowAlwaysOnTop(s->window, topmost ? SDL_TRUE : SDL_FALSE);
        if (!X11WindowManagerRunning(s->window)) {
            SetX11Above(s->window, topmost);
            KeepTopmostAbove();
        }
    });
}

// Without a window manager nobody keeps "always on top" windows above the others: after a window is
// raised or shown, they are raised again, owners before the windows they own and menus and tips last.
void SdlScreen::KeepTopmostAbove() {
    std::vector<std::pair<int, Surface*>> topmost;
    for (auto& [h, s] : surfaces_) {
        if (!s.window || !s.shown || !(s.kind & SDL_WINDOW_ALWAYS_ON_TOP))
            continue;
        int depth = 0;
        for (Surface* o = s.owner ? Find(s.owner) : nullptr; o && depth < 64; o = o->owner ? Find(o->owner) : nullptr)
            ++depth;
        const bool popup = s.type != X11WindowType::Normal && s.type != X11WindowType::Dialog;
        topmost.emplace_back(popup ? 1000 : depth, &s);
    }
    if (topmost.empty() || X11WindowManagerRunning(topmost.front().second->window))
        return;
    std::stable_sort(topmost.begin(), topmost.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, s] : topmost)
        RaiseX11Window(s->window);
}

void SdlScreen::SetShape(HWND top, const std::vector<RECT>& rects) {
    OnScreenThread([this, top, rects] {
        Surface* s = Find(top);
        if (!s)
            return;
        s->shape = rects;
        if (s->shaped) {
            ApplyShape(*s);
        } else if (!rects.empty()) {
            // Only a window made for it takes a shape: the SDL window is made again.
            Close(*s);
            Open(top, *s, true);
        }
    });
}

// The shape as a mask the size of the window: opaque inside the rectangles.
void SdlScreen::ApplyShape(Surface& s) {
    int w = Width(s.rect), h = Height(s.rect);
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask)
        return;
    if (s.shape.empty()) {
        SDL_FillRect(mask, nullptr, 0xFFFFFFFFu);
    } else {
        SDL_FillRect(mask, nullptr, 0);
        for (const RECT& r : s.shape) {
            SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            if (area.w > 0 && area.h > 0)
                SDL_FillRect(mask, &area, 0xFFFFFFFFu);
        }
    }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(s.window, mask, &mode);
    SDL_FreeSurface(mask);
    // A shaped window is placed when it first gets its shape; keep it where the window manager has it.
    SDL_SetWindowPosition(s.window, s.rect.left, s.rect.top);
}

void SdlScreen::Present(HWND top, const RECT& dirty, const uint32_t* pixels, int width, int height, int stride) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return;
    Surface* s = &surfaces_[top]; // a window another thread made may not have its SDL window yet
    SDL_Rect area{0, 0, width, height};
    if (width != s->frameWidth || height != s->frameHeight) {
        s->frame.assign(static_cast<size_t>(width) * height, 0);
        s->frameWidth = width;
        s->frameHeight = height;
        s->resized = true;
        s->changed = SDL_Rect{}; // of the old size
    } else {
        int left = std::max<int>(0, dirty.left), top = std::max<int>(0, dirty.top);
        int right = std::min<int>(width, dirty.right), bottom = std::min<int>(height, dirty.bottom);
        if (right <= left || bottom <= top)
            return;
        area = SDL_Rect{left, top, right - left, bottom - top};
    }
    const auto* src = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = area.y; y < area.y + area.h; ++y)
        std::memcpy(&s->frame[static_cast<size_t>(y) * width + area.x],
                    src + static_cast<size_t>(y) * stride + static_cast<size_t>(area.x) * 4,
                    static_cast<size_t>(area.w) * 4);
    SDL_UnionRect(&s->changed, &area, &s->changed);
    // Another thread (a video renderer drawing through GetDC) leaves the screen to the interface thread;
    // so does a paint with more paints after it.
    if (std::this_thread::get_id() == thread_ && !held_)
        FlushDue(*s);
}

// A window drawn less than a frame ago waits for the message loop's next look (at most a frame): the
// controls that repaint one after another reach the screen together, not one whole window each.
void SdlScreen::FlushDue(Surface& s) {
    constexpr Uint64 kFrameMs = 16;
    if (!s.shown || SDL_GetTicks64() - s.drawnAt >= kFrameMs)
        Flush(s);
}

void SdlScreen::HoldDrawing(bool hold) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (hold == held_)
        return;
    held_ = hold;
    if (!hold)
        for (auto& [h, s] : surfaces_)
            Flush(s);
}

// Puts what changed in the frame on the screen. A hidden window's changes wait in the frame for its
// showing: the controls of a window being made repaint the same parts many times.
void SdlScreen::Flush(Surface& s) {
    if (SDL_RectEmpty(&s.changed) && !s.resized)
        return;
    if (s.shown)
        Draw(s);
}

// Brings the texture up to date with the frame: made again after a change of size, else the changed part.
void SdlScreen::Update(Surface& s) {
    if (!s.renderer || s.frame.empty())
        return;
    if (s.resized && s.texture) {
        SDL_DestroyTexture(s.texture);
        s.texture = nullptr;
    }
    s.resized = false;
    if (!s.texture) {
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.frameWidth,
                                      s.frameHeight);
        if (!s.texture)
            return;
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE); // the window system's alpha means nothing here
        s.changed = SDL_Rect{0, 0, s.frameWidth, s.frameHeight};
    }
    if (SDL_RectEmpty(&s.changed))
        return;
    const uint32_t* first = &s.frame[static_cast<size_t>(s.changed.y) * s.frameWidth + s.changed.x];
    SDL_UpdateTexture(s.texture, &s.changed, first, s.frameWidth * 4);
    s.changed = SDL_Rect{};
}

void SdlScreen::Draw(Surface& s) {
    if (!s.renderer)
        return;
    Update(s);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    // The picture fills the window, also while the window is of another size than the program gave it.
    if (s.texture)
        SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
    // Black where nothing was painted yet holds back no picture: the first paint shows at once, not a frame
    // later, after whatever work the program goes on to.
    s.drawnAt = s.texture ? SDL_GetTicks64() : 0;
}

// After the renderer lost its textures (or itself), everything is made again from the frames.
void SdlScreen::ResetTextures(bool lostRenderers) {
    for (auto& [h, s] : surfaces_) {
        if (s.texture)
            SDL_DestroyTexture(s.texture);
        s.texture = nullptr;
        if (lostRenderers && s.window) {
            if (s.renderer)
                SDL_DestroyRenderer(s.renderer);
            s.renderer = MakeRenderer(s.window);
        }
        if (s.shown)
            Draw(s);
    }
}

void SdlScreen::RaiseSurface(HWND top) {
    OnScreenThread([this, top] {
        Surface* s = Find(top);
        if (!s || !s->window || !s->shown)
            return;
        SDL_RaiseWindow(s->window);
        // The keyboard goes with the active window. Without a window manager nobody else moves it: a
        // closed dialog would leave the keys with no window at all, and its owner would never get them.
        GiveX11InputFocus(s->window);
        KeepTopmostAbove();
    });
}

void SdlScreen::StackSurface(HWND top) {
    OnScreenThread([this, top] {
        Surface* s = Find(top);
        if (s && s->window && s->shown) {
            RaiseX11Window(s->window);
            KeepTopmostAbove();
        }
    });
}

void SdlScreen::SetCursorShape(HCURSOR cursor) {
    OnScreenThread([this, cursor] {
        if (!cursor) { // no cursor: none is shown, as documented for SetCursor(NULL)
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        auto it = cursors_.find(cursor);
        if (it == cursors_.end()) {
            SDL_Cursor* made = nullptr;
            for (const StandardCursor& c : kStandardCursors)
                if (LoadCursor(nullptr, c.id) == cursor)
                    made = SDL_CreateSystemCursor(c.shape);
            if (!made)
                made = PictureCursor(cursor);
            it = cursors_.emplace(cursor, made).first;
        }
        SDL_SetCursor(it->second ? it->second : SDL_GetDefaultCursor());
        SDL_ShowCursor(SDL_ENABLE);
    });
}

void SdlScreen::CaptureMouse(bool capture) {
    OnScreenThread([capture] { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); });
}

} // namespace tlx::display

// Update areas, WM_PAINT generation, BeginPaint/EndPaint, window DCs clipped to what is visible, backing
// bitmaps of top-level windows, window regions and presentation to the display driver.
#include "platform/gdi/Surface.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "platform/user/UserInternal.h"

#include <algorithm>
#include <cstring>

namespace tlx::user {

namespace {

// Collects what must be repainted in each window's update rectangle and its erase, frame and
// internal-paint flags, until NextPaintWindow or UpdateNow finds the window and BeginPaint takes
// that state over and clears it. A top-level window and its descendants draw into one bitmap,
// which the top-level window owns; MakeDC shifts and clips each DC so that a window reaches only
// its visible part of it. EndPaint and ReleaseDC then pass the window's rectangle on to the
// display driver. Message handlers may destroy windows, so a Window pointer has to be looked up
// again after SendMessage before it is used.
HBITMAP Backing(const Window* top) {
    return static_cast<HBITMAP>(top->backing);
}
LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

// Where a window's area (client or whole window) lies inside its top-level window's bitmap.
POINT OffsetInTop(const Window* w, bool client) {
    const Window* top = TopLevelOf(const_cast<Window*>(w));
    POINT t = WindowOrigin(top);
    POINT o = client ? ClientOrigin(w) : WindowOrigin(w);
    // Both origins are screen positions, so their difference no longer depends on where the
    // top-level window stands: with the top at (100,50) and a client area starting at (108,80),
    // the result is (8,30).
    return POINT{o.x - t.x, o.y - t.y};
}

// Takes only the size from the stored rectangle. The position comes from OffsetInTop, because a
// child's stored rectangle is relative to its parent's client area and not to the bitmap.
RECT AreaInTop(const Window* w, bool client) {
    POINT o = OffsetInTop(w, client);
    const RECT& r = client ? w->client : w->rect;
    return RECT{o.x, o.y, o.x + Width(r), o.y + Height(r)};
}

// Changes dst in place by way of a temporary region, which is deleted here; dst stays the
// caller's.
void Combine(HRGN dst, const RECT& r, int mode) {
    HRGN t = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(dst, dst, t, mode);
    DeleteObject(t);
}

void AndWindowRegion(HRGN dst, const Window* x) {
    if (!x->windowRgn)
        return;
    // Works on a copy because the window's own region must stay in window coordinates; shifting
    // the original would move it further with each DC made. CombineRgn needs an existing region as
    // its target, hence the empty one.
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(t, x->windowRgn, nullptr, RGN_COPY);
    POINT o = OffsetInTop(x, false);
    OffsetRgn(t, o.x, o.y);
    CombineRgn(dst, dst, t, RGN_AND);
    DeleteObject(t);
}

// The part of a window's area that can be seen, in top-level bitmap coordinates: inside every ancestor's
// client area and window region, minus siblings above it (WS_CLIPSIBLINGS) and its own children
// (WS_CLIPCHILDREN).
HRGN VisibleRegion(const Window* w, bool client) {
    // The caller owns the returned region and must delete it, also when it is empty.
    RECT area = AreaInTop(w, client);
    HRGN rgn = CreateRectRgn(area.left, area.top, area.right, area.bottom);
    // A window that is hidden, or has a hidden ancestor, gets an empty region instead of a
    // failure, so callers still receive a DC, one with nothing to draw on.
    if (!IsVisibleChain(w)) {
        SetRectRgn(rgn, 0, 0, 0, 0);
        return rgn;
    }
    // Climbs from the window to its top-level window, since each level can cut away more: an
    // ancestor's edge, its region, or a sibling lying over that ancestor.
    for (const Window* x = w; x && x != Desktop(); x = x->parent) {
        Combine(rgn, AreaInTop(x, x != w), RGN_AND);
        if (x != w)
            Combine(rgn, AreaInTop(x, false), RGN_AND);
        AndWindowRegion(rgn, x);
        // Stops before siblings are considered: other top-level windows have bitmaps of their own
        // and cannot cover anything in this one.
        if (IsTopLevel(x))
            break;
        if (x->style & WS_CLIPSIBLINGS)
            for (const Window* s : x->parent->children) {
                // The child list runs from the topmost window down, so only siblings before x lie
                // above it. If x covers (10,10)-(110,60) and one of them covers (60,10)-(160,60),
                // then (10,10)-(60,60) remains.
                if (s == x)
                    break;
                if (s->style & WS_VISIBLE)
                    Combine(rgn, AreaInTop(s, false), RGN_DIFF);
            }
    }
    if (client && (w->style & WS_CLIPCHILDREN))
        for (const Window* c : w->children)
            if (c->style & WS_VISIBLE)
                Combine(rgn, AreaInTop(c, false), RGN_DIFF);
    return rgn;
}

// Builds a DC whose origin is the window's client or outer corner inside the top-level bitmap. The
// limit, when given, is in the coordinates of that same area and narrows the visible region
// further. The caller has to delete the DC.
HDC MakeDC(Window* w, bool client, const RECT* limit) {
    Window* top = TopLevelOf(w);
    // The bitmap is made on first use, and with it the driver's surface, so a top-level window
    // needs no preparation before something asks to draw in it.
    if (!top || !Backing(top))
        ResizeBacking(top);
    HRGN vis = VisibleRegion(w, client);
    if (limit) {
        // The visible region is in bitmap coordinates, so the limit must be shifted there before
        // the two are intersected.
        POINT o = OffsetInTop(w, client);
        Combine(vis, RectOffset(*limit, o.x, o.y), RGN_AND);
    }
    HDC hdc = CreateSurfaceDC(Backing(top), OffsetInTop(w, client), vis);
    DeleteObject(vis);
    return hdc;
}

void Present(Window* w, bool client) {
    DisplayDriver* d = Driver();
    Window* top = TopLevelOf(w);
    GdiSurface s;
    // A minimised window's small stand-in is not shown: the screen keeps the window as it was.
    if (!d || !top || (top->style & WS_MINIMIZE) || !Backing(top) || !GetSurface(Backing(top), &s))
        return;
    // The driver gets the entire bitmap plus the rectangle to show. The pitch counts pixels of
    // four bytes each, and is converted to bytes here.
    d->Present(top->hwnd, AreaInTop(w, client), s.pixels, s.width, s.height, s.pitch * 4);
}

// Expects client coordinates and clips to the client area; a request wholly outside leaves the
// window's state alone.
void AddUpdate(Window* w, RECT rc, bool erase) {
    RECT client{0, 0, Width(w->client), Height(w->client)};
    rc = RectIntersect(rc, client);
    if (RectEmpty(rc))
        return;
    // The update area is the bounding box of all requests: (0,0)-(10,10) joined with
    // (90,90)-(100,100) makes (0,0)-(100,100), so more may be repainted than was asked for.
    w->update = RectUnion(w->update, rc);
    // A request without erase does not cancel an earlier one that asked for it; the flag stays
    // until the area is validated or painted.
    if (erase)
        w->erase = true;
    PaintStateChanged(w);
}

void SubtractUpdate(Window* w, const RECT* rc) {
    if (!rc) {
        w->update = RECT{};
        w->erase = false;
        return;
    }
    RECT out;
    // SubtractRect takes something off only when the rest is again a rectangle. From
    // (0,0)-(100,100), removing (0,0)-(100,40) leaves (0,40)-(100,100), while removing
    // (0,0)-(50,50) leaves everything, so a part still dirty is not lost.
    SubtractRect(&out, &w->update, rc);
    w->update = RectEmpty(out) ? RECT{} : out;
    if (RectEmpty(w->update))
        w->erase = false;
}

// Only records state here and in the children; no message is sent, which lets RedrawWindow call it
// with the lock held. A null area means the whole client area.
void Redraw(Window* w, const RECT* area, UINT flags) {
    RECT full{0, 0, Width(w->client), Height(w->client)};
    RECT rc = area ? RectIntersect(*area, full) : full;
    if (flags & RDW_INVALIDATE) {
        AddUpdate(w, rc, flags & RDW_ERASE);
        if ((flags & RDW_FRAME) && !area)
            w->ncPaint = true;
    }
    if (flags & RDW_VALIDATE) {
        // Passes null for a full validation so that the update area is cleared outright, whatever
        // the client size is now.
        SubtractUpdate(w, area ? &rc : nullptr);
        if (flags & RDW_NOFRAME)
            w->ncPaint = false;
    }
    if (flags & RDW_INTERNALPAINT) {
        w->internalPaint = true;
        PaintStateChanged(w);
    }
    if (flags & RDW_NOINTERNALPAINT)
        w->internalPaint = false;
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither, children are left out if the parent
    // has WS_CLIPCHILDREN, because its client drawing is then clipped around them and cannot
    // damage them.
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (!children)
        return;
    // The update area is one rectangle: what it grew by joining earlier requests is painted over too, so the
    // children under all of it paint again, not only those under the new request.
    if ((flags & RDW_INVALIDATE) && area && !RectEmpty(w->update))
        rc = w->update;
    // rc is in w's client coordinates, which are the children's parent coordinates.
    for (Window* c : std::vector<Window*>(w->children)) {
        RECT inChild = RectIntersect(rc, c->rect);
        if (RectEmpty(inChild) && !area)
            continue;
        if (RectEmpty(inChild))
            continue;
        // A child that is covered completely is treated as a request without an area, which lets
        // its frame be repainted as well and carries on in full to its own children.
        bool whole = !area || (inChild.left <= c->rect.left && inChild.top <= c->rect.top &&
                               inChild.right >= c->rect.right && inChild.bottom >= c->rect.bottom);
        // From parent coordinates to the child's client coordinates. For a child at (30,30) whose
        // client area starts at (32,32), the part (30,30)-(50,50) becomes (-2,-2)-(18,18); the
        // recursive call clips off the negative strip, which is frame.
        RECT local = RectOffset(inChild, -c->client.left, -c->client.top);
        UINT childFlags = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
        if (whole) {
            Redraw(c, nullptr, childFlags);
        } else {
            // A partly covered child still gets its frame repainted if that was asked for. The
            // flag is set here because the call below drops RDW_FRAME, and it is joined with the
            // old value to keep a pending frame paint.
            if (flags & RDW_INVALIDATE)
                c->ncPaint = c->ncPaint || (flags & RDW_FRAME);
            Redraw(c, &local, childFlags & ~RDW_FRAME);
        }
    }
}

bool NeedsPaint(const Window* w) {
    return !RectEmpty(w->update) || w->internalPaint || w->ncPaint;
}

// Searches depth first and tests a window before its children, so a parent paints before the
// children lying on it. A hidden window is skipped with its whole subtree. Windows of other
// threads are not reported, but their children are still searched.
bool FindPaint(Window* w, DWORD threadId, HWND filter, HWND* out) {
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        if (c->threadId == threadId && NeedsPaint(c) && (!filter || c->hwnd == filter || IsChild(filter, c->hwnd))) {
            *out = c->hwnd;
            return true;
        }
        if (FindPaint(c, threadId, filter, out))
            return true;
    }
    return false;
}

void UpdateNow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !IsVisibleChain(w))
        return;
    // Sends WM_PAINT once and does not check whether the handler cleared the update area, so a
    // handler that never calls BeginPaint cannot cause an endless loop here.
    if (NeedsPaint(w))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    // The paint handler may have destroyed the window. The children are walked as handles for the
    // same reason: each one is looked up afresh in its own call.
    if (!(w = Find(hwnd)))
        return;
    for (HWND c : ChildHandles(w))
        UpdateNow(c);
}

HBITMAP ScreenBitmap() {
    // A single one-pixel bitmap, created on first use and shared by the DCs for the screen as a
    // whole. They can be measured with, but what is drawn on them is not presented.
    static HBITMAP b = CreateSurfaceBitmap(1, 1);
    return b;
}

} // namespace

void InvalidateFrame(Window* w) {
    w->ncPaint = true;
    PaintStateChanged(w);
}

void PaintStateChanged(Window* w) {
    // The window's own thread needs no waking, since it sees the new state when it next looks for
    // work; another thread may be asleep waiting for its queue.
    if (w->threadId == CurrentThreadId())
        return;
    auto q = w->queue;
    // RedrawWindow gets here with Lock() held, so the order is Lock() first and then the queue's
    // mutex. Code holding the queue's mutex must not wait for Lock(), or the two threads can block
    // each other.
    std::lock_guard<std::mutex> g(q->m);
    q->Wake();
}

bool NextPaintWindow(DWORD threadId, HWND filter, HWND* out) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    // The filter value -1 asks for thread messages only, and a paint always belongs to a window.
    if (filter == reinterpret_cast<HWND>(-1))
        return false;
    return FindPaint(Desktop(), threadId, filter, out);
}

void ResizeBacking(Window* w) {
    if (!w)
        return;
    // A window that is not top-level draws into its top-level window's bitmap, so one it still has
    // of its own is given up.
    if (!IsTopLevel(w)) {
        DestroyBacking(w);
        return;
    }
    // What a window can show at once is bounded by the screen, whatever size it asks for.
    int cx = std::clamp<LONG>(Width(w->rect), 1, std::max(1, GetSystemMetrics(SM_CXSCREEN)));
    int cy = std::clamp<LONG>(Height(w->rect), 1, std::max(1, GetSystemMetrics(SM_CYSCREEN)));
    // The old bitmap is kept when the clamped size is unchanged: on a 1920x1080 screen, growing
    // from 2000x200 to 3000x200 stays at 1920x200.
    GdiSurface old;
    bool had = w->backing && GetSurface(Backing(w), &old);
    if (had && old.width == cx && old.height == cy)
        return;
    HBITMAP b = CreateSurfaceBitmap(cx, cy);
    GdiSurface now;
    // Carries over the overlapping top left part, row by row because the two pitches can differ.
    // The old bitmap can be deleted only afterwards, as its pixels are read here.
    if (had && GetSurface(b, &now))
        for (int y = 0; y < std::min(cy, old.height); ++y)
            memcpy(now.pixels + y * now.pitch, old.pixels + y * old.pitch,
                   static_cast<size_t>(std::min(cx, old.width)) * 4);
    if (w->backing)
        DeleteObject(Backing(w));
    w->backing = b;
    // The driver's surface is set up together with the first bitmap; a later resize replaces the
    // bitmap alone. The driver receives the full window rectangle, not the clamped size.
    if (!had && Driver()) {
        POINT o = WindowOrigin(w);
        Driver()->CreateSurface(w->hwnd, RECT{o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)});
        Driver()->SetTitle(w->hwnd, w->text);
        Driver()->SetIcon(w->hwnd, IconOnScreen(w));
    }
}

void DestroyBacking(Window* w) {
    if (!w->backing)
        return;
    DeleteObject(Backing(w));
    w->backing = nullptr;
    if (Driver())
        Driver()->DestroySurface(w->hwnd);
}

bool PointInWindowRegion(const Window* w, POINT screen) {
    if (!w->windowRgn)
        return true;
    // The region is stored relative to the window's upper left corner, so the screen point is
    // moved there first.
    POINT o = WindowOrigin(w);
    return PtInRegion(w->windowRgn, screen.x - o.x, screen.y - o.y) != FALSE;
}

HDC WindowAreaDC(Window* w, bool client) {
    return MakeDC(w, client, nullptr);
}

} // namespace tlx::user

using namespace tlx::user;

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    // Without a window the request goes to all top-level windows in full; a rectangle or region
    // passed along is not used.
    if (!hwnd) {
        for (HWND h : ChildHandles(Desktop()))
            RedrawWindow(h, nullptr, nullptr, flags);
        return TRUE;
    }
    RECT box;
    const RECT* area = rect;
    // A rectangle takes precedence over a region, and a region is reduced to its bounding box. The
    // box is declared outside the locked block because area points to it.
    if (!area && rgn) {
        GetRgnBox(rgn, &box);
        area = &box;
    }
    {
        std::lock_guard<std::recursive_mutex> g(Lock()); // other threads invalidate while the owner destroys
        Window* w = Find(hwnd);
        if (!w) {
            SetError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        Redraw(w, area, flags);
    }
    // Runs after the lock is released, because UpdateNow calls window procedures, which can take
    // long or wait for another thread that needs the lock.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateNow(hwnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    // RDW_NOCHILDREN keeps the children's update areas: that the parent is up to date says nothing
    // about them.
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update;
    // Erases early but leaves the update area pending, so WM_PAINT still follows. The erase flag
    // is cleared only if the handler reports that it erased; otherwise BeginPaint asks again.
    if (erase && w->erase && !RectEmpty(w->update)) {
        HDC hdc = MakeDC(w, true, &w->update);
        if (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) && (w = Find(hwnd)))
            w->erase = false;
        DeleteDC(hdc);
        if (!(w = Find(hwnd)))
            return FALSE;
    }
    return !RectEmpty(w->update);
}

BOOL UpdateWindow(HWND hwnd) {
    if (!Find(hwnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    UpdateNow(hwnd);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = Find(hwnd);
    if (!w || !ps) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->ncPaint) {
        // Cleared before the message is sent, so that a frame invalidated again by the handler
        // stays marked. The wParam 1 stands for the entire frame.
        w->ncPaint = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = Find(hwnd)))
            return nullptr;
    }
    RECT rc;
    bool erase;
    {
        std::lock_guard<std::recursive_mutex> g(Lock()); // other threads may invalidate meanwhile
        // Takes and clears the state in one step under the lock, before anything is drawn. What is
        // invalidated from here on, even by the erase handler, counts for the next WM_PAINT and is
        // not lost.
        rc = w->update;
        erase = w->erase;
        w->update = RECT{};
        w->erase = false;
        w->internalPaint = false;
    }
    memset(ps, 0, sizeof *ps);
    ps->rcPaint = rc;
    // The DC is clipped to the area just taken. For a paint caused only by the internal-paint or
    // frame flag that area is empty, so client drawing has no effect.
    ps->hdc = MakeDC(w, true, &rc);
    // fErase tells the program that the background still has to be erased: it is true when erasing
    // was due and the handler returned 0.
    ps->fErase = erase ? !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) : FALSE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    // Presents the whole window rectangle, frame included, and not just rcPaint. The window may
    // have been destroyed while painting, hence the lookup.
    if (Window* w = Find(hwnd))
        Present(w, false);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd)
        return CreateSurfaceDC(ScreenBitmap(), POINT{0, 0}, nullptr);
    Window* w = Find(hwnd);
    if (!w || w == Desktop()) {
        if (w)
            return CreateSurfaceDC(ScreenBitmap(), POINT{0, 0}, nullptr);
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeDC(w, true, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w == Desktop())
        return GetDC(nullptr);
    return MakeDC(w, false, nullptr);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hdc)
        return 0;
    // A DC only measured with changed nothing to put on the screen.
    const bool drawn = SurfaceDCDrawn(hdc);
    DeleteDC(hdc);
    if (Window* w = Find(hwnd); drawn && w && w != Desktop())
        Present(w, false);
    return 1;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Setting the same handle again must not delete it, as it remains in use.
    if (w->windowRgn && w->windowRgn != rgn)
        DeleteObject(w->windowRgn);
    w->windowRgn = rgn; // the system owns the region from now on
    if (Driver() && IsTopLevel(w)) {
        std::vector<RECT> rects;
        if (rgn) {
            // The first call returns the size needed and the second fills the buffer, from which
            // the region's rectangles are copied. Without a region the driver receives an empty
            // list.
            DWORD size = GetRegionData(rgn, 0, nullptr);
            std::vector<char> buf(size);
            if (size && GetRegionData(rgn, size, reinterpret_cast<RGNDATA*>(buf.data()))) {
                auto* data = reinterpret_cast<RGNDATA*>(buf.data());
                const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
                rects.assign(r, r + data->rdh.nCount);
            }
        }
        Driver()->SetShape(hwnd, rects);
    }
    if (redraw && (w->style & WS_VISIBLE)) {
        // A smaller region can uncover parts of the parent, so the parent repaints under the
        // child's rectangle, which is already in the parent's client coordinates.
        if (!IsTopLevel(w))
            RedrawWindow(w->parent->hwnd, &w->rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    Window* w = Find(hwnd);
    if (!w || !w->windowRgn || !rgn)
        return ERROR;
    // The caller's region receives a copy; the window keeps its own.
    return CombineRgn(rgn, w->windowRgn, nullptr, RGN_COPY);
}

// Rendering for tests and for looking at the program ---------------------------------------------------------------

BOOL tlx::user::RenderWindowToPng(HWND hwnd, const char* linuxPath) {
    Window* w = Find(hwnd);
    if (!w || w == Desktop() || !linuxPath)
        return FALSE;
    Window* top = TopLevelOf(w);
    // Starts at the top-level window because the bitmap is shared and ancestors paint into it too.
    // Paint handlers may destroy or reparent windows, so both pointers are fetched again
    // afterwards.
    UpdateNow(top->hwnd);
    if (!(w = Find(hwnd)) || !(top = TopLevelOf(w)))
        return FALSE;
    if (!top->backing)
        ResizeBacking(top);
    GdiSurface s;
    if (!GetSurface(Backing(top), &s))
        return FALSE;
    // The bitmap is limited to the screen size and can be smaller than the window, so the area is
    // cut to the pixels that exist.
    RECT area = RectIntersect(AreaInTop(w, false), RECT{0, 0, s.width, s.height});
    if (RectEmpty(area))
        return FALSE;
    // A view into the bitmap without copying: it starts at the area's first pixel and keeps the
    // full pitch. With a pitch of 400, top 30 and left 8, that is pixel 12008.
    GdiSurface view{s.pixels + area.top * s.pitch + area.left, Width(area), Height(area), s.pitch};
    return WriteSurfacePng(view, linuxPath) ? TRUE : FALSE;
}

BOOL tlx::user::GetWindowPixels(HWND hwnd, std::vector<DWORD>* pixels, int* width, int* height) {
    Window* w = Find(hwnd);
    if (!w || w == Desktop() || !pixels)
        return FALSE;
    Window* top = TopLevelOf(w);
    UpdateNow(top->hwnd);
    if (!(w = Find(hwnd)) || !(top = TopLevelOf(w)) || !top->backing)
        return FALSE;
    GdiSurface s;
    if (!GetSurface(Backing(top), &s))
        return FALSE;
    RECT area = RectIntersect(AreaInTop(w, false), RECT{0, 0, s.width, s.height});
    *width = Width(area);
    *height = Height(area);
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    // Packs the rows tightly: the target advances by the area's width per row, the source by the
    // bitmap's pitch.
    for (int y = 0; y < *height; ++y)
        memcpy(pixels->data() + static_cast<size_t>(y) * *width, s.pixels + (area.top + y) * s.pitch + area.left,
               static_cast<size_t>(*width) * 4);
    return TRUE;
}

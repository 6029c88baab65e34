// Window creation and destruction with their documented message order, the window tree, window longs,
// properties, text and control ids.
#include "platform/user/Menus.h"
#include "platform/user/RemoteWindows.h"
#include "platform/user/SizeMove.h"
#include "platform/user/UserInternal.h"

#include <cstring>
#include <strings.h>

namespace tlx::user {

// Copies the handles so that a caller can send messages while walking the list, although handlers
// may create, move or destroy siblings. The lock covers only the copying, so a caller has to pass
// each handle through Find before using it.
std::vector<HWND> ChildHandles(const Window* w) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::vector<HWND> out;
    out.reserve(w->children.size());
    for (Window* c : w->children)
        out.push_back(c->hwnd);
    return out;
}

namespace {

// Takes the window out of its parent's list but leaves w->parent pointing at the old parent. The
// caller must then set a new parent or delete the window.
void Unlink(Window* w) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!w->parent)
        return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Children go to the bottom of the z-order (creation order is tab order); top-level windows to the top,
// below topmost windows unless they are topmost themselves.
void Link(Window* w, Window* parent) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    w->parent = parent;
    auto& list = parent->children;
    // Nothing but the desktop's list is kept in topmost and ordinary bands; inside any other
    // parent a new child simply goes last.
    if (parent != Desktop()) {
        list.push_back(w);
        return;
    }
    // The window of a topmost owner is topmost too, so that it stays above its owner.
    if (Window* owner = w->owner ? Find(w->owner) : nullptr; owner && (owner->exStyle & WS_EX_TOPMOST))
        w->exStyle |= WS_EX_TOPMOST;
    // With T1, T2, A, B in the list, T1 and T2 being topmost, an ordinary window lands between T2
    // and A, while a topmost one goes in front of T1.
    auto it = list.begin();
    if (!(w->exStyle & WS_EX_TOPMOST))
        while (it != list.end() && ((*it)->exStyle & WS_EX_TOPMOST))
            ++it;
    list.insert(it, w);
}

// Marks the whole subtree, so that DestroyWindow called on any part of it from a handler returns
// at once instead of starting a second teardown. SetParent passes false to take a rescued subtree
// out of it.
void MarkDestroying(Window* w, bool destroying = true) {
    w->destroying = destroying;
    for (Window* c : w->children)
        MarkDestroying(c, destroying);
}

// Climbs from the child and tells each ancestor in turn. The climb ends at the desktop, at a
// window that is not a child, or at one with WS_EX_NOPARENTNOTIFY, so an ancestor's own style
// decides whether its parent hears of the event.
void NotifyParents(HWND child, UINT event) {
    Window* w = Find(child);
    if (!w)
        return;
    WORD id = static_cast<WORD>(w->id); // taken once: a parent's handler may destroy the child
    while (w && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent && w->parent != Desktop()) {
        // Only the handle is carried across the send. The handler may destroy this parent, which
        // would leave the pointer dangling, so the window is looked up again and the climb ends if
        // it is gone.
        HWND parent = w->parent->hwnd;
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(child));
        w = Find(parent);
    }
}

// Sends WM_DESTROY from the top down, so a parent can still use its children in its handler. The
// children are listed only after the parent has answered, which leaves out a child that the
// handler moved elsewhere with SetParent.
void SendDestroy(HWND h) {
    SendMessage(h, WM_DESTROY, 0, 0);
    Window* w = Find(h);
    if (!w)
        return;
    for (HWND c : ChildHandles(w))
        if (Find(c))
            SendDestroy(c);
}

// Second pass of destruction, from the bottom up: a window's children are freed before it gets
// WM_NCDESTROY. That message goes out while the record still exists, so a handler can read window
// longs and properties one last time.
void FreeTree(HWND h) {
    Window* w = Find(h);
    if (!w)
        return;
    for (HWND c : ChildHandles(w))
        FreeTree(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
    // The handler may have changed or removed the window, so the pointer from before the send is
    // not used again.
    w = Find(h);
    if (!w)
        return;
    KillWindowTimers(h);
    UnpublishWindow(w);
    Unlink(w);
    DestroyBacking(w);
    // The id field holds a menu only in windows without WS_CHILD. In a child it is a control
    // number, which must not be handed to DestroyMenu.
    if (!(w->style & WS_CHILD) && IsMenuHandle(reinterpret_cast<HMENU>(w->id)))
        DestroyMenu(reinterpret_cast<HMENU>(w->id)); // a window's menu goes with it
    if (w->windowRgn)
        DeleteObject(w->windowRgn); // the window owned its region
    // The handle leaves the table before the record is deleted, and Unlink has already taken it
    // out of the parent's list, so neither lookup can return freed memory.
    RemoveWindow(h);
    delete w;
}

} // namespace

} // namespace tlx::user

using namespace tlx::user;

// Builds the record, links it into the tree, then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE and WM_MOVE, notifies the parents and finally shows the window. Handlers can destroy the
// window along the way, so the code looks the handle up again before it touches the record and
// returns null if it is gone.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass* cls = FindClass(className, instance);
    if (!cls) {
        SetError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = Desktop();
    HWND owner = nullptr;
    // HWND_MESSAGE is not looked up as a window: such a window becomes a top-level one without an
    // owner.
    if (parentHandle && parentHandle != HWND_MESSAGE) {
        Window* p = Find(parentHandle);
        if (!p) {
            SetError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Without WS_CHILD the handle names an owner, not a parent. It is raised to its top-level
        // window, so passing a button as owner gives the dialog that contains it.
        if (style & WS_CHILD)
            parent = p;
        else
            owner = GetAncestor(parentHandle, GA_ROOT);
    } else if (style & WS_CHILD) {
        SetError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    auto* w = new Window;
    w->cls = cls;
    w->exStyle = exStyle;
    w->style = style & ~WS_VISIBLE; // shown at the end of creation
    if (!(style & (WS_CHILD | WS_POPUP)))
        w->style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption
    w->owner = owner;
    w->proc = cls->proc;
    w->instance = instance;
    w->id = reinterpret_cast<UINT_PTR>(menu);
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->queue = CurrentQueue();
    w->threadId = CurrentThreadId();
    if (parent == Desktop()) {
        // The default marker counts only in x and in width, and each also replaces its partner: x
        // as CW_USEDEFAULT with y = 300 gives 40, 40, not 40, 300.
        if (x == CW_USEDEFAULT) {
            x = 40;
            y = 40;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
    } else {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
    }
    // The right and bottom edges are exclusive. A negative size counts as zero, so the rectangle
    // is never inverted: x = 10 with width -5 gives left 10, right 10.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // Until WM_NCCALCSIZE is answered the client area is the whole window, so handlers of earlier
    // messages see a usable rectangle.
    w->client = w->rect;
    w->normalRect = w->rect;
    // The handle has to exist before the first message, because procedures are called with it and
    // every lookup goes through it.
    HWND hwnd = AddWindow(w);
    Link(w, parent);

    CREATESTRUCT cs{param,      instance,  menu,   parentHandle, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    if ((style & WS_THICKFRAME) || !(style & (WS_CHILD | WS_POPUP)))
        MinMaxInfoOf(hwnd);
    // A zero answer refuses the window. It is freed directly, so the procedure gets WM_NCDESTROY
    // but no WM_DESTROY.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Find(hwnd))
            FreeTree(hwnd);
        return nullptr;
    }
    if (!(w = Find(hwnd)))
        return nullptr;
    w->created = true;
    // A copy goes out in the parent's client coordinates, and the handler shrinks it in place to
    // the client area. The record is updated only after the window is found to be alive.
    RECT rc = w->rect;
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    if (!(w = Find(hwnd)))
        return nullptr;
    w->client = rc;
    // Only -1 refuses creation here, unlike the zero of WM_NCCREATE. The window is complete by
    // now, so it goes through DestroyWindow and its procedure sees WM_DESTROY as well.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!(w = Find(hwnd)))
        return nullptr;
    // Copied because both messages below need it, while the handler of the first may change or
    // free the record.
    RECT c = w->client;
    UINT sizeType = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                    : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                               : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, sizeType, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    if (!Find(hwnd))
        return nullptr;
    NotifyParents(hwnd, WM_CREATE);
    if (!Find(hwnd))
        return nullptr;
    PublishWindow(Find(hwnd));
    // Tests the caller's style, since WS_VISIBLE was removed from the record. A child is shown
    // without activation, so that adding controls does not pull activation to them.
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNOACTIVATE : SW_SHOW);
    // Showing runs handlers too, so a window that closed itself there is reported as null rather
    // than as a dead handle.
    return Find(hwnd) ? hwnd : nullptr;
}

// Works in a fixed order: notify parents, destroy owned windows, mark the subtree, hide, drop
// focus and capture, then WM_DESTROY downwards and WM_NCDESTROY upwards. TRUE is also returned
// when a handler has already destroyed the window or begun to.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w == Desktop()) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->threadId != CurrentThreadId()) {
        SetError(5 /* ERROR_ACCESS_DENIED */);
        return FALSE;
    }
    if (w->destroying)
        return TRUE; // already on its way (a nested call from WM_DESTROY)
    NotifyParents(hwnd, WM_DESTROY);
    // The parents' handlers ran before the window was marked, so one of them may have called
    // DestroyWindow on it and finished or begun the work.
    if (!(w = Find(hwnd)) || w->destroying)
        return TRUE;
    // Owned windows go first.
    if (IsTopLevel(w))
        for (HWND other : ChildHandles(Desktop()))
            if (Window* o = Find(other); o && o->owner == hwnd)
                DestroyWindow(other);
    if (!(w = Find(hwnd)) || w->destroying)
        return TRUE;
    // Set only now, because the calls above can still end in a nested destruction. From here on,
    // such a nested call returns early.
    MarkDestroying(w);
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Focus, capture and activation move away before WM_DESTROY, while the window can still be
    // found.
    if ((w = Find(hwnd)))
        OnWindowDestroyed(w);
    // Two full passes over the tree: the whole subtree hears WM_DESTROY before any part of it is
    // freed.
    SendDestroy(hwnd);
    FreeTree(hwnd);
    return TRUE;
}

// True at any depth, but a window is not its own child. The climb needs WS_CHILD at each step, so
// owned popups do not count as children of their owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent && w->parent != Desktop()) {
        if (w->parent->hwnd == parent)
            return TRUE;
        w = w->parent;
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A child on the desktop has no parent to report. Among the others only popups name their
    // owner, so an overlapped window returns null even when it has one.
    if (w->style & WS_CHILD)
        return w->parent && w->parent != Desktop() ? w->parent->hwnd : nullptr;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w || w == Desktop())
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        // For a top-level window this is the desktop's handle, where GetParent would give an owner
        // or null.
        return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT:
        return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
        // Goes up to the top-level window first and then from owner to owner. It stops at an owner
        // handle that is no longer valid, so a stale owner does not make the call fail.
        Window* r = TopLevelOf(w);
        while (r->owner && Find(r->owner))
            r = Find(r->owner);
        return r->hwnd;
    }
    }
    return nullptr;
}

// Moves a window, with its subtree, under another parent and returns the former one; a null
// newParent means the desktop. The style is left as it is, so a caller that turns a child into a
// top-level window has to change WS_CHILD itself.
HWND SetParent(HWND child, HWND newParent) {
    Window* w = Find(child);
    Window* p = newParent ? Find(newParent) : Desktop();
    if (!w || !p || w == Desktop()) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A window taken out of a tree that is being destroyed (a parent's WM_DESTROY keeping a child) lives
    // on: only what stays in the tree goes with it, and the window can be destroyed on its own later.
    if (w->destroying && !p->destroying)
        MarkDestroying(w, false);
    // Climbs from the new parent to the desktop. Meeting the window itself would mean a loop in
    // the tree, and every later climb through parents would run forever.
    for (Window* a = p; a; a = a->parent)
        if (a == w) {
            SetError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    HWND old = w->parent ? w->parent->hwnd : nullptr;
    bool visible = w->style & WS_VISIBLE;
    // Hidden in the old place and shown in the new one, so both sides repaint. Hiding runs
    // handlers, hence the fresh lookup afterwards.
    if (visible)
        ShowWindow(child, SW_HIDE);
    if (!(w = Find(child)))
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        // Has to come before the parent is replaced, because Unlink finds the list to remove the
        // window from through w->parent.
        Unlink(w);
        w->parent = p;
        p->children.insert(p->children.begin(), w); // top of the new siblings
        if (p == Desktop())
            w->owner = nullptr;
    }
    ResizeBacking(w);
    if (visible)
        ShowWindow(child, SW_SHOWNOACTIVATE);
    return old;
}

// Lists run from topmost to bottommost, so GW_HWNDNEXT is the window just below and GW_CHILD the
// topmost child. Null without an error means there is no such neighbour.
HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (cmd == GW_OWNER)
        return w->owner;
    // The desktop has no siblings; without this test the list below would be read through a null
    // parent.
    if (!w->parent)
        return nullptr;
    auto& list = w->parent->children;
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST:
        return list.front()->hwnd;
    case GW_HWNDLAST:
        return list.back()->hwnd;
    case GW_HWNDNEXT:
        return (it + 1) != list.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? (*(it - 1))->hwnd : nullptr;
    case GW_ENABLEDPOPUP:
        for (Window* o : Desktop()->children)
            if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return o->hwnd;
        return nullptr;
    }
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
    return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD);
}
// The command is passed on unchecked, so other GetWindow commands work here as well.
HWND GetNextWindow(HWND hwnd, UINT cmd) {
    return GetWindow(hwnd, cmd);
}

namespace {
// Walks depth first, each window before its own children. False means that the callback asked to
// stop, and it ends every level of the recursion. A window that vanished counts as finished, so
// its siblings are still visited.
bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM param) {
    Window* w = Find(parent);
    if (!w)
        return true;
    for (HWND c : ChildHandles(w)) {
        if (!Find(c))
            continue;
        if (!proc(c, param))
            return false;
        if (!EnumTree(c, proc, param))
            return false;
    }
    return true;
}

// A null criterion matches everything, so two nulls accept any window. The class may be an atom,
// compared by number, or a name; names and titles compare without regard to ASCII case.
bool TitleMatches(const Window* w, LPCSTR className, LPCSTR windowName) {
    if (className) {
        if (IS_INTRESOURCE(className)) {
            if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className)))
                return false;
        } else if (strcasecmp(w->cls->name.c_str(), className) != 0) {
            return false;
        }
    }
    return !windowName || strcasecmp(w->text.c_str(), windowName) == 0;
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    // The result is dropped: unlike EnumWindows, this call reports TRUE even when the callback
    // stopped the walk.
    EnumTree(parent ? parent : GetDesktopWindow(), proc, param);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    for (HWND h : ChildHandles(Desktop()))
        if (Find(h) && !proc(h, param))
            return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
    // Windows of other threads are skipped without calling the callback, so they cannot end the
    // walk.
    for (HWND h : ChildHandles(Desktop()))
        if (Window* w = Find(h); w && w->threadId == threadId && !proc(h, param))
            return FALSE;
    return TRUE;
}

// Looks at direct children only, in z-order, beginning just after childAfter. Passing the last hit
// back in gives the next one; a childAfter that is not among these children finds nothing.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    Window* p = parent ? Find(parent) : Desktop();
    if (!p) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(Lock());
    bool started = childAfter == nullptr;
    for (Window* c : p->children) {
        if (!started) {
            started = c->hwnd == childAfter;
            continue;
        }
        if (TitleMatches(c, className, windowName))
            return c->hwnd;
    }
    return nullptr;
}

// A window of this process first; then one that another process of the program listed.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    HWND local = FindWindowEx(nullptr, nullptr, className, windowName);
    return local ? local : FindRemoteWindow(className, windowName);
}

// Window longs -----------------------------------------------------------------------------------------------------

namespace {

// With 8 extra bytes, index 4 and size 4 fit (4 + 4 = 8), while index 4 and size 8 do not (12).
// The negative test comes first, because the cast would turn -1 into a huge number.
bool ExtraRange(Window* w, int index, size_t size) {
    if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
        SetError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// Reads extra bytes for an index from 0 up and a named field for a negative one. The size matters
// only for extra bytes; the LONG wrapper narrows the result afterwards.
LONG_PTR GetLong(HWND hwnd, int index, size_t size) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index >= 0) {
        if (!ExtraRange(w, index, size))
            return 0;
        if (size == sizeof(LONG)) {
            LONG v;
            // Copied byte by byte because an offset such as 2 need not be aligned for the type.
            // The 4-byte value is then sign-extended to LONG_PTR.
            memcpy(&v, w->extra.data() + index, size);
            return v;
        }
        LONG_PTR v;
        memcpy(&v, w->extra.data() + index, size);
        return v;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) && w->parent ? w->parent->hwnd : w->owner);
    case GWLP_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    }
    SetError(ERROR_INVALID_INDEX);
    return 0;
}

// Returns the previous value, or 0 on failure, which can also be a genuine old value.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t size) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Taken first, before any handler or assignment below can change it.
    LONG_PTR old = GetLong(hwnd, index, size);
    if (index >= 0) {
        if (!ExtraRange(w, index, size))
            return 0;
        if (size == sizeof(LONG)) {
            LONG v = static_cast<LONG>(value);
            memcpy(w->extra.data() + index, &v, size);
        } else {
            memcpy(w->extra.data() + index, &value, size);
        }
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        // Later messages go to the new procedure. The old one is the return value, which a
        // subclassing procedure keeps and calls through CallWindowProc.
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT:
        // For a child this is a real move in the tree, with hiding, relinking and showing. For
        // other windows only the owner handle changes.
        if (w->style & WS_CHILD)
            SetParent(hwnd, reinterpret_cast<HWND>(value));
        else
            w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWLP_ID:
        w->id = static_cast<UINT_PTR>(value);
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        // The handler may have destroyed the window. The new style is read from ss, not from
        // value, so that the handler's changes take effect.
        if (!(w = Find(hwnd)))
            return 0;
        if (index == GWL_STYLE)
            w->style = ss.styleNew;
        else
            w->exStyle = ss.styleNew;
        SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        break;
    }
    case GWLP_USERDATA:
        w->userData = value;
        break;
    default:
        SetError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

} // namespace

LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetLong(hwnd, index, sizeof(LONG)));
}
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hwnd, index, value, sizeof(LONG)));
}
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    return GetLong(hwnd, index, sizeof(LONG_PTR));
}
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}
// Reaches extra bytes only: a negative index fails with ERROR_INVALID_INDEX, and an unknown window
// gives 0 without setting an error.
WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w || !ExtraRange(w, index, sizeof(WORD)))
        return 0;
    WORD v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Properties -------------------------------------------------------------------------------------------------------

namespace {
// Gives atoms a text form so that one list serves both kinds: atom 5 becomes #5, and the string
// "#5" therefore names the same property.
std::string PropName(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

// A window's property of that name or atom (names compare without case), or the end of its list.
auto FindProp(Window* w, LPCSTR name) {
    std::string key = PropName(name);
    return std::find_if(w->props.begin(), w->props.end(),
                        [&](const auto& p) { return strcasecmp(p.first.c_str(), key.c_str()) == 0; });
}
} // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    Window* w = Find(hwnd);
    if (!w || !name) {
        SetError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // An existing entry is overwritten in place, so a name occurs once per window. The old handle
    // is not freed or returned.
    auto it = FindProp(w, name);
    if (it != w->props.end())
        it->second = data;
    else
        w->props.emplace_back(PropName(name), data);
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
    Window* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = FindProp(w, name);
    return it != w->props.end() ? it->second : nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    Window* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = FindProp(w, name);
    if (it == w->props.end())
        return nullptr;
    // Handed back to the caller, who can now free what it refers to.
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// Ids and text -----------------------------------------------------------------------------------------------------

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // For a window that is not a child the id field holds its menu handle, which must not be
    // passed off as a control id.
    return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

int SetDlgCtrlID(HWND hwnd, int id) {
    return static_cast<int>(SetWindowLongPtr(hwnd, GWLP_ID, id));
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(dialog);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Also accepts equal low words, since WM_COMMAND carries ids in 16 bits: a control created
    // with id 65535 is found by -1, both being 0xFFFF. When ids repeat, the child highest in
    // z-order wins.
    for (Window* c : w->children)
        if (static_cast<int>(c->id) == id || static_cast<WORD>(c->id) == static_cast<WORD>(id))
            return c->hwnd;
    SetError(1421 /* ERROR_CONTROL_ID_NOT_FOUND */);
    return nullptr;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!Find(hwnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through the window procedure, so a control that handles WM_SETTEXT can keep its own
    // text. Null is sent as an empty string, so handlers need not test for it.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Terminated before anything can fail, so the caller holds a valid string even for a bad
    // handle or a procedure that writes nothing.
    buffer[0] = 0;
    if (!Find(hwnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!Find(hwnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Asks the window procedure rather than reading the record, to agree with GetWindowText for
    // controls that keep their text elsewhere. The count leaves out the terminating zero, so a
    // buffer needs one more.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

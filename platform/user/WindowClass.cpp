// Window classes: registration, lookup by name or atom, class longs.
#include "platform/user/UserInternal.h"

#include <cstring>
#include <list>
#include <strings.h>

namespace tlx::user {

namespace {

// A list keeps every element at a fixed address while others are added or erased. Windows hold a
// pointer to their class in cls and FindClass hands such pointers out, so a container that moves
// its elements would leave them dangling.
std::list<WindowClass>& Classes() {
    static std::list<WindowClass> classes;
    return classes;
}
ATOM g_nextAtom = 0xC000;

// An integer resource in place of a name is compared as an atom and never dereferenced; real text
// is compared without regard to case, so "Button" finds "BUTTON".
bool NameMatches(const WindowClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return strcasecmp(c.name.c_str(), name) == 0;
}

ATOM Register(const WNDCLASSEX& wc, bool system) {
    if (!system)
        RegisterSystemClasses();
    // A name given as an atom is refused, since the name is copied as text below. The negative
    // checks protect the cast to size_t that sizes the extra bytes.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Only an application class with the same name and the same instance counts as a duplicate, so
    // two modules can share a name and a program can take over a system class's name.
    for (auto& c : Classes())
        if (!c.system && NameMatches(c, wc.lpszClassName) && c.instance == wc.hInstance) {
            SetError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    WindowClass c;
    c.name = wc.lpszClassName;
    c.atom = g_nextAtom++;
    c.style = wc.style;
    c.proc = wc.lpfnWndProc;
    c.clsExtra = wc.cbClsExtra;
    c.wndExtra = wc.cbWndExtra;
    c.instance = wc.hInstance;
    c.icon = wc.hIcon;
    c.iconSmall = wc.hIconSm;
    c.cursor = wc.hCursor;
    c.background = wc.hbrBackground;
    // Menu text is copied, so the caller's buffer need not outlive the call; an integer resource
    // or null is kept as it is.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c.menuNameText = wc.lpszMenuName;
    } else {
        c.menuName = wc.lpszMenuName;
    }
    c.system = system;
    c.extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    Classes().push_back(std::move(c));
    // The menu pointer is taken only once the class is in its final place. Moving a short
    // std::string can copy its characters into the new object, so a pointer taken from c could
    // point into the dead local.
    WindowClass& stored = Classes().back();
    if (!stored.menuNameText.empty())
        stored.menuName = stored.menuNameText.c_str();
    return stored.atom;
}

} // namespace

// Application classes are looked up first (a program may register its own class under a system name),
// then the system classes; the instance does not have to match, as with a global class.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    RegisterSystemClasses();
    if (!name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(Lock());
    // The first match registered under another instance, used only when the loop finds none for
    // the requested one.
    WindowClass* any = nullptr;
    for (auto& c : Classes()) {
        if (c.system || !NameMatches(c, name))
            continue;
        if (c.instance == instance)
            return &c;
        if (!any)
            any = &c;
    }
    if (any)
        return any;
    for (auto& c : Classes())
        if (c.system && NameMatches(c, name))
            return &c;
    return nullptr;
}

ATOM RegisterSystemClass(const WNDCLASSEX& wc) {
    return Register(wc, true);
}

} // namespace tlx::user

using namespace tlx::user;

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc, false);
}

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                  wc->cbWndExtra,     wc->hInstance,    wc->hIcon,         wc->hCursor,
                  wc->hbrBackground,  wc->lpszMenuName, wc->lpszClassName, nullptr};
    return Register(ex, false);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    for (auto it = Classes().begin(); it != Classes().end(); ++it) {
        if (it->system || !NameMatches(*it, className) || it->instance != instance)
            continue;
        // Windows refer to their class by address, so pointers are compared. Holding Lock() from
        // the search to the erase keeps AddWindow and RemoveWindow on other threads out;
        // AllWindows and Find take the same lock again, which works because it is recursive.
        for (HWND h : AllWindows())
            if (Find(h)->cls == &*it) {
                SetError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        Classes().erase(it);
        return TRUE;
    }
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// The caller's own className is handed back, so an atom passed in comes back as an atom. The menu
// name may point into the class's stored text and is good only while the class stays registered.
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, WNDCLASSEX* out) {
    WindowClass* c = FindClass(className, instance);
    if (!c || !out) {
        SetError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSEX{sizeof(WNDCLASSEX), c->style,      c->proc,     c->clsExtra, c->wndExtra, c->instance, c->icon,
                      c->cursor,          c->background, c->menuName, className,   c->iconSmall};
    // Success is normally the atom rather than TRUE, so callers must test for nonzero.
    return c->atom ? c->atom : TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out) {
    WNDCLASSEX ex{};
    BOOL ok = GetClassInfoEx(instance, className, &ex);
    if (ok && out)
        *out = WNDCLASS{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                        ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return ok;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Negative sizes must stop here, as the cast below would turn -1 into a huge count.
    if (size <= 0)
        return 0;
    return static_cast<int>(CopyToBuffer(w->cls->name, buffer, static_cast<size_t>(size)));
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass* c = w->cls;
    // Nonnegative indexes are byte offsets into the extra bytes, and the whole value must fit:
    // with 16 extra bytes and an 8-byte ULONG_PTR, offset 8 passes (8 + 8 = 16) and 9 is refused.
    if (index >= 0) {
        if (index + sizeof(ULONG_PTR) > c->extra.size()) {
            SetError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        // Copied as bytes because the offset need not be aligned for ULONG_PTR.
        memcpy(&v, c->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GCLP_MENUNAME:
        return reinterpret_cast<ULONG_PTR>(c->menuName);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c->iconSmall);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c->instance);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c->wndExtra);
    case GCL_CBCLSEXTRA:
        return static_cast<ULONG_PTR>(c->clsExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_STYLE:
        return c->style;
    case GCW_ATOM:
        return c->atom;
    }
    SetError(ERROR_INVALID_INDEX);
    return 0;
}

// Keeps the low 32 bits only, so on a 64-bit build pointers and handles need GetClassLongPtr.
DWORD GetClassLong(HWND hwnd, int index) {
    return static_cast<DWORD>(GetClassLongPtr(hwnd, index));
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = Find(hwnd);
    if (!w) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Read before the write so that the previous value can be returned. For an offset outside the
    // extra bytes this call has already set ERROR_INVALID_INDEX, so the check below just returns
    // 0.
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    WindowClass* c = w->cls;
    if (index >= 0) {
        if (index + sizeof(ULONG_PTR) > c->extra.size())
            return 0;
        memcpy(c->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND:
        c->background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        c->cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        c->icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        c->iconSmall = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        c->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        c->style = static_cast<UINT>(value);
        break;
    // The menu name, module, atom and both extra-byte counts can be read through GetClassLongPtr
    // but are refused here.
    default:
        SetError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

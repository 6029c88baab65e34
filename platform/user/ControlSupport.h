// What the standard controls share: a state record per window, parent notification, fonts and colours.
#pragma once

#include "platform/user/Controls.h"
#include "platform/user/UserInternal.h"

#include <string>

namespace tlx::user {

// Control procedures; each class keeps a pointer to its state record in the first extra bytes.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuWindowProc(HWND, UINT, WPARAM, LPARAM);

template <class T> T* StateOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}

// The state record as allocated: a parent may destroy a control while the control's procedure is still
// running further up the stack (a notification handler that closes the dialog), so a record outlives
// WM_NCDESTROY until the outermost call on it has returned.
template <class T> struct HeldState : T {
    int depth = 0;
    bool dead = false;
};

// The state of one call of a control procedure: created on WM_NCCREATE, released on WM_NCDESTROY (then
// null), and kept alive for as long as this call runs.
template <class T> class StateRef {
public:
    StateRef(HWND hwnd, UINT msg) {
        if (msg == WM_NCCREATE && !StateOf<T>(hwnd))
            SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(static_cast<T*>(new HeldState<T>)));
        T* t = StateOf<T>(hwnd);
        if (!t)
            return;
        auto* held = static_cast<HeldState<T>*>(t);
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtr(hwnd, 0, 0);
            if (held->depth == 0)
                delete held;
            else
                held->dead = true;
            return;
        }
        held_ = held;
        ++held_->depth;
    }
    ~StateRef() {
        if (held_ && --held_->depth == 0 && held_->dead)
            delete held_;
    }
    StateRef(const StateRef&) = delete;
    StateRef& operator=(const StateRef&) = delete;
    T* operator->() const { return held_; }
    operator T*() const { return held_; }

private:
    HeldState<T>* held_ = nullptr;
};

inline void NotifyParent(HWND hwnd, UINT code) {
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// The brush the parent chooses through WM_CTLCOLOR*, which also sets the DC's colours.
inline HBRUSH ParentBrush(HWND hwnd, HDC hdc, UINT msg) {
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)) : 0;
    if (!r)
        r = DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

inline HFONT FontOr(HFONT f) {
    return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::string WindowTextOf(HWND hwnd);

// Paints through BeginPaint/EndPaint (or into the DC of WM_PRINTCLIENT) with the control's font selected.
class PaintScope {
public:
    PaintScope(HWND hwnd, HFONT font, HDC given = nullptr);
    ~PaintScope();
    HDC dc() const { return hdc_; }
    RECT client() const { return client_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC hdc_;
    bool own_;
    HGDIOBJ oldFont_;
    RECT client_{};
};

// What the controls do with the messages they leave alone: a control repaints when it is enabled or
// disabled, paints its whole face in WM_PAINT (or into the DC of WM_PRINTCLIENT) so nothing is erased
// first, and hands the rest to DefWindowProc. paint(HDC) gets the given DC, or null to paint itself.
template <class PaintFn> LRESULT ControlDefProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, PaintFn paint) {
    switch (msg) {
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        paint(msg == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr);
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

} // namespace tlx::user

// The progress bar: a range, a position moved directly, by a delta or by steps, drawn as blocks (or
// one smooth bar) in the bar colour on the background colour.
#include "platform/comctl/ComctlInternal.h"

namespace tlx::comctl {

namespace {

// Keeps a position within a range and draws it as a filled bar. ProgressProc finds the window's
// state and changes it by message: set, delta and step requests go through MoveTo, which clamps
// and repaints on a change, while a new range clamps the position on the spot. So the position
// stays between the two limits, and Paint relies on this to keep the filled length within the bar.
// Unhandled messages go to ControlDefProc, which is given Paint as its drawing callback.
struct ProgressState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

// Sets the position (clamped to the range) and answers the previous one.
LRESULT MoveTo(HWND h, ProgressState& s, long long pos) {
    int old = s.pos;
    s.pos = static_cast<int>(std::clamp<long long>(pos, s.low, s.high));
    if (s.pos != old)
        InvalidateRect(h, nullptr, FALSE);
    return old;
}

void Paint(HWND h, ProgressState& s, HDC given) {
    tlx::user::PaintScope p(h, nullptr, given);
    HDC hdc = p.dc();
    RECT r = p.client();
    FillSolid(hdc, r, ColourOr(s.back, COLOR_BTNFACE));
    bool vertical = GetWindowLong(h, GWL_STYLE) & PBS_VERTICAL;
    bool smooth = GetWindowLong(h, GWL_STYLE) & PBS_SMOOTH;
    // One pixel is left free on each side for the sunken edge, which is drawn last.
    RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    int length = vertical ? in.bottom - in.top : in.right - in.left;
    long long span = static_cast<long long>(s.high) - s.low;
    // Multiplying in 64 bits before dividing avoids overflow and keeps precision: range 0 to 200,
    // position 50 and length 98 give 50 * 98 / 200 = 24. An empty range fills nothing, which also
    // avoids dividing by zero.
    int filled = span > 0 ? static_cast<int>((static_cast<long long>(s.pos) - s.low) * length / span) : 0;
    COLORREF colour = ColourOr(s.bar, COLOR_HIGHLIGHT);
    if (smooth) {
        RECT f = vertical ? RECT{in.left, in.bottom - filled, in.right, in.bottom}
                          : RECT{in.left, in.top, in.left + filled, in.bottom};
        FillSolid(hdc, f, colour);
    } else {
        // Blocks two thirds of the bar's thickness long, with a gap of two pixels.
        int thickness = vertical ? in.right - in.left : in.bottom - in.top;
        // The minimum of two keeps a very thin bar's blocks visible and the loop moving forward.
        int block = std::max(2, thickness * 2 / 3);
        // A block that starts inside the filled part is drawn whole, cut only at the bar's end.
        // With thickness 14 a block is 9 long, so 24 filled pixels give blocks starting at 0, 11
        // and 22.
        for (int at = 0; at < filled; at += block + 2) {
            int end = std::min(at + block, length);
            RECT b = vertical ? RECT{in.left, in.bottom - end, in.right, in.bottom - at}
                              : RECT{in.left + at, in.top, in.left + end, in.bottom};
            FillSolid(hdc, b, colour);
        }
    }
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
}

} // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<ProgressState> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    ProgressState& s = *ref;
    switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old limits are packed into 16 bits each, so larger ones come back cut; PBM_GETRANGE
        // gives them in full.
        LRESULT old = MAKELPARAM(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
        if (msg == PBM_SETRANGE) {
            s.low = static_cast<int>(LOWORD(lParam));
            s.high = static_cast<int>(HIWORD(lParam));
        } else {
            s.low = static_cast<int>(wParam);
            s.high = static_cast<int>(lParam);
        }
        // std::clamp needs its limits in order, here and in MoveTo.
        if (s.high < s.low)
            std::swap(s.low, s.high);
        s.pos = std::clamp(s.pos, s.low, s.high);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
            range->iLow = s.low;
            range->iHigh = s.high;
        }
        return wParam ? s.low : s.high;
    }
    case PBM_SETPOS:
        return MoveTo(h, s, static_cast<int>(wParam));
    case PBM_GETPOS:
        return s.pos;
    case PBM_DELTAPOS:
        // The sum is made in 64 bits so that a large delta is clamped instead of overflowing.
        return MoveTo(h, s, static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = s.step;
        s.step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning.
        long long next = static_cast<long long>(s.pos) + s.step;
        // With range 0 to 100 and step 10, position 95 gives 105 and wraps to 5. Landing exactly
        // on 100 stays there. A negative step wraps the other way: 5 - 10 = -5 becomes 95.
        if (next > s.high)
            next = s.low + (next - s.high);
        if (next < s.low)
            next = s.high - (s.low - next);
        return MoveTo(h, s, next);
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = s.bar;
        s.bar = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = s.back;
        s.back = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    }
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

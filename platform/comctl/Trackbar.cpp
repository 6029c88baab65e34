// The trackbar: a thumb on a channel between a minimum and a maximum, moved by dragging, by clicks
// beside it (a page) and by keys, reporting to the parent through WM_HSCROLL/WM_VSCROLL; tick marks, a
// selection range, and custom draw of the ticks, thumb and channel for owners that draw them.
#include "platform/comctl/ComctlInternal.h"

#include <set>

namespace tlx::comctl {

namespace {

// Runs a slider as a window procedure over one TrackState. TrackbarProc offers a message to a
// chain of handlers until one answers; the rest, painting included, goes to ControlDefProc.
// Geometry is not stored: Channel derives the track from the client area and styles, PixelOf and
// PosOfPixel convert between positions and pixels on it, and ThumbRect builds on these, so
// painting and mouse tests agree. User moves store the clamped position before the parent is told,
// while program messages change state without a notification. A press starts either a drag or
// repeated paging; both need the mouse capture and end with it.
struct TrackState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int page = 20;
    int line = 1;
    int selStart = 0;
    int selEnd = 0;
    int thumbLength = 20;
    int ticFreq = 1;
    std::set<int> tics; // ticks set by the program, besides the ends
    bool focus = false;
    bool dragging = false;
    int grab = 0; // pixels between the thumb's centre and the mouse at the press
    // -1 while no paging is under way, 0 while the button is held beside the thumb; the code tests
    // just the sign.
    int repeatCode = -1;
};

LONG StyleOf(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}
bool Vertical(HWND h) {
    return StyleOf(h) & TBS_VERT;
}

// The channel in client coordinates: the thumb's centre travels along it between its ends.
RECT Channel(HWND h, const TrackState& s) {
    RECT c;
    GetClientRect(h, &c);
    // 11 / 2 + 2 is 7, and 2 more come off at each end below. A client 200 wide gives a channel
    // from 9 to 191, so the thumb, which reaches 5 pixels before its centre, starts 4 pixels
    // inside the edge.
    int half = (Vertical(h) ? 11 : 11) / 2 + 2; // half the thumb's width along the channel
    LONG style = StyleOf(h);
    int across = s.thumbLength;
    if (Vertical(h)) {
        // TBS_BOTH is tested first and centres the channel; TBS_LEFT moves it towards the right
        // edge to leave room for ticks on the left. By default a thumb 20 long gives x = 14, so
        // the thumb spans 4 to 24.
        int x = (style & TBS_BOTH) ? (c.right - 4) / 2 : (style & TBS_LEFT) ? c.right - across / 2 - 6 : across / 2 + 4;
        return RECT{x - 2, c.top + half + 2, x + 2, c.bottom - half - 2};
    }
    int y = (style & TBS_BOTH) ? (c.bottom - 4) / 2 : (style & TBS_TOP) ? c.bottom - across / 2 - 6 : across / 2 + 4;
    return RECT{c.left + half + 2, y - 2, c.right - half - 2, y + 2};
}

int Length(HWND h, const RECT& ch) {
    return Vertical(h) ? ch.bottom - ch.top : ch.right - ch.left;
}

// The pixel along the channel of a position (reversed for TBS_REVERSED... drawn like the platform: the
// minimum at the left or top).
int PixelOf(HWND h, const TrackState& s, int pos) {
    RECT ch = Channel(h, s);
    int len = Length(h, ch);
    int span = s.max - s.min;
    // The product is taken in 64 bits because a wide range times the length can exceed an int. For
    // 0 to 100 on 182 pixels, position 50 lies 91 pixels in. An empty or inverted range puts every
    // position at the channel's start.
    int off = span > 0 ? static_cast<int>(static_cast<long long>(pos - s.min) * len / span) : 0;
    return (Vertical(h) ? ch.top : ch.left) + off;
}

// The inverse of PixelOf, rounded to the nearest position, so a drag changes value halfway between
// two positions. Pixels beyond the channel give the nearer end of the range.
int PosOfPixel(HWND h, const TrackState& s, int px) {
    RECT ch = Channel(h, s);
    int len = std::max(1, Length(h, ch));
    int start = Vertical(h) ? ch.top : ch.left;
    long long span = static_cast<long long>(s.max) - s.min;
    // Adding half a step before dividing does the rounding; both sides are doubled to stay in
    // integers. With range 0 to 100 and length 182, pixel 91 gives 18382 / 364 = 50 and pixel 92
    // gives 18582 / 364 = 51.
    long long pos = s.min + ((static_cast<long long>(px - start) * span) * 2 + len) / (2 * len);
    return static_cast<int>(std::clamp<long long>(pos, s.min, s.max));
}

// The thumb is 11 pixels along the channel, from 5 before the centre to 6 after with the far edge
// excluded, and thumbLength across it. Mouse tests, painting and TBM_GETTHUMBRECT share this
// rectangle.
RECT ThumbRect(HWND h, const TrackState& s) {
    RECT ch = Channel(h, s);
    int at = PixelOf(h, s, s.pos);
    int across = s.thumbLength;
    if (Vertical(h)) {
        int cx = (ch.left + ch.right) / 2;
        // Adding the full length to the near edge, rather than half to the centre, keeps odd
        // lengths whole: 21 runs from cx - 10 to cx + 11.
        return RECT{cx - across / 2, at - 5, cx - across / 2 + across, at + 6};
    }
    int cy = (ch.top + ch.bottom) / 2;
    return RECT{at - 5, cy - across / 2, at + 6, cy - across / 2 + across};
}

// Sent synchronously, so the parent's handler has run when this returns. The control's handle in
// lParam tells the parent which control moved. The position has 16 bits in wParam: 70000 arrives
// as 4464, and a parent with a wider range must ask with TBM_GETPOS.
void Notify(HWND h, int code, int pos) {
    HWND parent = GetParent(h);
    if (parent)
        SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

// Keeps the position within the range and repaints when it really changes; the parent is not told
// here. Taking the larger of the two limits as the upper bound keeps the clamp valid for an
// inverted range, which then pins the position to the minimum.
void SetPos(HWND h, TrackState& s, int pos) {
    pos = std::clamp(pos, s.min, std::max(s.min, s.max));
    if (pos == s.pos)
        return;
    s.pos = pos;
    InvalidateRect(h, nullptr, TRUE);
}

// A move by the user: the new position, then the code to the parent.
void UserMove(HWND h, TrackState& s, int code, int pos) {
    // The position must be stored first: a parent that answers the notification with TBM_GETPOS
    // then reads the new value.
    SetPos(h, s, pos);
    // Reads s.pos rather than pos, so the parent gets the clamped value. The other codes carry 0,
    // and the notification goes out even when the thumb was already at its end.
    Notify(h, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? s.pos : 0);
}

// Gives the ticks for both drawing and TBM_GETNUMTICS. The two ends frame the list; between them
// come the automatic ticks, then the program's own. A range of 0 to 10 with a frequency of 3 gives
// 0, 3, 6, 9, 10.
std::vector<int> TicPositions(HWND h, const TrackState& s) {
    std::vector<int> out;
    if (StyleOf(h) & TBS_NOTICKS)
        return out;
    out.push_back(s.min);
    // A frequency of zero or less would never reach the maximum, hence the test. The 64-bit
    // counter lets the last step pass the largest int without overflow, and stopping below the
    // maximum leaves that tick to the line after the loops.
    if ((StyleOf(h) & TBS_AUTOTICKS) && s.ticFreq > 0)
        for (long long p = static_cast<long long>(s.min) + s.ticFreq; p < s.max; p += s.ticFreq)
            out.push_back(static_cast<int>(p));
    // The set may still hold ticks that a later range change left outside; they are skipped here
    // but kept, and show again if the range widens. Ticks on the ends are skipped because the ends
    // are listed anyway.
    for (int t : s.tics)
        if (t > s.min && t < s.max)
            out.push_back(t);
    out.push_back(s.max);
    return out;
}

// Ticks are placed from the thumb's edges with a gap of 2 pixels. The thumb's place across the
// channel does not depend on the position, so the ticks stay put as it moves.
void DrawTics(HDC hdc, HWND h, const TrackState& s) {
    RECT ch = Channel(h, s);
    RECT thumb = ThumbRect(h, s);
    LONG style = StyleOf(h);
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int t : TicPositions(h, s)) {
        int at = PixelOf(h, s, t);
        bool end = t == s.min || t == s.max;
        int len = end ? 4 : 3;
        auto mark = [&](bool before) {
            RECT r = Vertical(h) ? (before ? RECT{thumb.left - 2 - len, at, thumb.left - 2, at + 1}
                                           : RECT{thumb.right + 2, at, thumb.right + 2 + len, at + 1})
                                 : (before ? RECT{at, thumb.top - 2 - len, at + 1, thumb.top - 2}
                                           : RECT{at, thumb.bottom + 2, at + 1, thumb.bottom + 2 + len});
            FillRect(hdc, &r, ink);
        };
        if (style & TBS_BOTH) {
            mark(true);
            mark(false);
        } else {
            // TBS_TOP and TBS_LEFT are the same bit, so this one test serves both orientations.
            mark((style & TBS_TOP) != 0);
        }
    }
    (void)ch;
}

void DrawChannel(HDC hdc, HWND h, const TrackState& s) {
    RECT ch = Channel(h, s);
    RECT face = ch;
    // Extends the face 2 pixels past each end of the channel. PixelOf goes on using the plain
    // channel, so positions do not shift with the drawn frame.
    InflateRect(&face, Vertical(h) ? 0 : 2, Vertical(h) ? 2 : 0);
    // A channel that shows a selection is wider, so the range fits inside its sunken edge.
    bool selRange = StyleOf(h) & TBS_ENABLESELRANGE;
    // The channel is 4 pixels thick; 2 more on each side make 8, and the highlight, inset by 2 on
    // each side, keeps 4.
    if (selRange)
        InflateRect(&face, Vertical(h) ? 2 : 0, Vertical(h) ? 0 : 2);
    FillRect(hdc, &face, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(hdc, &face, EDGE_SUNKEN, BF_RECT);
    // An empty or inverted selection draws nothing, which is also how TBM_CLEARSEL hides it by
    // setting both ends to 0.
    if (selRange && s.selEnd > s.selStart) {
        int a = PixelOf(h, s, s.selStart), b = PixelOf(h, s, s.selEnd);
        RECT sel = Vertical(h) ? RECT{face.left + 2, a, face.right - 2, b} : RECT{a, face.top + 2, b, face.bottom - 2};
        FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
}

void DrawThumb(HDC hdc, HWND h, const TrackState& s) {
    if (StyleOf(h) & TBS_NOTHUMB)
        return;
    RECT t = ThumbRect(h, s);
    // The dragged look depends on s.dragging alone, so the places that change that flag also
    // invalidate the window.
    FillRect(hdc, &t, GetSysColorBrush(s.dragging ? COLOR_3DLIGHT : COLOR_BTNFACE));
    DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
}

// Fills the background, then offers the parent a say before the whole, around each part and after
// the whole. A null brush from ParentBrush falls back to the button face colour.
void Paint(HWND h, TrackState& s, HDC given) {
    tlx::user::PaintScope p(h, nullptr, given);
    HDC hdc = p.dc();
    RECT client = p.client();
    HBRUSH back = tlx::user::ParentBrush(h, hdc, WM_CTLCOLORSTATIC);
    FillRect(hdc, &client, back ? back : GetSysColorBrush(COLOR_BTNFACE));

    NMCUSTOMDRAW cd{};
    cd.hdc = hdc;
    cd.rc = client;
    // The answer steers the rest: CDRF_SKIPDEFAULT ends painting here, focus rectangle included,
    // and CDRF_NOTIFYITEMDRAW asks for a notification per part.
    LRESULT whole = SendCustomDraw(h, &cd, CDDS_PREPAINT);
    if (whole & CDRF_SKIPDEFAULT)
        return;
    // The parts in the platform's order: ticks, channel, thumb.
    struct Part {
        DWORD spec;
        RECT rect;
        void (*draw)(HDC, HWND, const TrackState&);
    };
    const Part parts[] = {{TBCD_TICS, client, DrawTics},
                          {TBCD_CHANNEL, Channel(h, s), DrawChannel},
                          {TBCD_THUMB, ThumbRect(h, s), DrawThumb}};
    for (const Part& part : parts) {
        LRESULT r = CDRF_DODEFAULT;
        if (whole & CDRF_NOTIFYITEMDRAW) {
            // Built afresh for each part so that nothing from the previous part's notification
            // carries over.
            cd = NMCUSTOMDRAW{};
            cd.hdc = hdc;
            cd.rc = part.rect;
            cd.dwItemSpec = part.spec;
            cd.uItemState = (part.spec == TBCD_THUMB && s.dragging ? CDIS_SELECTED : 0) | (s.focus ? CDIS_FOCUS : 0);
            r = SendCustomDraw(h, &cd, CDDS_ITEMPREPAINT);
        }
        if (!(r & CDRF_SKIPDEFAULT))
            part.draw(hdc, h, s);
        // Sent even when the parent skipped the default drawing. Without per-part notifications r
        // stays CDRF_DODEFAULT, so the part is drawn and nothing is sent.
        if (r & CDRF_NOTIFYPOSTPAINT)
            SendCustomDraw(h, &cd, CDDS_ITEMPOSTPAINT);
    }
    if (s.focus) {
        RECT f = client;
        DrawFocusRect(hdc, &f);
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        cd = NMCUSTOMDRAW{};
        cd.hdc = hdc;
        cd.rc = client;
        SendCustomDraw(h, &cd, CDDS_POSTPAINT);
    }
}

constexpr UINT_PTR kRepeatTimer = 1;

// Moves one page towards the point and does nothing when the point is level with the thumb, which
// is what halts held-button paging. On a channel from 9 to 191 with range 0 to 100 and page 20,
// holding at pixel 120 steps 0, 20, 40, 60; the thumb then spans 113 to 124 and covers the mouse.
void PageStep(HWND h, TrackState& s, POINT p) {
    RECT t = ThumbRect(h, s);
    bool before = Vertical(h) ? p.y < t.top : p.x < t.left;
    bool after = Vertical(h) ? p.y >= t.bottom : p.x >= t.right;
    if (before)
        UserMove(h, s, TB_PAGEUP, s.pos - s.page);
    else if (after)
        UserMove(h, s, TB_PAGEDOWN, s.pos + s.page);
}

// Repaints the control when the message's wParam asks for it.
void RedrawIf(HWND h, WPARAM redraw) {
    if (redraw)
        InvalidateRect(h, nullptr, TRUE);
}

// Creation, focus and the dialog code.
Handled OnLifecycle(HWND h, TrackState& s, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_CREATE:
        // Fits the thumb to the control's thickness once, at creation: 30 pixels give 14, and the
        // result stays between 10 and 20. TBS_FIXEDLENGTH keeps the default of 20.
        if (!(StyleOf(h) & TBS_FIXEDLENGTH)) {
            RECT c;
            GetClientRect(h, &c);
            int across = Vertical(h) ? c.right : c.bottom;
            s.thumbLength = std::clamp(across - 16, 10, 20);
        }
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would take the arrow keys to move between its controls.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focus = msg == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    return std::nullopt;
}

// The position, the range and the line and page steps.
Handled OnPosition(HWND h, TrackState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TBM_GETPOS:
        return s.pos;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    case TBM_SETPOS:
        // With wParam zero the position is stored under the same clamp but the window is not
        // invalidated.
        if (wParam) {
            SetPos(h, s, static_cast<int>(lParam));
        } else {
            s.pos = std::clamp(static_cast<int>(lParam), s.min, std::max(s.min, s.max));
        }
        return 0;
    case TBM_SETRANGE:
        // The packed limits are signed 16-bit values, so the casts keep -10 from turning into
        // 65526. Wider ranges go through TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        s.min = static_cast<short>(LOWORD(lParam));
        s.max = static_cast<short>(HIWORD(lParam));
        // Changing a limit pulls the position back inside the range without a notification: 80
        // becomes 50 when the maximum drops to 50.
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
        RedrawIf(h, wParam);
        return 0;
    case TBM_SETRANGEMIN:
        s.min = static_cast<int>(lParam);
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
        RedrawIf(h, wParam);
        return 0;
    case TBM_SETRANGEMAX:
        s.max = static_cast<int>(lParam);
        s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
        RedrawIf(h, wParam);
        return 0;
    case TBM_SETPAGESIZE: {
        int old = s.page;
        s.page = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE: {
        int old = s.line;
        s.line = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return s.line;
    }
    return std::nullopt;
}

// Tic marks and the selected range.
Handled OnTicsAndSelection(HWND h, TrackState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TBM_SETTIC:
        if (static_cast<int>(lParam) < s.min || static_cast<int>(lParam) > s.max)
            return FALSE;
        s.tics.insert(static_cast<int>(lParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TBM_CLEARTICS:
        // Removes the program's ticks; the ends and the automatic ticks are worked out on demand
        // and remain.
        s.tics.clear();
        RedrawIf(h, wParam);
        return 0;
    case TBM_GETNUMTICS:
        return (StyleOf(h) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(TicPositions(h, s).size());
    case TBM_SETTICFREQ:
        s.ticFreq = static_cast<int>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETSEL:
        s.selStart = static_cast<short>(LOWORD(lParam));
        s.selEnd = static_cast<short>(HIWORD(lParam));
        RedrawIf(h, wParam);
        return 0;
    case TBM_SETSELSTART:
        s.selStart = static_cast<int>(lParam);
        RedrawIf(h, wParam);
        return 0;
    case TBM_SETSELEND:
        s.selEnd = static_cast<int>(lParam);
        RedrawIf(h, wParam);
        return 0;
    case TBM_GETSELSTART:
        return s.selStart;
    case TBM_GETSELEND:
        return s.selEnd;
    case TBM_CLEARSEL:
        s.selStart = s.selEnd = 0;
        RedrawIf(h, wParam);
        return 0;
    }
    return std::nullopt;
}

// The thumb's length and the thumb's and channel's rectangles.
Handled OnThumbAndChannel(HWND h, TrackState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TBM_SETTHUMBLENGTH:
        s.thumbLength = std::max(4, static_cast<int>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_GETTHUMBLENGTH:
        return s.thumbLength;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(h, s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = Channel(h, s);
        return 0;
    }
    return std::nullopt;
}

// Dragging the thumb, paging with the button held, the wheel.
Handled OnMouse(HWND h, TrackState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT t = ThumbRect(h, s);
        // Capture keeps moves and the release coming when the mouse leaves the window. The timer,
        // the drag and the release below all test for it.
        SetCapture(h);
        if (PtInRect(&t, p)) {
            s.dragging = true;
            int centre = Vertical(h) ? (t.top + t.bottom) / 2 : (t.left + t.right) / 2;
            // Remembering the offset stops the thumb from jumping to centre itself under the
            // mouse. Pressed at 103 with its centre at 100, it keeps an offset of 3, so a move to
            // 113 puts the centre at 110.
            s.grab = (Vertical(h) ? p.y : p.x) - centre;
            InvalidateRect(h, nullptr, TRUE);
        } else {
            PageStep(h, s, p);
            s.repeatCode = 0;
            // The first repeat waits 300 ms so that a plain click pages once.
            SetTimer(h, kRepeatTimer, 300, nullptr);
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRepeatTimer && s.repeatCode >= 0 && GetCapture() == h) {
            POINT p;
            // WM_TIMER carries no mouse position, so the current one is read; paging follows the
            // mouse if it moves while held.
            GetCursorPos(&p);
            ScreenToClient(h, &p);
            PageStep(h, s, p);
            // Setting a timer with the same id replaces it, which shortens the interval from 300
            // to 100 ms after the first repeat.
            SetTimer(h, kRepeatTimer, 100, nullptr);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s.dragging && GetCapture() == h) {
            int at = (Vertical(h) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam)) - s.grab;
            int pos = PosOfPixel(h, s, at);
            // Several pixels can map to one position, so the parent hears of a drag when the value
            // changes and not on each mouse move.
            if (pos != s.pos)
                UserMove(h, s, TB_THUMBTRACK, pos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != h)
            return 0;
        KillTimer(h, kRepeatTimer);
        if (s.dragging) {
            s.dragging = false;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, TB_THUMBPOSITION, s.pos);
        }
        // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once: with both flags
        // already cleared, that case finds nothing to cancel.
        s.repeatCode = -1;
        ReleaseCapture();
        Notify(h, TB_ENDTRACK, 0);
        return 0;
    case WM_CAPTURECHANGED:
        // Reached with a flag still set when another window takes the capture in mid-move. The
        // thumb stays at the last position reached.
        if (reinterpret_cast<HWND>(lParam) != h && (s.dragging || s.repeatCode >= 0)) {
            KillTimer(h, kRepeatTimer);
            s.dragging = false;
            s.repeatCode = -1;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // Each notch moves a line: towards the minimum when the wheel turns away from the user.
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (notches) {
            UserMove(h, s, notches > 0 ? TB_LINEUP : TB_LINEDOWN, s.pos - notches * s.line);
            Notify(h, TB_ENDTRACK, 0);
        }
        return 0;
    }
    }
    return std::nullopt;
}

// Arrow, page, home and end keys move the thumb; their release ends the move.
Handled OnKeys(HWND h, TrackState& s, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_KEYDOWN: {
        int code = -1, pos = s.pos;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP, pos = s.pos - s.line;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN, pos = s.pos + s.line;
            break;
        case VK_PRIOR:
            code = TB_PAGEUP, pos = s.pos - s.page;
            break;
        case VK_NEXT:
            code = TB_PAGEDOWN, pos = s.pos + s.page;
            break;
        case VK_HOME:
            code = TB_TOP, pos = s.min;
            break;
        case VK_END:
            code = TB_BOTTOM, pos = s.max;
            break;
        }
        // Keys outside the list leave code at -1 and send nothing to the parent.
        if (code < 0)
            return 0;
        UserMove(h, s, code, pos);
        return 0;
    }
    case WM_KEYUP:
        // These keys must match the WM_KEYDOWN list, so that a move begun by a key is closed by
        // TB_ENDTRACK.
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            Notify(h, TB_ENDTRACK, 0);
        }
        return 0;
    }
    return std::nullopt;
}

} // namespace

// No message is handled in two of the handlers, so their order does not matter. An empty Handled
// means not mine, while a value, even 0, ends the search and becomes the result.
LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<TrackState> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    TrackState& s = *ref;
    for (auto handler : {OnLifecycle, OnPosition, OnTicsAndSelection, OnThumbAndChannel, OnMouse, OnKeys})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

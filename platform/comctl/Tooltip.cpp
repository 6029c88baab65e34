// Tooltips: tools (a window, or a rectangle of a window) with their texts; mouse messages relayed by
// the owner start a delay after which the tip shows near the pointer, above every other window, until
// the pointer leaves the tool, a button is pressed or the pop delay runs out.
#include "platform/comctl/ComctlInternal.h"

#include "platform/win32/Resource.h"

#include <cstring>
#include <vector>

namespace tlx::comctl {

namespace {

// Shows a short text near the pointer when it rests on a registered tool. OnTools keeps the list
// of tools; mouse messages arrive as TTM_RELAYEVENT, from the owner or from RelayingProc in a
// subclassed window, and Relay finds the tool under the pointer. Enter then starts the delay, the
// timer calls Show, and Hide ends the display. These steps share TipState, whose current tool is
// an index into the list, so code that removes tools must adjust it. TooltipProc offers each
// message to four handlers in turn before the default handling.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // Together with hwnd this identifies the tool. With TTF_IDISHWND it holds a window handle, and
    // the tool is that whole window.
    UINT_PTR id = 0;
    // In client coordinates of hwnd; hit testing ignores it for a TTF_IDISHWND tool.
    RECT rect{};
    std::string text;
    // When set, the owner is asked for the text each time the tip is shown, and the stored text is
    // not used.
    bool callback = false;
    HINSTANCE instance = nullptr;
    LPARAM lParam = 0;
};

// kShow runs while a tip waits to appear, kPop while it is on view. The ids differ so that each
// can be stopped without touching the other.
enum Timer : UINT_PTR { kShow = 1, kPop = 2 };

struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1; // the tool under the pointer
    bool shown = false;
    bool blocked = false;                  // a button press hides the tip until the pointer reaches another tool
    int delays[4] = {500, 100, 5000, 500}; // automatic, reshow, autopop, initial
    RECT margin{2, 2, 2, 2};
    // Zero or less means a single line of any length; a positive width wraps the text.
    int maxWidth = -1;
    COLORREF back = CLR_DEFAULT;
    COLORREF ink = CLR_DEFAULT;
    HFONT font = nullptr;
    // A screen position, used only while tracking is on.
    POINT trackAt{0, 0};
    bool tracking = false;
    // The text as fetched by the last Show, so that painting does not ask the owner again.
    std::string shownText;
};

// At most one tool can match, since TTM_ADDTOOL refuses a second one with the same window and id.
int Find(const TipState& s, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].hwnd == hwnd && s.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The caller's lpszText decides what happens to the text: null or LPSTR_TEXTCALLBACK is left
// alone, and any other pointer is taken as a buffer of 80 characters. For a callback tool the
// pointer itself is replaced and the buffer is not written.
void Describe(const Tool& t, TOOLINFO* ti) {
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.instance;
    ti->lParam = t.lParam;
    if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACK) {
        if (t.callback)
            ti->lpszText = LPSTR_TEXTCALLBACK;
        else
            CopyOut(t.text, ti->lpszText, 80);
    }
}

void SetText(Tool& t, LPCSTR text, HINSTANCE instance) {
    t.callback = text == LPSTR_TEXTCALLBACK;
    t.instance = instance;
    // Null also counts as a resource number to IS_INTRESOURCE, so it has to be ruled out first.
    if (text && !t.callback && IS_INTRESOURCE(text)) {
        // The buffer starts empty, so a string that is not loaded gives an empty text, and Show
        // then displays nothing.
        char buffer[512] = "";
        LoadString(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, sizeof buffer);
        t.text = buffer;
    } else {
        t.text = CopyText(text);
    }
}

// The tool under a point of `hwnd`'s client area.
int ToolAt(const TipState& s, HWND hwnd, POINT p) {
    // Where tools overlap, the one added first wins. PtInRect leaves out the right and bottom
    // edges, so a tool from 0 to 10 contains 9 but not 10.
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd)
                return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The text a tool shows now: its own, or the owner's answer to TTN_GETDISPINFO.
std::string TextOf(HWND h, const Tool& t) {
    if (!t.callback)
        return t.text;
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFO;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    // The owner may write into this buffer, point lpszText at its own string or put a resource
    // number there; the three cases are told apart below.
    di.lpszText = di.szText;
    SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACK)
        return {};
    if (IS_INTRESOURCE(di.lpszText)) {
        char buffer[512] = "";
        LoadString(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)), buffer, sizeof buffer);
        return buffer;
    }
    // The owner may fill szText without a terminating zero, so the length is bounded by the array.
    if (di.lpszText == di.szText)
        return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
    return di.lpszText;
}

// Measures with the same font and line flags that Paint uses; if the two differed, the text would
// no longer fit the window. The width of 10000 is just room for a single line, which DT_CALCRECT
// then shrinks to the text.
RECT TextRect(HWND h, const TipState& s, const std::string& text) {
    HDC hdc = GetDC(h);
    HGDIOBJ old = SelectObject(hdc, FontOr(s.font));
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SelectObject(hdc, old);
    ReleaseDC(h, hdc);
    return r;
}

// Does nothing but stop the pop timer when no tip is on view. The current index must still name
// the old tool here, because TTN_POP goes to that tool's owner, so callers change the index
// afterwards.
void Hide(HWND h, TipState& s) {
    KillTimer(h, kPop);
    if (!s.shown)
        return;
    // Cleared before the owner is notified, so a handler that hides the tip again returns early
    // and sends no second TTN_POP.
    s.shown = false;
    ShowWindow(h, SW_HIDE);
    if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
        const Tool& t = s.tools[static_cast<size_t>(s.current)];
        NMHDR nm{h, t.id, TTN_POP};
        SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
    }
}

// Fetches the text, sizes the window, picks a place and lets the owner adjust it. It also serves
// to refresh a tip already on view, which starts its pop delay again.
void Show(HWND h, TipState& s) {
    KillTimer(h, kShow);
    if (s.current < 0 || s.current >= static_cast<int>(s.tools.size()) || !s.active)
        return;
    // A copy, because the owner may add or remove tools while it answers the notifications below,
    // which would leave a reference dangling.
    const Tool t = s.tools[static_cast<size_t>(s.current)];
    std::string text = TextOf(h, t);
    // The owner's handler may also have destroyed the tooltip while supplying the text.
    if (text.empty() || !IsWindow(h))
        return;
    s.shownText = text;
    SetWindowText(h, text.c_str());
    RECT tr = TextRect(h, s, text);
    // Besides the margins, 2 is for the border and 4 for space beside the text. A text of 100 by
    // 13 with margins of 2 gives 110 by 19. Paint insets its text to match, so change both
    // together.
    int w = tr.right + s.margin.left + s.margin.right + 2 + 4;
    int ht = tr.bottom + s.margin.top + s.margin.bottom + 2;
    POINT at;
    if ((t.flags & TTF_TRACK) && s.tracking) {
        at = s.trackAt;
    } else if (t.flags & TTF_CENTERTIP) {
        RECT tool = t.rect;
        if (t.flags & TTF_IDISHWND)
            GetClientRect(reinterpret_cast<HWND>(t.id), &tool);
        HWND in = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
        // The tip goes under the middle of the tool: for a tool from 0 to 60 and a tip 40 wide, x
        // is 30 - 20 = 10 in the tool window before conversion to the screen.
        POINT centre{(tool.left + tool.right) / 2, tool.bottom};
        ClientToScreen(in, &centre);
        at = POINT{centre.x - w / 2, centre.y + 2};
    } else {
        GetCursorPos(&at);
        at.y += 20; // below the pointer
    }
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the tip on the screen: at 1024 pixels wide, a tip of 110 starts at 914 at most. The
    // inner maximum keeps the limits in order when the tip is larger than the screen, and its top
    // left corner then stays visible.
    at.x = std::clamp<LONG>(at.x, 0, std::max(0, sw - w));
    at.y = std::clamp<LONG>(at.y, 0, std::max(0, sh - ht));
    NMHDR nm{h, t.id, TTN_SHOW};
    // A non-zero answer to TTN_SHOW means the owner has placed the window itself, so the second
    // call shows it without moving or resizing it.
    if (!SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm)) && IsWindow(h))
        SetWindowPos(h, HWND_TOPMOST, at.x, at.y, w, ht, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (IsWindow(h))
        SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.shown = true;
    InvalidateRect(h, nullptr, TRUE);
    // A tracked tip has no time limit; it stays until tracking is switched off or something else
    // hides it.
    if (!(t.flags & TTF_TRACK))
        SetTimer(h, kPop, static_cast<UINT>(s.delays[TTDT_AUTOPOP]), nullptr);
}

// The pointer reached tool `tool` (or none): the tip pops and the delay for the new tool starts.
void Enter(HWND h, TipState& s, int tool) {
    // Moving about within one tool must not restart its delay.
    if (tool == s.current)
        return;
    // Read before Hide clears it. Going straight from a visible tip to another tool uses the short
    // reshow delay, 100 ms instead of 500 by default.
    bool wasShown = s.shown;
    Hide(h, s);
    KillTimer(h, kShow);
    s.current = s.active ? tool : -1; // an inactive tip remembers no tool, so activating starts afresh
    s.blocked = false;
    if (s.current < 0)
        return;
    int delay = s.delays[wasShown ? TTDT_RESHOW : TTDT_INITIAL];
    if (delay <= 0)
        Show(h, s);
    else
        SetTimer(h, kShow, static_cast<UINT>(delay), nullptr);
}

void Relay(HWND h, TipState& s, const MSG* m) {
    if (!m || !IsWindow(m->hwnd))
        return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        // The macros keep the sign, which matters when a captured pointer is left of or above the
        // window.
        POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        int tool = ToolAt(s, m->hwnd, p);
        if (tool != s.current)
            Enter(h, s, tool);
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // The current tool is kept on purpose: further moves over it do not reach Enter, so the
        // tip stays away until the pointer gets to another tool or leaves.
        Hide(h, s);
        KillTimer(h, kShow);
        s.blocked = true;
        break;
    case WM_MOUSELEAVE:
        Enter(h, s, -1);
        break;
    }
}

// TTF_SUBCLASS: the tool's window passes its mouse messages to the tooltip by itself.
constexpr char kPrevProc[] = "TlxTipPrevProc";
// The property naming the tooltip that a subclassed window relays to.
constexpr char kTip[] = "TlxTipWindow";

HWND SubclassTarget(const Tool& t) {
    return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
}

// Stands in front of the window's own procedure: mouse messages go to the tooltip first, and then
// each message continues to the earlier procedure unchanged.
LRESULT CALLBACK RelayingProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto prev = reinterpret_cast<WNDPROC>(GetProp(w, kPrevProc));
    HWND tip = static_cast<HWND>(GetProp(w, kTip));
    if (((msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) || msg == WM_MOUSELEAVE) && IsWindow(tip)) {
        MSG m{w, msg, wParam, lParam, 0, {0, 0}};
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    // WM_NCDESTROY is the last message a window gets, so the properties are removed here. The
    // earlier procedure was read at the top and can still be called below.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
        RemoveProp(w, kPrevProc);
        RemoveProp(w, kTip);
    }
    return prev ? CallWindowProc(prev, w, msg, wParam, lParam) : DefWindowProc(w, msg, wParam, lParam);
}

void Subclass(HWND tip, const Tool& t) {
    HWND w = SubclassTarget(t);
    // A window that already has the property is skipped: hooking it twice would store RelayingProc
    // as its own predecessor, and it would call itself without end.
    if (!(t.flags & TTF_SUBCLASS) || !IsWindow(w) || GetProp(w, kPrevProc))
        return;
    SetProp(w, kTip, tip);
    SetProp(w, kPrevProc,
            reinterpret_cast<HANDLE>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayingProc))));
}

// Gives a window back its own procedure when no tool of this tooltip needs it any more.
void Unsubclass(HWND tip, const TipState& s, HWND w) {
    // A window hooked for a different tooltip is left alone.
    if (!IsWindow(w) || GetProp(w, kTip) != tip)
        return;
    // The tool being dropped must already be out of the list, or it would be found here and keep
    // the window hooked. Several tools may share one window.
    for (const Tool& t : s.tools)
        if ((t.flags & TTF_SUBCLASS) && SubclassTarget(t) == w)
            return;
    if (GetWindowLongPtr(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(RelayingProc))
        SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetProp(w, kPrevProc)));
    else
        SetProp(w, kTip, nullptr); // another procedure sits above ours: ours stays and relays nowhere
    if (GetWindowLongPtr(w, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(RelayingProc)) {
        RemoveProp(w, kPrevProc);
        RemoveProp(w, kTip);
    }
}

void Paint(HWND h, TipState& s, HDC given) {
    tlx::user::PaintScope p(h, s.font, given);
    HDC hdc = p.dc();
    RECT r = p.client();
    FillSolid(hdc, r, ColourOr(s.back, COLOR_INFOBK));
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ColourOr(s.ink, COLOR_INFOTEXT));
    // The insets mirror the sums in Show: one pixel of border, the margin, and two more pixels on
    // the left.
    RECT t{r.left + 1 + s.margin.left + 2, r.top + 1 + s.margin.top, r.right - 1 - s.margin.right,
           r.bottom - 1 - s.margin.bottom};
    DrawText(hdc, s.shownText.c_str(), static_cast<int>(s.shownText.size()), &t,
             DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
}

// Creation, destruction, font, and the pointer on the tip itself.
Handled OnLifecycle(HWND h, TipState& s, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_CREATE:
        // A tip is always a pop-up window above the others, whatever its creator asked for, and never
        // takes the activation from the window it explains (which would then be raised over it).
        SetWindowLong(h, GWL_STYLE, (GetWindowLong(h, GWL_STYLE) & ~WS_CHILD) | WS_POPUP);
        SetWindowLong(h, GWL_EXSTYLE,
                      GetWindowLong(h, GWL_EXSTYLE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
        return 0;
    case WM_NCHITTEST:
        if (s.current >= 0 && (s.tools[static_cast<size_t>(s.current)].flags & TTF_TRANSPARENT))
            return HTTRANSPARENT; // the pointer goes through to the window below
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
        Hide(h, s); // the pointer went onto the tip itself
        return 0;
    case WM_DESTROY: {
        // Emptying the list first means Unsubclass finds no tool that still needs a window.
        std::vector<Tool> tools;
        tools.swap(s.tools);
        for (const Tool& t : tools)
            Unsubclass(h, s, SubclassTarget(t));
        break;
    }
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    }
    return std::nullopt;
}

// Adding, removing, reading and changing tools; which tool is where.
Handled OnTools(HWND h, TipState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The messages that name a tool carry a TOOLINFO.
    bool namesTool = msg == TTM_ADDTOOL || msg == TTM_DELTOOL || msg == TTM_NEWTOOLRECT || msg == TTM_GETTOOLINFO ||
                     msg == TTM_SETTOOLINFO || msg == TTM_UPDATETIPTEXT || msg == TTM_GETTEXT;
    auto* ti = namesTool ? reinterpret_cast<TOOLINFO*>(lParam) : nullptr;
    // Stays -1 when there is no TOOLINFO, so a found index also proves that ti is not null.
    int found = ti ? Find(s, ti->hwnd, ti->uId) : -1;
    switch (msg) {
    case TTM_ADDTOOL: {
        if (!ti || found >= 0)
            return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.lParam = ti->lParam;
        SetText(t, ti->lpszText, ti->hinst);
        s.tools.push_back(t);
        Subclass(h, t);
        return TRUE;
    }
    case TTM_DELTOOL:
        if (found >= 0) {
            // The index has to follow the list: removing tool 1 while tool 3 is current makes it
            // 2. If the current tool itself goes, it is hidden while still in the list, so its
            // owner gets TTN_POP.
            if (found == s.current) {
                Hide(h, s);
                s.current = -1;
            } else if (found < s.current) {
                --s.current;
            }
            // Read before the erase, which destroys the entry.
            HWND w = SubclassTarget(s.tools[static_cast<size_t>(found)]);
            s.tools.erase(s.tools.begin() + found);
            Unsubclass(h, s, w);
        }
        return 0;
    case TTM_NEWTOOLRECT:
        if (found >= 0) {
            s.tools[static_cast<size_t>(found)].rect = ti->rect;
            if (found == s.current) // a new rectangle is a new place to point at
                Enter(h, s, -1);
        }
        return 0;
    case TTM_GETTOOLINFO:
        if (found < 0)
            return FALSE;
        Describe(s.tools[static_cast<size_t>(found)], ti);
        return TRUE;
    case TTM_SETTOOLINFO:
        if (found >= 0) {
            Tool& t = s.tools[static_cast<size_t>(found)];
            t.flags = ti->uFlags;
            t.rect = ti->rect;
            t.lParam = ti->lParam;
            SetText(t, ti->lpszText, ti->hinst);
        }
        return 0;
    case TTM_UPDATETIPTEXT:
        if (found >= 0) {
            SetText(s.tools[static_cast<size_t>(found)], ti->lpszText, ti->hinst);
            // A tip on view is shown again because the new text may need another size.
            if (found == s.current && s.shown)
                Show(h, s);
        }
        return 0;
    case TTM_GETTEXT:
        if (found >= 0 && ti->lpszText) {
            const Tool& t = s.tools[static_cast<size_t>(found)];
            // A callback tool has no text of its own to report. The buffer size comes in wParam,
            // with 80 assumed when it is zero.
            CopyOut(t.callback ? std::string() : t.text, ti->lpszText, wParam ? static_cast<int>(wParam) : 80);
        }
        return 0;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.tools.size());
    case TTM_GETCURRENTTOOL:
        // A tool whose delay is still running does not count as current to the caller.
        if (s.current < 0 || !s.shown)
            return FALSE;
        if (auto* out = reinterpret_cast<TOOLINFO*>(lParam)) // optional: null only asks whether one is shown
            Describe(s.tools[static_cast<size_t>(s.current)], out);
        return TRUE;
    case TTM_HITTEST: {
        auto* hit = reinterpret_cast<TTHITTESTINFO*>(lParam);
        if (!hit)
            return FALSE;
        int tool = ToolAt(s, hit->hwnd, hit->pt);
        if (tool < 0)
            return FALSE;
        Describe(s.tools[static_cast<size_t>(tool)], &hit->ti);
        return TRUE;
    }
    case TTM_WINDOWFROMPOINT:
        return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<const POINT*>(lParam)));
    }
    return std::nullopt;
}

// Activation, relayed pointer messages, tracking and the timers that show and hide the tip.
Handled OnShowing(HWND h, TipState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Of these, only the tracking switch names a tool (with a TOOLINFO).
    auto* ti = msg == TTM_TRACKACTIVATE ? reinterpret_cast<TOOLINFO*>(lParam) : nullptr;
    int found = ti ? Find(s, ti->hwnd, ti->uId) : -1;
    switch (msg) {
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        // The tip is hidden before the index is cleared, so that the owner still gets TTN_POP. A
        // pending show timer is stopped as well.
        if (!s.active) {
            Hide(h, s);
            KillTimer(h, kShow);
            s.current = -1;
        }
        return 0;
    case TTM_RELAYEVENT:
        Relay(h, s, reinterpret_cast<const MSG*>(lParam));
        return 0;
    case TTM_POP:
        Hide(h, s);
        KillTimer(h, kShow);
        return 0;
    case TTM_UPDATE:
        if (s.shown)
            Show(h, s);
        return 0;
    case TTM_TRACKPOSITION:
        s.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s.tracking && s.shown)
            SetWindowPos(h, HWND_TOPMOST, s.trackAt.x, s.trackAt.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        return 0;
    case TTM_TRACKACTIVATE:
        if (found < 0)
            return 0;
        if (wParam) {
            // Set before Show, which uses the tracked position only while this flag is on and the
            // tool has TTF_TRACK.
            s.tracking = true;
            s.current = found;
            Show(h, s);
        } else {
            Hide(h, s);
            s.tracking = false;
        }
        return 0;
    case WM_TIMER:
        if (wParam == kShow && !s.blocked)
            Show(h, s);
        else if (wParam == kPop)
            Hide(h, s);
        // Windows timers repeat, so each is stopped after its first tick. Only the one that fired
        // is stopped, which leaves a pop timer just started by Show running.
        KillTimer(h, wParam);
        return 0;
    }
    return std::nullopt;
}

// Delays, margins, width and colours.
Handled OnAppearance(HWND, TipState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TTM_SETDELAYTIME: {
        // The time is a signed 16-bit value, at most 32767 ms; a negative one restores the
        // default.
        int ms = static_cast<short>(LOWORD(lParam));
        if (wParam == TTDT_AUTOMATIC) {
            if (ms < 0)
                ms = 500;
            // The other delays follow from the automatic one: 500 gives 500 for the first show,
            // 100 for a reshow and 5000 before the tip pops.
            s.delays[TTDT_AUTOMATIC] = s.delays[TTDT_INITIAL] = ms;
            s.delays[TTDT_RESHOW] = ms / 5;
            s.delays[TTDT_AUTOPOP] = ms * 10;
        } else if (wParam <= TTDT_INITIAL) {
            const int defaults[4] = {500, 100, 5000, 500};
            s.delays[wParam] = ms < 0 ? defaults[wParam] : ms;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // An unknown delay kind answers 0 instead of reading past the array.
        return wParam <= TTDT_INITIAL ? s.delays[wParam] : 0;
    case TTM_SETMARGIN:
        if (lParam)
            s.margin = *reinterpret_cast<const RECT*>(lParam);
        return 0;
    case TTM_GETMARGIN:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = s.margin;
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        int old = s.maxWidth;
        s.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return s.maxWidth;
    case TTM_SETTIPBKCOLOR:
        s.back = static_cast<COLORREF>(wParam);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        s.ink = static_cast<COLORREF>(wParam);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return ColourOr(s.back, COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR:
        return ColourOr(s.ink, COLOR_INFOTEXT);
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK TooltipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<TipState> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    TipState& s = *ref;
    // An empty result means not handled, while a result of 0 is an answer and ends the search.
    // Handlers can thus act on a message and still pass it on, as OnLifecycle does with
    // WM_DESTROY.
    for (auto handler : {OnLifecycle, OnTools, OnShowing, OnAppearance})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

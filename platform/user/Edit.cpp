// The edit class: single-line editing with selection and caret, multi-line text with scrolling, read-only,
// password, number-only and case styles, EN_ notifications.  Positions are byte offsets into the UTF-8
// text; the caret always moves by whole characters.
#include "platform/user/ControlSupport.h"
#include "platform/win32/Utf8.h"

#include <cstring>

#include <cctype>

namespace tlx::user {

namespace {

// Runs an edit control from the EditState found for its window. EditProc offers a message to four
// handlers in turn until one answers, and passes the rest, painting included, to ControlDefProc.
// Typing, deleting and the clipboard edit the text through Replace, followed by Changed, which
// updates the window text, scrolls, repaints and notifies the parent; WM_SETTEXT does its own
// reset instead. Line positions are not cached: Lines works them out from the text on each call,
// so they cannot go stale after an edit.
std::string& Clipboard() {
    static std::string clip; // within the program only
    return clip;
}

// anchor is the end of the selection that stays put and caret the end that moves, so either may be
// the larger; equal means no selection. Both are kept within the text.
struct EditState {
    std::string text;
    size_t anchor = 0;
    size_t caret = 0;
    // In bytes, not characters. Replace enforces it; WM_SETTEXT may store a longer text.
    size_t limit = 30000;
    // Pixels hidden to the left, used by single-line controls; multi-line ones scroll by
    // firstLine, a line index, instead.
    int scrollX = 0;
    int firstLine = 0;
    bool modified = false;
    bool focus = false;
    // Set by WM_CREATE; until then WM_SETTEXT sends the parent no notifications.
    bool created = false;
    // 0 means no mask character; ES_PASSWORD alone then masks with an asterisk.
    char password = 0;
    HFONT font = nullptr;
    bool selecting = false;
};

LONG StyleOf(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}
bool Multi(HWND h) {
    return StyleOf(h) & ES_MULTILINE;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them reaches the
// character's first byte. After a two-byte character at offset 0, offset 2 steps to 1, a
// continuation byte, and then to 0.
size_t PrevChar(const std::string& t, size_t i) {
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
        --i;
    return i;
}
size_t NextChar(const std::string& t, size_t i) {
    if (i >= t.size())
        return t.size();
    ++i;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}
// Rounds an arbitrary offset down to the start of the character it falls in, after limiting it to
// the text. An offset equal to the text's size is a valid caret place and stays.
size_t SnapChar(const std::string& t, size_t i) {
    i = std::min(i, t.size());
    while (i > 0 && i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// Masks one character per code point, not per byte, so a two-byte letter followed by a digit shows
// as two marks. The text itself stays unmasked in the state.
std::string Shown(const EditState* s, HWND h, const std::string& part) {
    if (!(StyleOf(h) & ES_PASSWORD) && !s->password)
        return part;
    size_t chars = 0;
    for (unsigned char c : part)
        if ((c & 0xC0) != 0x80)
            ++chars;
    return std::string(chars, s->password ? s->password : '*');
}

// Splits at each \n and leaves a \r before it out of the length: "ab\r\nc" gives (0,2) and (4,1).
// The result has at least one entry, as empty text gives (0,0) and a final line break adds an
// empty line; callers index it relying on that.
std::vector<std::pair<size_t, size_t>> Lines(const std::string& t) {
    std::vector<std::pair<size_t, size_t>> out; // start, length without the line break
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '\n') {
            // The i > start test keeps an empty line from looking at the byte before its own
            // start, which for the first line would be outside the text.
            size_t end = (i > start && t[i - 1] == '\r') ? i - 1 : i;
            out.emplace_back(start, end - start);
            start = i + 1;
        }
    }
    return out;
}

// Measures text as the control shows it, in its font, through one DC for a run of measurements.
class Measure {
public:
    Measure(HWND h, EditState* s) : h_(h), s_(s), dc_(GetDC(h)), old_(SelectObject(dc_, FontOr(s->font))) {}
    ~Measure() {
        // The old font goes back before the DC is released, so the control's font is not left
        // selected in it.
        SelectObject(dc_, old_);
        ReleaseDC(h_, dc_);
    }
    // A copy would restore the font and release the same DC a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    // Takes the real text and masks it here, so callers can pass prefixes cut at text offsets and
    // still get the positions seen on a password field.
    int Width(const std::string& text) const {
        SIZE sz{};
        std::string shown = Shown(s_, h_, text);
        GetTextExtentPoint32(dc_, shown.c_str(), static_cast<int>(shown.size()), &sz);
        return sz.cx;
    }
    int LineHeight() const {
        TEXTMETRIC tm{};
        GetTextMetrics(dc_, &tm);
        // At least 1, because callers divide by it and Paint steps down the control by it.
        return std::max<LONG>(1, tm.tmHeight);
    }

private:
    HWND h_;
    EditState* s_;
    // Must stay declared before old_: members are initialised in declaration order, and old_ comes
    // from selecting a font into dc_.
    HDC dc_;
    HGDIOBJ old_;
};

int TextWidth(HWND h, EditState* s, const std::string& text) {
    return Measure(h, s).Width(text);
}

int LineHeight(HWND h, EditState* s) {
    return Measure(h, s).LineHeight();
}

RECT TextArea(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    InflateRect(&rc, -2, -1);
    return rc;
}

// Calls DefWindowProc directly. Sending WM_SETTEXT to the control would run its own handler, which
// puts the caret at 0 and clears the modified flag.
void Sync(HWND h, EditState* s) {
    DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
}

// Keeps the caret in view on a single-line control.
void ScrollToCaret(HWND h, EditState* s) {
    if (Multi(h)) {
        auto lines = Lines(s->text);
        int line = 0;
        // The caret's line is the last one that starts at or before it.
        for (size_t i = 0; i < lines.size(); ++i)
            if (s->caret >= lines[i].first)
                line = static_cast<int>(i);
        RECT a = TextArea(h);
        int visible = std::max(1, static_cast<int>((a.bottom - a.top) / LineHeight(h, s)));
        if (line < s->firstLine)
            s->firstLine = line;
        else if (line >= s->firstLine + visible)
            s->firstLine = line - visible + 1;
        return;
    }
    RECT a = TextArea(h);
    int x = TextWidth(h, s, s->text.substr(0, s->caret));
    int width = a.right - a.left;
    // Moving right puts the caret on the last pixel column: with width 96 and the caret at 150,
    // scrollX becomes 55 and the caret shows at 95.
    if (x - s->scrollX > width - 1)
        s->scrollX = x - width + 1;
    // Moving left past the edge leaves a third of the width as context: with width 96, scrollX 55
    // and the caret at 40, scrollX becomes 8.
    if (x < s->scrollX)
        s->scrollX = std::max(0, x - width / 3);
}

// The window's vertical scroll bar follows the lines of a multi-line control.
void UpdateScroll(HWND h, EditState* s) {
    if (!Multi(h) || !(StyleOf(h) & WS_VSCROLL))
        return;
    RECT a = TextArea(h);
    int visible = std::max(1, static_cast<int>((a.bottom - a.top) / LineHeight(h, s)));
    // The range runs over line indices, 0 to the count less one, and the position is the first
    // line shown, which is what WM_VSCROLL reads back from the thumb.
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  static_cast<int>(Lines(s->text).size()) - 1,
                  static_cast<UINT>(visible),
                  s->firstLine,
                  0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Run after each successful Replace. The notifications come last, so a parent that reacts to them
// finds the window text and scroll position already updated.
void Changed(HWND h, EditState* s) {
    s->modified = true;
    Sync(h, s);
    ScrollToCaret(h, s);
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

// A negative start drops the selection at the caret, and a negative end means the end of the text,
// so (0, -1) selects everything. Offsets past the end are limited: (2, 99) on five ASCII bytes
// gives anchor 2 and caret 5.
void SetSel(HWND h, EditState* s, LONG start, LONG end) {
    size_t n = s->text.size();
    if (start < 0) {
        s->anchor = s->caret = SnapChar(s->text, s->caret);
    } else {
        s->anchor = SnapChar(s->text, std::min<size_t>(static_cast<size_t>(start), n));
        s->caret = end < 0 ? n : SnapChar(s->text, std::min<size_t>(static_cast<size_t>(end), n));
    }
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

std::pair<size_t, size_t> Sel(const EditState* s) {
    return {std::min(s->anchor, s->caret), std::max(s->anchor, s->caret)};
}

// Replaces the selection; returns false when nothing could be inserted (limit).
bool Replace(HWND h, EditState* s, std::string insert) {
    auto [a, b] = Sel(s);
    LONG style = StyleOf(h);
    // Case is changed byte by byte; the unsigned char cast is needed because toupper and tolower
    // are undefined for negative values other than EOF.
    if (style & ES_UPPERCASE)
        for (char& c : insert)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : insert)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // A single-line control takes the inserted text only up to its first line break.
    if (!Multi(h)) {
        size_t cut = insert.find_first_of("\r\n");
        if (cut != std::string::npos)
            insert.resize(cut);
    }
    // The selected bytes count as free, since they are about to go. With limit 10, 8 bytes of text
    // and 3 selected, 5 remain and the room is 5. The comparison comes first because the sizes are
    // unsigned and a text already over the limit would wrap round to a huge room.
    size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
    if (insert.size() > room) {
        // Cuts at a character start, so a multi-byte character that does not fit whole is left out
        // entirely.
        insert.resize(SnapChar(insert, room));
        NotifyParent(h, EN_MAXTEXT);
    }
    // With nothing to insert and nothing selected there is no change, so the caller skips Changed
    // and the parent hears nothing. An empty insert with a selection is a deletion.
    if (insert.empty() && a == b)
        return false;
    s->text.replace(a, b - a, insert);
    s->anchor = s->caret = a + insert.size();
    return true;
}

// Gives the text offset for a client point, in PositionFromPoint's own measure of one line from
// its left edge; points above or below the text fall on the nearest line.
size_t PositionFromPoint(HWND h, EditState* s, POINT p) {
    RECT a = TextArea(h);
    size_t lineStart = 0, lineLen = s->text.size();
    if (Multi(h)) {
        auto lines = Lines(s->text);
        int idx = s->firstLine + (p.y - a.top) / LineHeight(h, s);
        // Dragging with the mouse captured can give points outside the control, so the line index
        // has to be limited before it is used.
        idx = std::clamp(idx, 0, static_cast<int>(lines.size()) - 1);
        lineStart = lines[idx].first;
        lineLen = lines[idx].second;
    }
    std::string line = s->text.substr(lineStart, lineLen);
    int target = p.x - a.left + (Multi(h) ? 0 : s->scrollX);
    size_t best = 0;
    Measure m(h, s);
    int w = m.Width(""); // of the line up to i; each prefix is measured once
    // NextChar stays at the end once there, so the break at line.size() is what ends this loop.
    for (size_t i = 0; i <= line.size(); i = NextChar(line, i)) {
        int nextW = i < line.size() ? m.Width(line.substr(0, NextChar(line, i))) : w;
        best = i;
        // A point belongs to the nearer side of a character. With prefix widths 0, 10 and 18, x =
        // 12 is past the first midpoint, 5, but before the second, 14, so the result is the offset
        // after the first character.
        if (target < (w + nextW) / 2 || i == line.size())
            break;
        w = nextW;
    }
    return lineStart + best;
}

void Paint(HWND h, EditState* s, HDC given) {
    PaintScope p(h, s->font, given);
    HDC hdc = p.dc();
    RECT rc = p.client();
    LONG style = StyleOf(h);
    bool enabled = IsWindowEnabled(h);
    // Read-only and disabled controls ask the parent for static colours, as a label would.
    HBRUSH brush = ParentBrush(h, hdc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, brush);
    // Set after ParentBrush, because the parent may choose a text colour on this DC while
    // answering.
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    RECT a = TextArea(h);
    // Scrolled text starts left of the area, and the last line may run below it; the clip keeps
    // both out of the margin.
    IntersectClipRect(hdc, a.left, a.top, a.right, a.bottom);
    Measure m(h, s);
    int lh = m.LineHeight();
    auto [selA, selB] = Sel(s);
    bool showSel = (s->focus || (style & ES_NOHIDESEL)) && selA != selB;
    // A single-line control gets one entry for the whole text, so the loop below serves both
    // kinds.
    auto lines = Multi(h) ? Lines(s->text) : std::vector<std::pair<size_t, size_t>>{{0, s->text.size()}};
    int y = a.top;
    for (size_t i = Multi(h) ? static_cast<size_t>(s->firstLine) : 0; i < lines.size() && y < a.bottom; ++i, y += lh) {
        auto [start, len] = lines[i];
        std::string line = s->text.substr(start, len);
        int x0 = a.left - (Multi(h) ? 0 : s->scrollX);
        std::string shown = Shown(s, h, line);
        int lineWidth = m.Width(line);
        // Alignment applies to multi-line controls; a single-line one is always drawn from the
        // left.
        if (style & (ES_CENTER | ES_RIGHT) && Multi(h)) {
            int room = a.right - a.left - lineWidth;
            x0 += (style & ES_RIGHT) ? room : room / 2;
        }
        TextOut(hdc, x0, y, shown.c_str(), static_cast<int>(shown.size()));
        // A selection that ends exactly at this line's start does not touch it. The line is drawn
        // normally first, then the selected part again over a highlight.
        if (showSel && selB > start && selA <= start + len) {
            // Limits the selection to this line and makes it relative. For a line at 4 of length 5
            // and a selection from 6 to 20, from is 2 and to is 5.
            size_t from = std::max(selA, start) - start, to = std::min(selB, start + len) - start;
            int sx = x0 + m.Width(line.substr(0, from));
            int ex = x0 + m.Width(line.substr(0, to));
            RECT hl{sx, y, ex, y + lh};
            FillRect(hdc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = Shown(s, h, line.substr(from, to - from));
            TextOut(hdc, sx, y, part.c_str(), static_cast<int>(part.size()));
            // Later lines are drawn with the same DC, so the highlight colour must not carry over.
            SetTextColor(hdc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        // The end of the line counts, so the caret can stand after the last character; the line
        // break keeps that offset apart from the next line's start.
        if (s->focus && !(style & ES_READONLY) && s->caret >= start && s->caret <= start + len) {
            int cx = x0 + m.Width(line.substr(0, s->caret - start));
            // The caret is part of the picture, one pixel wide, which is why caret and focus
            // changes invalidate the control.
            RECT caret{cx, y, cx + 1, y + lh};
            FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
}

// With extend the anchor stays and the selection grows or shrinks; without it the selection
// collapses. The caller passes an offset within the text.
void MoveCaret(HWND h, EditState* s, size_t to, bool extend) {
    s->caret = to;
    if (!extend)
        s->anchor = to;
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

void KeyDown(HWND h, EditState* s, UINT vk) {
    // GetKeyState sets the high bit while a key is down, which makes the result negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // Worked out before any edit; the Delete case changes the text and must not use it afterwards.
    auto lines = Lines(s->text);
    auto lineOf = [&](size_t pos) {
        size_t i = 0;
        for (size_t k = 0; k < lines.size(); ++k)
            if (pos >= lines[k].first)
                i = k;
        return i;
    };
    switch (vk) {
    case VK_LEFT:
        MoveCaret(h, s, PrevChar(s->text, s->caret), shift);
        break;
    case VK_RIGHT:
        MoveCaret(h, s, NextChar(s->text, s->caret), shift);
        break;
    case VK_HOME:
        MoveCaret(h, s, Multi(h) ? lines[lineOf(s->caret)].first : 0, shift);
        break;
    case VK_END: {
        auto l = lines[lineOf(s->caret)];
        MoveCaret(h, s, Multi(h) ? l.first + l.second : s->text.size(), shift);
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (Multi(h)) {
            size_t i = lineOf(s->caret);
            size_t col = s->caret - lines[i].first;
            size_t j = vk == VK_UP ? (i ? i - 1 : 0) : std::min(i + 1, lines.size() - 1);
            MoveCaret(h, s, lines[j].first + std::min(col, lines[j].second), shift);
        }
        break;
    case VK_DELETE:
        if (StyleOf(h) & ES_READONLY)
            break;
        // Without a selection, Delete first selects the next character and lets Replace remove it.
        // At the end of the text nothing gets selected and Replace returns false.
        if (s->anchor == s->caret)
            s->caret = NextChar(s->text, s->caret);
        if (Replace(h, s, ""))
            Changed(h, s);
        break;
    }
}

void Char(HWND h, EditState* s, char32_t c) {
    LONG style = StyleOf(h);
    // Handled before the read-only test, so a read-only text can still be selected whole.
    if (c == 1) { // Ctrl+A
        SetSel(h, s, 0, -1);
        return;
    }
    if (style & ES_READONLY)
        return;
    if (c == 8) {
        // Backspace selects the previous character by moving the anchor back, then removes it the
        // same way Delete does.
        if (s->anchor == s->caret)
            s->anchor = PrevChar(s->text, s->caret);
        if (Replace(h, s, ""))
            Changed(h, s);
        return;
    }
    // Without ES_WANTRETURN the return character falls through to the control character test below
    // and is dropped.
    if (c == '\r' && Multi(h) && (style & ES_WANTRETURN)) {
        if (Replace(h, s, "\r\n"))
            Changed(h, s);
        return;
    }
    if (c < 0x20 || c == 0x7F)
        return;
    // Filters typed characters; WM_PASTE and EM_REPLACESEL call Replace without passing here.
    if ((style & ES_NUMBER) && (c < '0' || c > '9'))
        return;
    if (Replace(h, s, CodePointToUtf8(c)))
        Changed(h, s);
}

// Creation, the whole text, font and focus.
Handled OnLifecycle(HWND h, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The name may be an integer resource id instead of a pointer, and then must not be read
        // as a string.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->text = cs->lpszName;
        // Without a line break find_first_of gives npos, and substr keeps the whole text.
        if (!Multi(h))
            s->text = s->text.substr(0, s->text.find_first_of("\r\n"));
        return DefWindowProc(h, msg, wParam, lParam);
    }
    case WM_CREATE:
        s->created = true;
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multi(h) && !(StyleOf(h) & ES_READONLY))
            code |= DLGC_WANTALLKEYS;
        auto* m = reinterpret_cast<MSG*>(lParam);
        // lParam may be null when no particular key is being asked about; then the general answer
        // stands. Enter stays with the control only under ES_WANTRETURN.
        if (m && (code & DLGC_WANTALLKEYS) && m->message == WM_KEYDOWN &&
            (wParam == VK_ESCAPE || wParam == VK_TAB || (wParam == VK_RETURN && !(StyleOf(h) & ES_WANTRETURN))))
            code &= ~DLGC_WANTALLKEYS; // the dialog keeps Tab, Escape and Enter
        return code;
    }
    case WM_SETTEXT: {
        s->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (!Multi(h))
            s->text = s->text.substr(0, s->text.find_first_of("\r\n"));
        // The old offsets may lie beyond the new text, so they are reset here. Changed is not used
        // because it would mark the text as modified.
        s->anchor = s->caret = 0;
        s->scrollX = 0;
        s->firstLine = 0;
        s->modified = false;
        Sync(h, s);
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        if (s->created) {
            NotifyParent(h, EN_UPDATE);
            NotifyParent(h, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        s->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    }
    return std::nullopt;
}

// Typing, keys, and selecting with the mouse.
Handled OnInput(HWND h, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CHAR:
        Char(h, s, static_cast<char32_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        KeyDown(h, s, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(h);
        if (msg == WM_LBUTTONDBLCLK) {
            // A double click selects the whole text and starts no drag.
            SetSel(h, s, 0, -1);
            return 0;
        }
        s->selecting = true;
        SetCapture(h);
        MoveCaret(h, s, PositionFromPoint(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}),
                  GetKeyState(VK_SHIFT) < 0);
        return 0;
    case WM_MOUSEMOVE:
        // Both tests are needed: capture may belong to another window although the button went
        // down here.
        if (s->selecting && GetCapture() == h)
            MoveCaret(h, s, PositionFromPoint(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this control
            // before it returns.
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->selecting = false;
        return 0;
    }
    return std::nullopt;
}

// The selection, replacing it, the limit, the modified flag, read-only and password styles, undo
// and the clipboard.
Handled OnEditing(HWND h, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETSEL: {
        auto [a, b] = Sel(s);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
        // The return value has 16 bits for each end, so larger offsets read as 65535 there; the
        // pointers receive the full values.
        return MAKELRESULT(std::min<size_t>(a, 0xFFFF), std::min<size_t>(b, 0xFFFF));
    }
    case EM_SETSEL:
        SetSel(h, s, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
        return 0;
    case EM_REPLACESEL:
        if (Replace(h, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : ""))
            Changed(h, s);
        return 0;
    case EM_LIMITTEXT:
        // Zero lifts the limit to the largest value used here. Text already longer is not cut.
        s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY:
        return s->modified;
    case EM_SETMODIFY:
        s->modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        LONG style = StyleOf(h);
        SetWindowLong(h, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        // Zero removes the mask character, though ES_PASSWORD still masks with an asterisk.
        s->password = static_cast<char>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_CANUNDO:
    // No undo history is kept, so undo reports failure and emptying the buffer has nothing to do.
    case EM_UNDO:
        return FALSE;
    case EM_EMPTYUNDOBUFFER:
        return 0;
    case WM_COPY:
    case WM_CUT: {
        auto [a, b] = Sel(s);
        if (a == b || (StyleOf(h) & ES_PASSWORD))
            return 0;
        Clipboard() = s->text.substr(a, b - a);
        // Cutting from a read-only control still copies, but leaves the text alone.
        if (msg == WM_CUT && !(StyleOf(h) & ES_READONLY) && Replace(h, s, ""))
            Changed(h, s);
        return 0;
    }
    case WM_PASTE:
        // Replace takes its text by value, so its case changes and cuts do not alter the
        // clipboard.
        if (!(StyleOf(h) & ES_READONLY) && Replace(h, s, Clipboard()))
            Changed(h, s);
        return 0;
    case WM_CLEAR:
        if (!(StyleOf(h) & ES_READONLY) && Replace(h, s, ""))
            Changed(h, s);
        return 0;
    }
    return std::nullopt;
}

// Lines of a multi-line field, and scrolling through them.
Handled OnLines(HWND h, EditState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETLINECOUNT:
        return Multi(h) ? static_cast<LRESULT>(Lines(s->text).size()) : 1;
    case EM_LINEINDEX: {
        auto lines = Lines(s->text);
        LONG line = static_cast<LONG>(wParam);
        // Line -1 means the line with the caret; walking backwards, the first start at or before
        // the caret is that line.
        if (line == -1) {
            for (auto it = lines.rbegin(); it != lines.rend(); ++it)
                if (s->caret >= it->first)
                    return static_cast<LRESULT>(it->first);
            return 0;
        }
        return line >= 0 && line < static_cast<LONG>(lines.size()) ? static_cast<LRESULT>(lines[line].first) : -1;
    }
    case EM_LINEFROMCHAR: {
        auto lines = Lines(s->text);
        size_t pos = static_cast<LONG>(wParam) < 0 ? s->caret : static_cast<size_t>(wParam);
        LRESULT line = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (pos >= lines[i].first)
                line = static_cast<LRESULT>(i);
        return line;
    }
    case EM_LINELENGTH: {
        // wParam is a character offset, not a line number; an offset inside a line break belongs
        // to no line and gives 0.
        for (auto [start, len] : Lines(s->text))
            if (static_cast<size_t>(wParam) >= start && static_cast<size_t>(wParam) <= start + len)
                return static_cast<LRESULT>(len);
        return 0;
    }
    case EM_GETLINE: {
        auto lines = Lines(s->text);
        if (wParam >= lines.size() || !lParam)
            return 0;
        auto* buf = reinterpret_cast<char*>(lParam);
        // Read before the copy, which overwrites it. The copied line gets no terminator; the
        // return value is its length.
        size_t room = *reinterpret_cast<WORD*>(buf); // the first word holds the buffer size
        size_t n = std::min(room, lines[wParam].second);
        memcpy(buf, s->text.data() + lines[wParam].first, n);
        return static_cast<LRESULT>(n);
    }
    case EM_GETFIRSTVISIBLELINE:
        return Multi(h) ? s->firstLine : 0;
    case EM_LINESCROLL:
        if (Multi(h)) {
            int count = static_cast<int>(Lines(s->text).size());
            // The last line may be scrolled up to the top, so the largest first line is the count
            // less one, not less a page.
            s->firstLine = std::clamp(s->firstLine + static_cast<int>(lParam), 0, std::max(0, count - 1));
            UpdateScroll(h, s);
            InvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
    case EM_SCROLLCARET:
        ScrollToCaret(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_VSCROLL:
        if (Multi(h)) {
            int delta = 0;
            switch (LOWORD(wParam)) {
            case SB_LINEUP:
                delta = -1;
                break;
            case SB_LINEDOWN:
                delta = 1;
                break;
            case SB_PAGEUP:
                delta = -5;
                break;
            case SB_PAGEDOWN:
                delta = 5;
                break;
            case SB_TOP:
                delta = -s->firstLine;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                delta = static_cast<int>(HIWORD(wParam)) - s->firstLine;
                break;
            }
            // Going through EM_LINESCROLL keeps the limits, the scroll bar update and the repaint
            // in one place.
            SendMessage(h, EM_LINESCROLL, 0, delta);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (Multi(h)) {
            // One notch away from the user is 120 and gives -3, three lines up. Multiplying before
            // dividing lets a partial step of 40 still move one line.
            SendMessage(h, EM_LINESCROLL, 0, -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
            return 0;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<EditState> s(h, msg);
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    // The test is whether a handler gave an answer, not its value, so a result of 0 also ends the
    // search.
    for (auto handler : {OnLifecycle, OnInput, OnEditing, OnLines})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::user

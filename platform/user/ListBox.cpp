// The list box class (and the drop-down list of combo boxes): items with text and data, single and
// multiple selection, sorting, owner-drawn items, keyboard and mouse selection, LBN_ notifications.
#include "platform/user/ControlSupport.h"
#include "platform/user/ListBoxInternal.h"

#include <cstring>
#include <strings.h>

namespace tlx::user {

namespace {

// Keeps a window's list of rows and answers the messages that fill, select, scroll, draw and click
// it. ListBoxProc finds the window's ListState and offers each message to five handlers in turn;
// the first to give a result ends the search, and painting is passed on as a callback. The
// handlers share cur, top and the cached row height: changes to top go through SetTop, which
// clamps it and refreshes the scroll bar, apart from the reset to 0 when the list is emptied. User
// actions report through Notify, while selection messages from the program change state silently.
struct Item {
    std::string text;
    // For a list without strings this holds the lParam given when the item was added; otherwise it
    // stays 0 until LB_SETITEMDATA.
    ULONG_PTR data = 0;
    // Used by multiple-selection lists; a single-selection list goes by ListState::cur and leaves
    // this false.
    bool selected = false;
};

struct ListState {
    std::vector<Item> items;
    int cur = -1; // single selection, or the caret of a multiple-selection list
    int top = 0;
    // Cached row height in pixels; 0 means not measured yet, and ItemHeight fills it in on the
    // next use.
    int itemHeight = 0;
    HFONT font = nullptr;
    bool focus = false;
    HWND combo = nullptr; // the combo box this list drops down for
    bool tracking = false;
    bool scrolls = false; // created with WS_VSCROLL: the bar shows while the items do not fit
};

LONG StyleOf(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}
// Either style makes the per-item selected flags count, with cur acting as the caret.
bool MultiSel(HWND h) {
    return StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}
bool OwnerDraw(HWND h) {
    return StyleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
}
// A list that is not owner-drawn has strings whatever its styles say. An owner-drawn one needs
// LBS_HASSTRINGS, or the lParam of an added item is taken as data.
bool HasStrings(HWND h) {
    return !OwnerDraw(h) || (StyleOf(h) & LBS_HASSTRINGS);
}

// A drop-down list reports straight to its combo box, whether or not it has LBS_NOTIFY. A
// free-standing list tells its parent only with that style.
void Notify(HWND h, ListState* s, UINT code) {
    if (s->combo) {
        SendMessage(s->combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
        return;
    }
    if (StyleOf(h) & LBS_NOTIFY)
        NotifyParent(h, code);
}

// Measures once and then answers from the cache, so one height serves every row. The font gives
// the starting value, and an owner-drawn list then lets its owner replace it. WM_SETFONT empties
// the cache and LB_SETITEMHEIGHT writes it directly.
int ItemHeight(HWND h, ListState* s) {
    if (s->itemHeight > 0)
        return s->itemHeight;
    HDC hdc = GetDC(h);
    HGDIOBJ old = SelectObject(hdc, FontOr(s->font));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(h, hdc);
    // At least 1, because Visible and ItemAt divide by this value.
    s->itemHeight = std::max<LONG>(1, tm.tmHeight);
    if (OwnerDraw(h)) {
        // A combo box's list is measured in the combo box's name.
        HWND named = s->combo ? s->combo : h;
        UINT type = s->combo ? static_cast<UINT>(ODT_COMBOBOX) : static_cast<UINT>(ODT_LISTBOX);
        MEASUREITEMSTRUCT mis{type, static_cast<UINT>(GetDlgCtrlID(named)), 0, 0, static_cast<UINT>(s->itemHeight), 0};
        // The combo box's parent does the measuring for a drop-down list, just as it does the
        // drawing in Paint.
        HWND owner = s->combo ? GetParent(s->combo) : GetParent(h);
        if (owner && SendMessage(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis)) >= 0 &&
            mis.itemHeight)
            s->itemHeight = static_cast<int>(mis.itemHeight);
    }
    return s->itemHeight;
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6, though Paint also draws the
// part of a seventh. The minimum of 1 keeps paging and clamping meaningful in a window lower than
// one row.
int Visible(HWND h, ListState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    return std::max(1, static_cast<int>(rc.bottom / ItemHeight(h, s)));
}

// Brings the scroll bar in line with the item count, the window height and top. It works from the
// remembered scrolls flag because ShowScrollBar switches WS_VSCROLL itself, so the style tells
// whether the bar shows now, not whether the list was created with one.
void UpdateScroll(HWND h, ListState* s) {
    if (!s->scrolls)
        return;
    bool needed = static_cast<int>(s->items.size()) > Visible(h, s);
    // Touches the bar only when its visibility has to change. With LBS_DISABLENOSCROLL it is never
    // hidden or shown here.
    if (needed != ((StyleOf(h) & WS_VSCROLL) != 0) && !(StyleOf(h) & LBS_DISABLENOSCROLL))
        ShowScrollBar(h, SB_VERT, needed);
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  static_cast<int>(s->items.size()) - 1,
                  static_cast<UINT>(Visible(h, s)),
                  s->top,
                  0};
    // An empty list would give a maximum of -1.
    if (si.nMax < 0)
        si.nMax = 0;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Clamps so that the last page stays full: 10 items with 4 visible allow a top of 0 to 6. Callers
// may therefore pass values out of range, as the scrolling code does.
void SetTop(HWND h, ListState* s, int top) {
    int maxTop = std::max(0, static_cast<int>(s->items.size()) - Visible(h, s));
    top = std::clamp(top, 0, maxTop);
    if (top != s->top) {
        s->top = top;
        InvalidateRect(h, nullptr, TRUE);
    }
    // Runs even when top did not move, since the item count or the window height may have changed.
    UpdateScroll(h, s);
}

// Scrolls by the least amount that shows the whole row. With 4 visible rows and top 0, index 9
// gives top 6, which puts it on the last line; an index above top becomes the first line.
void EnsureVisible(HWND h, ListState* s, int index) {
    if (index < 0)
        return;
    if (index < s->top)
        SetTop(h, s, index);
    else if (index >= s->top + Visible(h, s))
        SetTop(h, s, index - Visible(h, s) + 1);
}

// Any index outside 0 to the item count appends, which is how -1 comes to mean the end. Returns
// the index actually used.
int Insert(HWND h, ListState* s, int index, Item item) {
    if (index < 0 || index > static_cast<int>(s->items.size()))
        index = static_cast<int>(s->items.size());
    s->items.insert(s->items.begin() + index, std::move(item));
    // Keeps cur on the same item when one goes in at or before it. A cur of -1 is below every
    // index and stays as it is.
    if (s->cur >= index)
        ++s->cur;
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

// Finds the first item greater than the text, ignoring case, so equal texts keep the order in
// which they were added: adding "B" to "a", "b", "c" gives 2. The answer fits only while the items
// are already in order.
int SortedIndex(ListState* s, const std::string& text) {
    int i = 0;
    while (i < static_cast<int>(s->items.size()) && strcasecmp(s->items[i].text.c_str(), text.c_str()) <= 0)
        ++i;
    return i;
}

// Searches every item once, beginning after the given one and wrapping round, so the starting item
// itself is tried last. A non-exact search matches a prefix; both kinds ignore case.
int Find(ListState* s, int after, const char* text, bool exact) {
    int n = static_cast<int>(s->items.size());
    if (!text || n == 0)
        return LB_ERR;
    size_t len = strlen(text);
    for (int k = 1; k <= n; ++k) {
        // With 3 items and after = 1 the order is 2, 0, 1. With after = -1 it is 0, 1, 2.
        int i = ((after < 0 ? -1 : after) + k) % n;
        const std::string& t = s->items[i].text;
        if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0)
            return i;
    }
    return LB_ERR;
}

// Moves cur, scrolls it into view and repaints. In a single-selection list choosing the current
// item again does nothing and sends no notification. In a multiple-selection list only the caret
// moves here, so callers set the selected flags first.
void Select(HWND h, ListState* s, int index, bool notify) {
    if (index == s->cur && !MultiSel(h))
        return;
    if (MultiSel(h)) {
        s->cur = index;
    } else {
        s->cur = index;
    }
    EnsureVisible(h, s, index);
    InvalidateRect(h, nullptr, TRUE);
    if (notify)
        Notify(h, s, LBN_SELCHANGE);
}

// Turns a client point into an item index by its y coordinate, or -1 where no item lies.
int ItemAt(HWND h, ListState* s, POINT p) {
    RECT rc;
    GetClientRect(h, &rc);
    // Tested before dividing, because integer division rounds toward zero: -5 / 16 is 0 and would
    // hit the top row.
    if (p.y < 0)
        return -1;
    int i = s->top + p.y / ItemHeight(h, s);
    return i < static_cast<int>(s->items.size()) ? i : -1;
}

// Draws from top down to the first row that starts below the client area. Owner-drawn rows are
// handed to the owner one at a time with their state; the others are drawn here.
void Paint(HWND h, ListState* s, HDC given) {
    PaintScope p(h, s->font, given);
    HDC hdc = p.dc();
    RECT rc = p.client();
    // The colour request has to come before GetTextColor, since the answer may set the text colour
    // in this device context.
    HBRUSH brush = ParentBrush(s->combo ? s->combo : h, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &rc, brush);
    COLORREF textColour = GetTextColor(hdc); // as the colour request left it
    SetBkMode(hdc, TRANSPARENT);
    int ih = ItemHeight(h, s);
    bool enabled = IsWindowEnabled(h);
    for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
        // With top 3 and rows of 16, item 5 covers y 32 to 48.
        RECT item{0, (i - s->top) * ih, rc.right, (i - s->top + 1) * ih};
        if (item.top >= rc.bottom)
            break;
        // In a multiple-selection list the caret row can be unselected, so the highlight and the
        // focus mark are worked out separately.
        bool selected = MultiSel(h) ? s->items[i].selected : i == s->cur;
        bool caret = s->focus && i == s->cur;
        if (OwnerDraw(h)) {
            DRAWITEMSTRUCT dis{s->combo ? static_cast<UINT>(ODT_COMBOBOX) : static_cast<UINT>(ODT_LISTBOX),
                               static_cast<UINT>(GetDlgCtrlID(s->combo ? s->combo : h)),
                               static_cast<UINT>(i),
                               ODA_DRAWENTIRE,
                               0,
                               h,
                               hdc,
                               item,
                               s->items[i].data};
            if (selected)
                dis.itemState |= ODS_SELECTED;
            if (caret)
                dis.itemState |= ODS_FOCUS;
            if (!enabled)
                dis.itemState |= ODS_DISABLED;
            HWND owner = s->combo ? GetParent(s->combo) : GetParent(h);
            SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (selected) {
            FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            // Set again on every unselected row, or the highlight colour of a selected row above
            // would carry over.
            SetTextColor(hdc, enabled ? textColour : GetSysColor(COLOR_GRAYTEXT));
        }
        RECT t = item;
        t.left += 2;
        DrawText(hdc, s->items[i].text.c_str(), -1, &t,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((StyleOf(h) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
        if (caret)
            DrawFocusRect(hdc, &item);
    }
}

// Works out the new cur from the key and lets Select scroll, repaint and notify. Keys not listed,
// and any key in an empty list, do nothing. A cur of -1 is allowed for: Up and Down both land on
// item 0.
void KeyDown(HWND h, ListState* s, UINT vk) {
    int n = static_cast<int>(s->items.size());
    if (!n)
        return;
    int cur = s->cur;
    switch (vk) {
    case VK_UP:
        cur = std::max(0, cur - 1);
        break;
    case VK_DOWN:
        cur = std::min(n - 1, cur + 1);
        break;
    case VK_HOME:
        cur = 0;
        break;
    case VK_END:
        cur = n - 1;
        break;
    case VK_PRIOR:
        // A page moves one row less than the visible count, so one row stays in sight as context:
        // with 5 visible rows, Page Down from item 2 goes to 6 and Page Up from 6 goes back to 2.
        cur = std::max(0, cur - Visible(h, s) + 1);
        break;
    case VK_NEXT:
        cur = std::min(n - 1, std::max(0, cur) + Visible(h, s) - 1);
        break;
    case VK_SPACE:
        // Space toggles the caret item. The test on cur keeps an unset caret of -1 from being used
        // as an index.
        if (MultiSel(h) && cur >= 0) {
            s->items[cur].selected = !s->items[cur].selected;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, s, LBN_SELCHANGE);
        }
        return;
    default:
        return;
    }
    // In an extended list a plain move selects the target alone. The flags are set before Select
    // notifies, so a handler of LBN_SELCHANGE reads the new selection.
    if (MultiSel(h) && (StyleOf(h) & LBS_EXTENDEDSEL)) {
        for (auto& it : s->items)
            it.selected = false;
        s->items[cur].selected = true;
    }
    Select(h, s, cur, true);
}

// Creation, size and font.
Handled OnLifecycle(HWND h, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // Taken at creation, before UpdateScroll can switch the style bit.
        s->scrolls = StyleOf(h) & WS_VSCROLL;
        UpdateScroll(h, s);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        // Forces a new measurement with the new font, which for an owner-drawn list also asks the
        // owner again.
        s->itemHeight = 0;
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
        // Passes the current top through the clamp again: a taller window shows more rows, so the
        // largest allowed top gets smaller.
        SetTop(h, s, s->top);
        return 0;
    }
    return std::nullopt;
}

// Adding, removing, reading and finding items.
Handled OnItems(HWND h, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int n = static_cast<int>(s->items.size());
    auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<int>(i) < n; };
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        Item item;
        if (HasStrings(h))
            item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        else
            item.data = static_cast<ULONG_PTR>(lParam);
        // -1 makes Insert append, unless LBS_SORT picks a place below. LB_INSERTSTRING ignores
        // sorting and uses the caller's index.
        int index = msg == LB_INSERTSTRING ? static_cast<int>(static_cast<INT_PTR>(wParam)) : -1;
        if (msg == LB_ADDSTRING && (StyleOf(h) & LBS_SORT) && HasStrings(h))
            index = SortedIndex(s, item.text);
        // Refused here because Insert would quietly append instead.
        if (msg == LB_INSERTSTRING && index > n)
            return LB_ERR;
        return Insert(h, s, index, std::move(item));
    }
    case LB_DELETESTRING: {
        if (!valid(wParam))
            return LB_ERR;
        int i = static_cast<int>(wParam);
        // The owner hears of the deletion while the item still exists, so the message can carry
        // its data.
        if (OwnerDraw(h)) {
            DELETEITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(i), h,
                                 s->items[i].data};
            SendMessage(GetParent(h), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        s->items.erase(s->items.begin() + i);
        // Deleting the current item leaves none current; deleting an earlier one shifts cur down,
        // so with cur 5 deleting item 2 gives 4.
        if (s->cur == i)
            s->cur = -1;
        else if (s->cur > i)
            --s->cur;
        // Fewer items may make the old top too large.
        SetTop(h, s, s->top);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(s->items.size());
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = -1;
        s->top = 0;
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_GETTEXT:
        if (!valid(wParam) || !lParam)
            return LB_ERR;
        // Without strings the buffer receives the item's data value, and the result is that
        // value's size in bytes.
        if (!HasStrings(h)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = s->items[wParam].data;
            return sizeof(ULONG_PTR);
        }
        strcpy(reinterpret_cast<char*>(lParam), s->items[wParam].text.c_str());
        return static_cast<LRESULT>(s->items[wParam].text.size());
    case LB_GETTEXTLEN:
        return valid(wParam) ? static_cast<LRESULT>(s->items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
        return valid(wParam) ? static_cast<LRESULT>(s->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wParam))
            return LB_ERR;
        s->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCSTR>(lParam),
                    msg == LB_FINDSTRINGEXACT);
    }
    return std::nullopt;
}

// The selection and the caret, of single- and multiple-selection lists.
Handled OnSelection(HWND h, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int n = static_cast<int>(s->items.size());
    auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<int>(i) < n; };
    switch (msg) {
    case LB_SETCURSEL:
        if (MultiSel(h))
            return LB_ERR;
        // An index out of range, -1 included, clears the selection and still answers LB_ERR.
        if (!valid(wParam)) {
            s->cur = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        // No notification, since the program itself made the change.
        Select(h, s, static_cast<int>(wParam), false);
        return s->cur;
    // With nothing selected this is -1, the value of LB_ERR.
    case LB_GETCURSEL:
        if (MultiSel(h))
            return s->cur;
        return s->cur;
    case LB_SETSEL: {
        if (!MultiSel(h))
            return LB_ERR;
        // The item comes in lParam and the new state in wParam. An index of -1 applies to every
        // item and leaves the caret where it is.
        int i = static_cast<int>(static_cast<LONG>(lParam));
        if (i == -1) {
            for (auto& it : s->items)
                it.selected = wParam != 0;
        } else if (i >= 0 && i < n) {
            s->items[i].selected = wParam != 0;
            s->cur = i;
        } else {
            return LB_ERR;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL:
        if (!valid(wParam))
            return LB_ERR;
        return MultiSel(h) ? s->items[wParam].selected : static_cast<int>(wParam) == s->cur;
    case LB_GETSELCOUNT: {
        if (!MultiSel(h))
            return LB_ERR;
        int count = 0;
        for (auto& it : s->items)
            count += it.selected;
        return count;
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(h))
            return LB_ERR;
        int count = 0;
        auto* out = reinterpret_cast<int*>(lParam);
        // wParam is how many indices the caller's array can take; selected items beyond that are
        // left out.
        for (int i = 0; i < n && count < static_cast<int>(wParam); ++i)
            if (s->items[i].selected)
                out[count++] = i;
        return count;
    }
    case LB_SELECTSTRING: {
        int i = Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LPCSTR>(lParam), false);
        if (i != LB_ERR && !MultiSel(h))
            Select(h, s, i, false);
        return i;
    }
    case LB_SETCARETINDEX:
        if (!valid(wParam))
            return LB_ERR;
        s->cur = static_cast<int>(wParam);
        EnsureVisible(h, s, s->cur);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCARETINDEX:
        return s->cur;
    }
    return std::nullopt;
}

// The first shown item, item heights and places, and scrolling.
Handled OnScrolling(HWND h, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int n = static_cast<int>(s->items.size());
    auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<int>(i) < n; };
    switch (msg) {
    case LB_GETTOPINDEX:
        return s->top;
    case LB_SETTOPINDEX:
        // 0 is accepted even when the list is empty and has no valid index.
        if (!valid(wParam) && wParam != 0)
            return LB_ERR;
        SetTop(h, s, static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight(h, s);
    case LB_SETITEMHEIGHT:
        // Goes straight into the cache, so it replaces any measured height until the next
        // WM_SETFONT.
        s->itemHeight = std::clamp(static_cast<int>(LOWORD(lParam)), 1, 255);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(wParam) || !lParam)
            return LB_ERR;
        RECT rc;
        GetClientRect(h, &rc);
        int ih = ItemHeight(h, s);
        // Rows scrolled off the top get negative places: with top 3 and rows of 16, item 1 lies at
        // -32 to -16.
        int y = (static_cast<int>(wParam) - s->top) * ih;
        *reinterpret_cast<RECT*>(lParam) = RECT{0, y, rc.right, y + ih};
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        int i = ItemAt(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The high word tells a hit (0) from a miss (1). A miss carries the last index, or 0 for
        // an empty list.
        return i < 0 ? MAKELRESULT(std::max(0, n - 1), 1) : MAKELRESULT(i, 0);
    }
    case WM_VSCROLL: {
        // The cases may step outside the range, as SB_BOTTOM does with n; SetTop clamps the result
        // once for all of them.
        int top = s->top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= Visible(h, s);
            break;
        case SB_PAGEDOWN:
            top += Visible(h, s);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = HIWORD(wParam);
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = n;
            break;
        }
        SetTop(h, s, top);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch of WHEEL_DELTA moves three rows. Multiplying before dividing lets a
        // third of a notch still move one row.
        SetTop(h, s, s->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
    }
    return std::nullopt;
}

// Focus, clicks, tracking in a dropped-down list, and keys.
Handled OnInput(HWND h, ListState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        s->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, s, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A drop-down list leaves the focus where it is.
        if (!s->combo)
            SetFocus(h);
        int i = ItemAt(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (i < 0)
            return 0;
        if (MultiSel(h)) {
            // In an extended list a plain click clears the rest and selects one item; with Ctrl it
            // toggles that item. In an LBS_MULTIPLESEL list each click toggles.
            if ((StyleOf(h) & LBS_EXTENDEDSEL) && !(wParam & MK_CONTROL))
                for (auto& it : s->items)
                    it.selected = false;
            s->items[i].selected =
                (StyleOf(h) & LBS_EXTENDEDSEL) && !(wParam & MK_CONTROL) ? true : !s->items[i].selected;
            s->cur = i;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, s, LBN_SELCHANGE);
        } else if (i != s->cur) {
            Select(h, s, i, true);
        }
        if (msg == WM_LBUTTONDBLCLK)
            Notify(h, s, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE:
        // While tracking, the highlight follows the mouse without any notification. Leaving the
        // items keeps the last one highlighted.
        if (s->tracking) {
            int i = ItemAt(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (i >= 0 && i != s->cur) {
                s->cur = i;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_KEYDOWN:
        KeyDown(h, s, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        char text[2] = {static_cast<char>(wParam), 0};
        if (wParam < 0x20 || wParam > 0x7E)
            return 0;
        // Starting from cur makes a repeated letter walk through the matches: with "Ant", "Apple",
        // "Bat" and cur 0, A goes to 1 and the next A back to 0.
        int i = Find(s, s->cur, text, false);
        if (i != LB_ERR && !MultiSel(h))
            Select(h, s, i, true);
        return 0;
    }
    }
    return std::nullopt;
}

} // namespace

// Once set, the combo box receives the notifications, and its parent does the measuring and
// drawing of owner-drawn items.
void SetListBoxCombo(HWND list, HWND combo) {
    if (ListState* s = StateOf<ListState>(list))
        s->combo = combo;
}

void ListBoxTrack(HWND list, bool on) {
    if (ListState* s = StateOf<ListState>(list))
        s->tracking = on;
}

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<ListState> s(h, msg);
    // Without state there is nothing for the handlers to work on, so the message gets default
    // treatment.
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    // An empty result means "not mine"; a result of 0 still counts as handled. No message is
    // claimed by two handlers, so their order is free.
    for (auto handler : {OnLifecycle, OnItems, OnSelection, OnScrolling, OnInput})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::user

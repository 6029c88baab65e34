// List view geometry: row height, columns from the header, scrolling and hit tests.
#include "platform/comctl/ListViewInternal.h"

namespace tlx::comctl::listview {

// Translates between row and column indexes and client pixels, and keeps the scroll position
// within the content. The header control owns the column widths and order, so column geometry is
// asked of it and shifted by the horizontal offset, while rows are placed from the first row shown
// and a common height. Layout places the header and then lets UpdateScrollBars settle bars and
// offsets; SetTop and SetXOffset are the way to scroll, since they clamp, repaint and update the
// bars.
int RowHeight(HWND h, const State& s) {
    if (s.rowHeight > 0)
        return s.rowHeight;
    int text = FontHeight(h, s.font) + 3;
    int cx = 0, cy = 0;
    if (s.images[LVSIL_SMALL])
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
    // The taller of text and icon wins, with a spare pixel for the icon: a font height of 16 gives
    // 19, which holds a 16 pixel icon (17), while a 32 pixel icon makes the row 33.
    s.rowHeight = std::max(text, cy + 1);
    return s.rowHeight;
}

int HeaderHeight(const State& s) {
    if (!s.header || !IsWindowVisible(s.header))
        return 0;
    RECT r;
    GetWindowRect(s.header, &r);
    return r.bottom - r.top;
}

int VisibleRows(HWND h, const State& s) {
    RECT c;
    GetClientRect(h, &c);
    // A row cut off at the bottom does not count: a client height of 205, a header of 20 and rows
    // of 19 give 9. The minimum of 1 keeps a tiny window from yielding zero or a negative page.
    return std::max(1, (c.bottom - HeaderHeight(s)) / RowHeight(h, s));
}

std::vector<int> DisplayOrder(const State& s) {
    // The result is indexed by display position and holds column indexes, so order[0] is the
    // leftmost column.
    std::vector<int> order(s.columns.size());
    if (!order.empty() && s.header)
        SendMessage(s.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}

int TotalWidth(const State& s) {
    int total = 0;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        RECT r{};
        SendMessage(s.header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        // The columns may be in any display order, so the width is the furthest right edge, not
        // that of the last index.
        total = std::max<int>(total, r.right);
    }
    return total;
}

RECT ColumnRect(HWND h, const State& s, int column) {
    RECT r{};
    SendMessage(s.header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    RECT c;
    GetClientRect(h, &c);
    // The header reports unscrolled positions: a column from 100 to 180 with an offset of 30 comes
    // out at 70 to 150. Top and bottom span the rows area, and painting a cell replaces them with
    // those of its row.
    return RECT{r.left - s.xOffset, HeaderHeight(s), r.right - s.xOffset, c.bottom};
}

RECT RowRect(HWND h, const State& s, int item) {
    int rh = RowHeight(h, s);
    // Rows above the first one shown get a top above the header's lower edge: with a header of 20,
    // rows of 19 and row 5 first, row 7 starts at 58 and row 2 at -37.
    int top = HeaderHeight(s) + (item - s.top) * rh;
    int width = s.columns.empty() ? 0 : TotalWidth(s);
    return RECT{-s.xOffset, top, width - s.xOffset, top + rh};
}

void Layout(HWND h, State& s) {
    // Moving the header and showing scroll bars can send size messages that lead back here, so a
    // nested call returns at once.
    if (s.layingOut || !s.header)
        return;
    s.layingOut = true;
    RECT c;
    GetClientRect(h, &c);
    RECT area{-s.xOffset, 0, std::max<LONG>(c.right, TotalWidth(s) + 0), c.bottom};
    WINDOWPOS wp{};
    HDLAYOUT layout{&area, &wp};
    bool hidden = GetWindowLong(h, GWL_STYLE) & LVS_NOCOLUMNHEADER;
    SendMessage(s.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    // The header is shifted left by the offset, so it is widened by as much: for a client of 300
    // and an offset of 50 it runs from -50 for 350 pixels and still reaches the right edge.
    SetWindowPos(s.header, nullptr, wp.x, wp.y, std::max<int>(wp.cx, c.right + s.xOffset), wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    UpdateScrollBars(h, s);
    s.layingOut = false;
}

void UpdateScrollBars(HWND h, State& s) {
    if (GetWindowLong(h, GWL_STYLE) & LVS_NOSCROLL)
        return;
    RECT c;
    GetClientRect(h, &c);
    int count = Count(h, s);
    int visible = VisibleRows(h, s);
    int total = TotalWidth(s);
    // A bar shows while its content does not fit; showing one narrows the client, so look twice.
    for (int pass = 0; pass < 2; ++pass) {
        // For example, content 290 wide fits a client of 300 until the vertical bar takes 17
        // pixels and leaves 283; the second pass then sees that the horizontal bar is needed too.
        bool needV = count > visible;
        bool needH = total > c.right;
        LONG style = GetWindowLong(h, GWL_STYLE);
        if (needV != ((style & WS_VSCROLL) != 0))
            ShowScrollBar(h, SB_VERT, needV);
        if (needH != ((style & WS_HSCROLL) != 0))
            ShowScrollBar(h, SB_HORZ, needH);
        GetClientRect(h, &c);
        visible = VisibleRows(h, s);
    }
    // After rows are removed or the window grows, this pulls the list back so the last page stays
    // full: 50 rows with 10 visible allow a top of at most 40.
    s.top = std::clamp(s.top, 0, std::max(0, count - visible));
    s.xOffset = std::clamp(s.xOffset, 0, std::max(0, total - static_cast<int>(c.right)));
    // With a maximum of count - 1 and a page of the visible rows, the thumb stops at count -
    // visible, the same limit as the clamp above.
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(visible), s.top,
                 0};
    SetScrollInfo(h, SB_VERT, &v, TRUE);
    SCROLLINFO hz{
        sizeof hz, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1), static_cast<UINT>(c.right), s.xOffset, 0};
    SetScrollInfo(h, SB_HORZ, &hz, TRUE);
}

void SetTop(HWND h, State& s, int top) {
    top = std::clamp(top, 0, std::max(0, Count(h, s) - VisibleRows(h, s)));
    if (top == s.top)
        return;
    s.top = top;
    RECT c;
    GetClientRect(h, &c);
    // Vertical scrolling leaves the header alone, so only the area below it is repainted.
    c.top = HeaderHeight(s);
    InvalidateRect(h, &c, TRUE);
    UpdateScrollBars(h, s);
}

void SetXOffset(HWND h, State& s, int x) {
    RECT c;
    GetClientRect(h, &c);
    x = std::clamp(x, 0, std::max(0, TotalWidth(s) - static_cast<int>(c.right)));
    if (x == s.xOffset)
        return;
    s.xOffset = x;
    // Layout moves the header by the new offset, keeping it lined up with the cells, and updates
    // the bars.
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

bool EnsureVisible(HWND h, State& s, int item, bool partialOk) {
    if (!ValidItem(h, s, item))
        return false;
    int visible = VisibleRows(h, s);
    if (item < s.top) {
        SetTop(h, s, item);
    } else if (item >= s.top + visible) {
        RECT c;
        GetClientRect(h, &c);
        bool partlyShown = RowRect(h, s, item).top < c.bottom;
        // The row is brought in as the last whole one: with 10 visible, row 12 gives a top of 3
        // and shows 3 to 12. With partialOk a row cut off at the bottom is left where it is.
        if (!(partialOk && partlyShown))
            SetTop(h, s, item - visible + 1);
    }
    return true;
}

void InvalidateItem(HWND h, const State& s, int item) {
    RECT r = RowRect(h, s, item);
    RECT c;
    GetClientRect(h, &c);
    // The strip covers the full client width, including the space beside the last column.
    r.left = 0;
    r.right = c.right;
    if (r.bottom > HeaderHeight(s) && r.top < c.bottom)
        InvalidateRect(h, &r, TRUE);
}

int HitTest(HWND h, const State& s, LVHITTESTINFO* info, bool subItems) {
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = -1;
    RECT c;
    GetClientRect(h, &c);
    POINT p = info->pt;
    if (p.y < HeaderHeight(s))
        info->flags |= LVHT_ABOVE;
    if (p.y >= c.bottom)
        info->flags |= LVHT_BELOW;
    if (p.x < 0)
        info->flags |= LVHT_TOLEFT;
    if (p.x >= c.right)
        info->flags |= LVHT_TORIGHT;
    if (info->flags)
        return -1;
    // The inverse of RowRect: with a header of 20, rows of 19 and row 5 first, y 58 gives 38 / 19
    // = 2 and so row 7. The checks above rule out a y inside the header, so the difference is not
    // negative.
    int item = s.top + (p.y - HeaderHeight(s)) / RowHeight(h, s);
    if (!ValidItem(h, s, item)) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    int column = -1;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        RECT r = ColumnRect(h, s, static_cast<int>(i));
        if (p.x >= r.left && p.x < r.right)
            column = static_cast<int>(i);
    }
    bool fullRow = s.exStyle & LVS_EX_FULLROWSELECT;
    // Without full-row selection a point on another column is a miss, unless the caller asks for
    // sub-items.
    if (column < 0 || (column != 0 && !fullRow && !subItems)) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->iItem = item;
    // A column names the sub-item it shows, which need not equal the column's own index.
    info->iSubItem = s.columns[static_cast<size_t>(column)].subItem;
    info->flags = LVHT_ONITEMLABEL;
    if (column == 0 && s.images[LVSIL_SMALL]) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
        RECT r = ColumnRect(h, s, 0);
        // With the column's left edge at 0 and icons 16 wide, x below 18 is the icon and the rest
        // is the label.
        if (p.x < r.left + 2 + cx)
            info->flags = LVHT_ONITEMICON;
    }
    return item;
}

} // namespace tlx::comctl::listview

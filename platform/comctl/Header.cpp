// The header control: column titles in a row of buttons, sized by dragging their dividers and reordered
// by dragging the titles, with HDN_ notifications to the parent.
#include "platform/comctl/ComctlInternal.h"

#include <numeric>
#include <vector>

namespace tlx::comctl {

namespace {

// Runs a header window from per-window state: a list of columns plus a separate list of display
// positions, so reordering titles never changes a column's index. HeaderProc offers each message
// to four handler groups in turn and passes what they leave to the default procedure along with a
// paint callback. A mouse press moves the state from None to Item or Divider, and an Item press
// may become a Drag; button release or loss of capture ends it. Width, item and order requests go
// through Change, which asks the parent before touching the column.
struct Column {
    std::string text;
    int width = 50;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = 0;
};

// Item is a title held down, and it turns into Drag once the mouse has moved far enough and the
// parent agrees. Divider is a width being dragged. Only None means that no gesture is running.
enum class Press { None, Item, Divider, Drag };

struct HeaderState {
    std::vector<Column> columns;
    // Holds each column index exactly once, so it has the same length as columns. Insert, Delete,
    // MoveToOrder and HDM_SETORDERARRAY keep it so, and OrderOf's result is used as an erase
    // position on the strength of it.
    std::vector<int> order; // display position -> column index
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    Press press = Press::None;
    // -1 while press is None; otherwise a column index, not a display position.
    int pressed = -1;   // the column pressed or sized
    int startX = 0;     // where the press began
    // Also the width to go back to when the parent refuses the new one or the capture is lost.
    int startWidth = 0; // the sized column's width when the press began
    // -1 outside a drag, which also keeps Paint from drawing the drop bar.
    int dropOrder = -1; // display position a dragged title would land on
};

constexpr int kDividerSlack = 4; // pixels either side of a divider that grab it

// Adds up the widths in display order until it meets the column, since no positions are stored.
// With order {1, 0} and widths 50 and 80, column 0 starts at x = 80. An index that is not in the
// order gives an empty rectangle.
RECT ItemRect(HWND h, const HeaderState& s, int index) {
    RECT client;
    GetClientRect(h, &client);
    int x = 0;
    for (int col : s.order) {
        if (col == index)
            return RECT{x, 0, x + s.columns[col].width, client.bottom};
        x += s.columns[col].width;
    }
    return RECT{0, 0, 0, 0};
}

// The inverse of s.order[position]: a linear search for a column index, with -1 when it is absent.
int OrderOf(const HeaderState& s, int index) {
    for (size_t i = 0; i < s.order.size(); ++i)
        if (s.order[i] == index)
            return static_cast<int>(i);
    return -1;
}

// Fills an HDITEM with the fields its mask asks for.
void Describe(const HeaderState& s, int index, HDITEM* item) {
    const Column& c = s.columns[index];
    if (item->mask & HDI_WIDTH)
        item->cxy = c.width;
    if (item->mask & HDI_TEXT)
        CopyOut(c.text, item->pszText, item->cchTextMax);
    if (item->mask & HDI_FORMAT)
        item->fmt = c.fmt;
    if (item->mask & HDI_LPARAM)
        item->lParam = c.lParam;
    if (item->mask & HDI_IMAGE)
        item->iImage = c.image;
    if (item->mask & HDI_ORDER)
        item->iOrder = OrderOf(s, index);
}

// Returns the parent's answer. Callers that ask permission read nonzero as a refusal, while those
// that merely report ignore it. The data pointer is handed on as it is, so the parent can write
// into the caller's HDITEM.
LRESULT Notify(HWND h, UINT code, int item, HDITEM* data = nullptr, int button = 0) {
    NMHEADER nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = data;
    return SendNotify(h, &nm.hdr, code);
}

// The upper bound is size - 1 because the column leaves the list before it goes back in. Moving
// column 0 to position 2 in {0, 1, 2} gives {1, 2} after the erase and {1, 2, 0} after the insert.
// The index must name an existing column.
void MoveToOrder(HeaderState& s, int index, int order) {
    order = std::clamp(order, 0, static_cast<int>(s.order.size()) - 1);
    s.order.erase(s.order.begin() + OrderOf(s, index));
    s.order.insert(s.order.begin() + order, index);
}

// The column's fields that the record's mask names, but its order.
void Apply(Column& c, const HDITEM& in) {
    // Negative widths become zero, so the running sums of widths in painting and hit testing never
    // step back.
    if (in.mask & HDI_WIDTH)
        c.width = std::max(0, in.cxy);
    if (in.mask & HDI_TEXT)
        c.text = CopyText(in.pszText);
    if (in.mask & HDI_FORMAT)
        c.fmt = in.fmt;
    if (in.mask & HDI_LPARAM)
        c.lParam = in.lParam;
    if (in.mask & HDI_IMAGE)
        c.image = in.iImage;
}

// Applies the masked fields of an item, with HDN_ITEMCHANGING (which may refuse) and HDN_ITEMCHANGED.
bool Change(HWND h, HeaderState& s, int index, const HDITEM& in) {
    // The parent gets a copy, because in is const and may be the caller's own record. What the
    // parent writes into the copy is not applied to the column, but the same copy goes out again
    // with HDN_ITEMCHANGED.
    HDITEM copy = in;
    if (Notify(h, HDN_ITEMCHANGING, index, &copy))
        return false;
    Apply(s.columns[index], in);
    // Order is handled apart from Apply because it lives in the state's order list and not in the
    // Column.
    if (in.mask & HDI_ORDER)
        MoveToOrder(s, index, in.iOrder);
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, HDN_ITEMCHANGED, index, &copy);
    return true;
}

// Returns the index the column really got, or -1 for a null record or negative index. An index
// past the end is cut to the count, so a large one appends.
int Insert(HWND h, HeaderState& s, int index, const HDITEM* in) {
    if (!in || index < 0)
        return -1;
    index = std::min(index, static_cast<int>(s.columns.size()));
    Column c;
    Apply(c, *in);
    s.columns.insert(s.columns.begin() + index, c);
    // Columns at or after the new one have moved up by one, so their entries must follow before
    // the new index goes in. Inserting at index 1 into order {1, 0} first gives {2, 0}; without
    // HDI_ORDER the new column then goes last, giving {2, 0, 1}.
    for (int& o : s.order)
        if (o >= index)
            ++o;
    // Unlike in MoveToOrder, the bound is the full size: the new column is not in the list yet, so
    // the position after the last is valid.
    int order = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, static_cast<int>(s.order.size()))
                                       : static_cast<int>(s.order.size());
    s.order.insert(s.order.begin() + order, index);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

bool Delete(HWND h, HeaderState& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.columns.size()))
        return false;
    // The position must be looked up before the renumbering, while the entries still match the old
    // indices. Deleting column 1 from order {2, 0, 1} leaves {2, 0}, which the loop turns into {1,
    // 0}.
    s.order.erase(s.order.begin() + OrderOf(s, index));
    for (int& o : s.order)
        if (o > index)
            --o;
    s.columns.erase(s.columns.begin() + index);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

// What a client point is on: the flags of HDHITTESTINFO, and the column.
UINT HitTest(HWND h, const HeaderState& s, POINT p, int* item) {
    RECT client;
    GetClientRect(h, &client);
    *item = -1;
    UINT flags = 0;
    if (p.y < 0)
        flags |= HHT_ABOVE;
    if (p.y >= client.bottom)
        flags |= HHT_BELOW;
    if (p.x < 0)
        flags |= HHT_TOLEFT;
    if (p.x >= client.right)
        flags |= HHT_TORIGHT;
    // Outside the client area the direction flags can combine, such as above and to the left, and
    // the item stays -1.
    if (flags)
        return flags;
    // A divider belongs to the column on its left; a zero-width column is found by the divider after it.
    int x = 0;
    for (size_t i = 0; i < s.order.size(); ++i) {
        int col = s.order[i];
        int right = x + s.columns[col].width;
        // Dividers are tested before titles, so the edges of a title belong to its dividers. For a
        // first column 50 wide, x from 46 to 53 is on the divider and x from 4 to 45 is on the
        // title unless a zero-width column precedes it.
        if (p.x >= right - kDividerSlack && p.x < right + kDividerSlack) {
            int last = col;
            // Takes the last of the zero-width columns that directly follow, so hidden columns can
            // be dragged open one at a time from the rightmost. With widths 50, 0, 0 the third
            // column is reported, as HHT_ONDIVOPEN.
            for (size_t j = i + 1; j < s.order.size() && s.columns[s.order[j]].width == 0; ++j)
                last = s.order[j];
            *item = last;
            return last == col ? HHT_ONDIVIDER : HHT_ONDIVOPEN;
        }
        if (p.x >= x && p.x < right) {
            *item = col;
            return HHT_ONHEADER;
        }
        x = right;
    }
    // Inside the client area but to the right of the last column and its divider slack.
    return HHT_NOWHERE;
}

// Finds the position whose left half, or the right half of the one before it, holds x. With widths
// 100 and 60, x below 50 gives 0 and anything further right gives 1, as the last position also
// takes everything beyond it. A header without columns gives -1.
int DisplayOrderAt(HWND h, const HeaderState& s, int x) {
    int left = 0;
    for (size_t i = 0; i < s.order.size(); ++i) {
        int w = s.columns[s.order[i]].width;
        if (x < left + w / 2)
            return static_cast<int>(i);
        left += w;
    }
    (void)h;
    return static_cast<int>(s.order.size()) - 1;
}

void Paint(HWND h, HeaderState& s, HDC given) {
    tlx::user::PaintScope p(h, s.font, given);
    HDC hdc = p.dc();
    RECT client = p.client();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    int x = 0;
    bool buttons = GetWindowLong(h, GWL_STYLE) & HDS_BUTTONS;
    for (int col : s.order) {
        const Column& c = s.columns[col];
        RECT r{x, 0, x + c.width, client.bottom};
        x = r.right;
        // A zero-width column takes no room and would otherwise still get an edge and text drawn.
        if (c.width == 0)
            continue;
        // Only titles in a header with HDS_BUTTONS look pressed; once the press becomes a Drag the
        // title is drawn raised again.
        bool down = buttons && s.press == Press::Item && s.pressed == col;
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | (down ? 0 : BF_SOFT));
        // The text and image shift by one pixel right and down while pressed, to match the sunken
        // edge.
        RECT t{r.left + 6 + (down ? 1 : 0), r.top + (down ? 1 : 0), r.right - 6, r.bottom};
        if ((c.fmt & HDF_IMAGE) && s.images) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s.images, &cx, &cy);
            ImageList_Draw(s.images, c.image, hdc, t.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
            // The text starts after the image, four pixels on, so the two do not overlap.
            t.left += cx + 4;
        }
        UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                               : DT_LEFT;
        DrawText(hdc, c.text.c_str(), -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // In a row 20 high the middle is y = 10, so an up arrow has its base at 12 and its tip at
        // 8, and a down arrow the reverse. HDF_SORTUP wins if both flags are set.
        if (c.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            // A small triangle at the right edge shows the sort direction.
            int cxm = r.right - 12, cym = (r.top + r.bottom) / 2;
            bool up = c.fmt & HDF_SORTUP;
            POINT tri[3] = {
                {cxm - 4, up ? cym + 2 : cym - 2}, {cxm + 4, up ? cym + 2 : cym - 2}, {cxm, up ? cym - 2 : cym + 2}};
            // The old brush and pen go back afterwards so the DC is returned as it was found.
            // NULL_PEN leaves the triangle without an outline.
            HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
            Polygon(hdc, tri, 3);
            SelectObject(hdc, oldPen);
            SelectObject(hdc, oldBrush);
        }
    }
    // Covers the space after the last column with one raised blank, so the row looks continuous.
    if (x < client.right) {
        RECT rest{x, 0, client.right, client.bottom};
        DrawEdge(hdc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    if (s.press == Press::Drag && s.dropOrder >= 0) {
        // The place a dragged title would land: a bar at the left edge of that position.
        int left = 0;
        for (int i = 0; i < s.dropOrder; ++i)
            left += s.columns[s.order[i]].width;
        // The bar is two pixels wide around the boundary; at position 0 the part left of the
        // client area is cut off.
        RECT bar{std::max(0, left - 1), 0, left + 1, client.bottom};
        FillSolid(hdc, bar, GetSysColor(COLOR_HIGHLIGHT));
    }
}

// Measures from the start of the press and not from the last move, so rounding at zero leaves no
// drift. A column 80 wide pressed at x = 200 is 50 wide at x = 170, and 0 at x = 100.
void SetWidthTracked(HWND h, HeaderState& s, int x) {
    int width = std::max(0, s.startWidth + x - s.startX);
    HDITEM item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    // With HDS_FULLDRAG each move is a real change, with HDN_ITEMCHANGING and HDN_ITEMCHANGED.
    // Otherwise the parent sees HDN_TRACK, and a nonzero answer leaves the width as it was for
    // that move.
    if (GetWindowLong(h, GWL_STYLE) & HDS_FULLDRAG) {
        Change(h, s, s.pressed, item);
    } else if (!Notify(h, HDN_TRACK, s.pressed, &item)) {
        s.columns[s.pressed].width = width; // drawn at the new width; HDN_ITEMCHANGED comes at the end
        InvalidateRect(h, nullptr, TRUE);
    }
}

// Adding, removing, reading, changing and ordering the columns.
Handled OnItems(HWND h, HeaderState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int count = static_cast<int>(s.columns.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case HDM_GETITEMCOUNT:
        return count;
    case HDM_INSERTITEM:
        return Insert(h, s, static_cast<int>(wParam), reinterpret_cast<const HDITEM*>(lParam));
    case HDM_DELETEITEM:
        return Delete(h, s, static_cast<int>(wParam));
    case HDM_GETITEM:
        if (!valid(wParam) || !lParam)
            return FALSE;
        Describe(s, static_cast<int>(wParam), reinterpret_cast<HDITEM*>(lParam));
        return TRUE;
    case HDM_SETITEM:
        if (!valid(wParam) || !lParam)
            return FALSE;
        return Change(h, s, static_cast<int>(wParam), *reinterpret_cast<const HDITEM*>(lParam));
    case HDM_GETITEMRECT:
        if (!valid(wParam) || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(h, s, static_cast<int>(wParam));
        return TRUE;
    case HDM_ORDERTOINDEX:
        // A position out of range comes back unchanged instead of as an error value.
        return valid(wParam) ? s.order[wParam] : static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
        // The caller must state the exact column count, as it tells how many ints the array has
        // room for.
        if (static_cast<int>(wParam) != count || !lParam)
            return FALSE;
        std::copy(s.order.begin(), s.order.end(), reinterpret_cast<int*>(lParam));
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        if (static_cast<int>(wParam) != count || !lParam)
            return FALSE;
        std::vector<int> next(reinterpret_cast<const int*>(lParam), reinterpret_cast<const int*>(lParam) + count);
        // Sorting a copy and comparing it with 0, 1, ..., count - 1 rejects repeats and indices
        // out of range in one test. {2, 0, 1} passes, {0, 0, 2} does not, and the current order is
        // kept on failure.
        std::vector<int> sorted = next;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(static_cast<size_t>(count));
        std::iota(expected.begin(), expected.end(), 0);
        if (sorted != expected)
            return FALSE; // every column exactly once
        s.order = next;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    }
    return std::nullopt;
}

// The header's place in its parent, hit tests, the image list and the font.
Handled OnLayout(HWND h, HeaderState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        RECT& r = *layout->prc;
        // A hidden header keeps its place in the layout but takes no height. Otherwise a font
        // height of 16 gives a header 23 high.
        int height = (GetWindowLong(h, GWL_STYLE) & HDS_HIDDEN) ? 0 : FontHeight(h, s.font) + 7;
        *layout->pwpos = WINDOWPOS{h, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE};
        // The caller's rectangle shrinks to what is left below the header, so this must come after
        // its old top has gone into the WINDOWPOS.
        r.top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info)
            return -1;
        info->flags = HitTest(h, s, info->pt, &info->iItem);
        return info->iItem;
    }
    case HDM_SETIMAGELIST: {
        // The previous list is handed back and not destroyed here; the header only borrows the
        // handle.
        HIMAGELIST old = s.images;
        s.images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s.images);
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    }
    return std::nullopt;
}

// Pressing a column or a divider, and the cursor over a divider.
Handled OnPress(HWND h, HeaderState& s, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int item;
        UINT where = HitTest(h, s, p, &item);
        if (where & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            // The double-click message takes the place of the second button-down, so it must end
            // here without starting a press.
            if (msg == WM_LBUTTONDBLCLK) {
                Notify(h, HDN_DIVIDERDBLCLICK, item);
                return 0;
            }
            HDITEM info{};
            info.mask = HDI_WIDTH;
            info.cxy = s.columns[item].width;
            if (Notify(h, HDN_BEGINTRACK, item, &info))
                return 0; // the parent keeps the width
            s.press = Press::Divider;
            s.pressed = item;
            s.startX = p.x;
            // Read after HDN_BEGINTRACK, so a width the parent sets while handling it is the one
            // the drag starts from.
            s.startWidth = s.columns[item].width;
            SetCapture(h);
        } else if (where & HHT_ONHEADER) {
            if (msg == WM_LBUTTONDBLCLK) {
                Notify(h, HDN_ITEMDBLCLICK, item);
                return 0;
            }
            s.press = Press::Item;
            s.pressed = item;
            s.startX = p.x;
            SetCapture(h);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no mouse position, so it is fetched and converted to client
        // coordinates.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(h, &p);
        int item;
        // While a divider is being dragged the sizing cursor stays even when the mouse is away
        // from it. In that case HitTest is skipped.
        if (s.press == Press::Divider || (HitTest(h, s, p, &item) & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        break;
    }
    }
    return std::nullopt;
}

// Dragging a divider or a column, letting go, and losing the mouse on the way.
Handled OnDrag(HWND h, HeaderState& s, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEMOVE: {
        if (GetCapture() != h)
            return 0;
        int x = GET_X_LPARAM(lParam);
        if (s.press == Press::Divider) {
            // Small movements up to SM_CXDRAG still count as a click. If the parent refuses
            // HDN_BEGINDRAG, the press stays an Item, so the next move beyond the limit asks
            // again.
            SetWidthTracked(h, s, x);
        } else if (s.press == Press::Item && (GetWindowLong(h, GWL_STYLE) & HDS_DRAGDROP) &&
                   std::abs(x - s.startX) > GetSystemMetrics(SM_CXDRAG)) {
            if (!Notify(h, HDN_BEGINDRAG, s.pressed)) {
                s.press = Press::Drag;
                s.dropOrder = DisplayOrderAt(h, s, x);
                InvalidateRect(h, nullptr, TRUE);
            }
        } else if (s.press == Press::Drag) {
            int order = DisplayOrderAt(h, s, x);
            if (order != s.dropOrder) {
                s.dropOrder = order;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (GetCapture() != h)
            return 0;
        Press press = s.press;
        int item = s.pressed;
        int x = GET_X_LPARAM(lParam);
        POINT p{x, GET_Y_LPARAM(lParam)};
        // The press is cleared before ReleaseCapture because that sends WM_CAPTURECHANGED straight
        // back to this window, which would treat a press still running as cancelled. The local
        // copies carry the gesture on.
        s.press = Press::None;
        s.pressed = -1;
        ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        if (press == Press::Divider) {
            HDITEM info{};
            info.mask = HDI_WIDTH;
            info.cxy = std::max(0, s.startWidth + x - s.startX);
            if (Notify(h, HDN_ENDTRACK, item, &info)) {
                s.columns[item].width = s.startWidth;
            } else {
                s.columns[item].width = s.startWidth; // so HDN_ITEMCHANGING sees the old width
                Change(h, s, item, info);
            }
        } else if (press == Press::Drag) {
            HDITEM info{};
            info.mask = HDI_ORDER;
            info.iOrder = s.dropOrder;
            s.dropOrder = -1;
            // The parent may rewrite iOrder in the record, and the value it leaves is the one
            // used; a negative one cancels the move.
            if (!Notify(h, HDN_ENDDRAG, item, &info) && info.iOrder >= 0)
                MoveToOrder(s, item, info.iOrder);
        } else if (press == Press::Item) {
            int under;
            // A click needs the release to be on the same title as the press. Letting go on a
            // divider or another column sends nothing.
            if ((HitTest(h, s, p, &under) & HHT_ONHEADER) && under == item)
                Notify(h, HDN_ITEMCLICK, item);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the gesture is undone: a dragged divider returns to
        // its starting width and a dragged title stays where it was. After a normal release press
        // is already None and nothing happens here.
        if (s.press != Press::None && reinterpret_cast<HWND>(lParam) != h) {
            if (s.press == Press::Divider)
                s.columns[s.pressed].width = s.startWidth;
            s.press = Press::None;
            s.pressed = -1;
            s.dropOrder = -1;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<HeaderState> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    HeaderState& s = *ref;
    // An empty Handled means the message was not taken, while a result of 0 counts as an answer
    // and ends the loop. No message is handled in two groups, so their order does not matter.
    for (auto handler : {OnItems, OnLayout, OnPress, OnDrag})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

// The list view's window procedure: items, columns, states, colours and image lists through LVM_
// messages, the header's notifications turned into the list's own, scrolling.
#include "platform/comctl/ListViewInternal.h"

#include <cstring>

namespace tlx::comctl::listview {

namespace {

// Answers the messages of a list whose State holds the columns, items, selection mark and scroll
// position. ListViewProc offers a message to a chain of handlers, and the first that returns a
// value ends the search; what is left goes to ControlDefProc with a callback that paints. Titles,
// widths and order live in the header child window, while format, subitem and image are kept in
// s.columns, so both sides must hold the same columns at the same indexes. An owner-data list
// stores no items, only one state per row in odStates, so code that touches s.items first checks
// OwnerData.
void CreateHeader(HWND h, State& s) {
    LONG style = GetWindowLong(h, GWL_STYLE);
    // With LVS_NOCOLUMNHEADER the header is still created, only hidden, because the column
    // functions read widths and order from it.
    DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) |
               ((s.exStyle & LVS_EX_HEADERDRAGDROP) ? HDS_DRAGDROP : 0) |
               ((style & LVS_NOCOLUMNHEADER) ? HDS_HIDDEN : WS_VISIBLE);
    s.header = CreateWindowEx(0, WC_HEADER, "", hs, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
    Layout(h, s);
}

// Only the justification bits carry over, as they have the same values in both sets of flags; the
// remaining LVCFMT bits stay in Column::fmt.
int HeaderFormat(int lvFmt) {
    return HDF_STRING | (lvFmt & LVCFMT_JUSTIFYMASK);
}

// Returns the index used, or -1. An index past the end appends: with 3 columns, 10 becomes 3.
// Fields not named in the mask get defaults: left-aligned, image 0, width 50 and an empty title.
int InsertColumn(HWND h, State& s, int index, const LVCOLUMN* c) {
    if (!c || index < 0)
        return -1;
    index = std::min(index, static_cast<int>(s.columns.size()));
    Column col;
    col.fmt = (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT;
    // The default subitem is the index after clamping, so columns appended in turn show subitems
    // 0, 1, 2 and so on.
    col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : index;
    col.image = (c->mask & LVCF_IMAGE) ? c->iImage : 0;
    HDITEM hi{};
    hi.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT;
    hi.fmt = HeaderFormat(col.fmt);
    hi.cxy = (c->mask & LVCF_WIDTH) ? c->cx : 50;
    hi.pszText = (c->mask & LVCF_TEXT) && c->pszText ? c->pszText : const_cast<LPSTR>("");
    if (c->mask & LVCF_ORDER) {
        hi.mask |= HDI_ORDER;
        hi.iOrder = c->iOrder;
    }
    s.columns.insert(s.columns.begin() + index, col);
    // If the header refuses the item, the column is taken out again; otherwise later indexes would
    // name different columns here and in the header.
    if (SendMessage(s.header, HDM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi)) < 0) {
        s.columns.erase(s.columns.begin() + index);
        return -1;
    }
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

// Joins the two halves of a column: format, subitem and image from s.columns, width, order and
// title from the header.
bool GetColumn(const State& s, int index, LVCOLUMN* c) {
    if (!c || index < 0 || index >= static_cast<int>(s.columns.size()))
        return false;
    const Column& col = s.columns[static_cast<size_t>(index)];
    HDITEM hi{};
    hi.mask = HDI_WIDTH | HDI_ORDER | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    // The caller's own buffer goes to the header, which is asked for the text only if the mask has
    // LVCF_TEXT.
    hi.pszText = c->pszText;
    hi.cchTextMax = c->cchTextMax;
    SendMessage(s.header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
    if (c->mask & LVCF_FMT)
        c->fmt = col.fmt;
    if (c->mask & LVCF_WIDTH)
        c->cx = hi.cxy;
    if (c->mask & LVCF_SUBITEM)
        c->iSubItem = col.subItem;
    if (c->mask & LVCF_IMAGE)
        c->iImage = col.image;
    if (c->mask & LVCF_ORDER)
        c->iOrder = hi.iOrder;
    return true;
}

// Changes only the fields named in the mask, each on the side that keeps it; the format goes to
// both.
bool SetColumn(HWND h, State& s, int index, const LVCOLUMN* c) {
    if (!c || index < 0 || index >= static_cast<int>(s.columns.size()))
        return false;
    Column& col = s.columns[static_cast<size_t>(index)];
    HDITEM hi{};
    if (c->mask & LVCF_FMT) {
        col.fmt = c->fmt;
        hi.mask |= HDI_FORMAT;
        hi.fmt = HeaderFormat(col.fmt);
    }
    if (c->mask & LVCF_SUBITEM)
        col.subItem = c->iSubItem;
    if (c->mask & LVCF_IMAGE)
        col.image = c->iImage;
    if (c->mask & LVCF_WIDTH) {
        hi.mask |= HDI_WIDTH;
        hi.cxy = c->cx;
    }
    if (c->mask & LVCF_TEXT) {
        hi.mask |= HDI_TEXT;
        hi.pszText = c->pszText;
    }
    if (c->mask & LVCF_ORDER) {
        hi.mask |= HDI_ORDER;
        hi.iOrder = c->iOrder;
    }
    // The header is not told of subitem or image, so a change of these alone leaves the mask 0 and
    // sends nothing.
    if (hi.mask)
        SendMessage(s.header, HDM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

int TextWidth(HWND h, const State& s, const std::string& text) {
    HDC hdc = GetDC(h);
    // A fresh device context does not carry the list's font, so it is selected for measuring, and
    // the old object is put back before the context is released.
    HGDIOBJ old = SelectObject(hdc, FontOr(s.font));
    SIZE sz{};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
    SelectObject(hdc, old);
    ReleaseDC(h, hdc);
    return sz.cx;
}

// Takes a width in pixels or one of the two autosize codes, and passes the result through
// SetColumn so that the header and the layout follow.
bool SetColumnWidth(HWND h, State& s, int index, int width) {
    if (index < 0 || index >= static_cast<int>(s.columns.size()))
        return false;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int widest = 0;
        int n = Count(h, s);
        // Autosizing measures the text of every row, not just the visible ones, so its cost grows
        // with the item count.
        for (int i = 0; i < n; ++i)
            widest = std::max(
                widest,
                TextWidth(h, s, GetCell(h, s, i, s.columns[static_cast<size_t>(index)].subItem, LVIF_TEXT).text));
        // The title counts as one more text to fit, so the column is never narrower than its
        // heading needs.
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            char title[260] = "";
            HDITEM hi{};
            hi.mask = HDI_TEXT;
            hi.pszText = title;
            hi.cchTextMax = sizeof title;
            SendMessage(s.header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
            widest = std::max(widest, TextWidth(h, s, title));
        }
        // The 12 pixels are space around the text. With a widest text of 80 and icons 16 wide,
        // column 0 becomes 80 + 12 + 16 + 2 = 110, another column 92.
        width = widest + 12;
        if (index == 0 && s.images[LVSIL_SMALL]) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
            width += cx + 2;
        }
    }
    LVCOLUMN c{};
    c.mask = LVCF_WIDTH;
    // A negative width that is not an autosize code becomes 0.
    c.cx = std::max(0, width);
    return SetColumn(h, s, index, &c);
}

// The item must exist and the subitem must not be negative; callers check both, and that the list
// is not an owner-data one.
void SetCellText(State& s, int item, int sub, LPCSTR text) {
    Item& it = s.items[static_cast<size_t>(item)];
    // Cells are added only when a text needs them: setting subitem 3 of an item with one cell
    // grows it to four, with subitems 1 and 2 empty.
    if (it.cells.size() <= static_cast<size_t>(sub))
        it.cells.resize(static_cast<size_t>(sub) + 1);
    Cell& c = it.cells[static_cast<size_t>(sub)];
    // A callback text is remembered as a flag beside an empty string, since the marker itself
    // cannot be copied.
    c.callback = text == LPSTR_TEXTCALLBACK;
    c.text = CopyText(text);
}

// The item's own fields (not text or state) that the record's mask names.
void ApplyFields(Item& it, const LVITEM& in) {
    if (in.mask & LVIF_IMAGE)
        it.image = in.iImage;
    if (in.mask & LVIF_PARAM)
        it.param = in.lParam;
    if (in.mask & LVIF_INDENT)
        it.indent = in.iIndent;
}

// Changes an item in place. On an owner-data list only the state can change; text and the other
// fields are ignored, yet the call still succeeds.
bool SetItem(HWND h, State& s, const LVITEM* in) {
    if (!in || !ValidItem(h, s, in->iItem) || in->iSubItem < 0)
        return false;
    if (!OwnerData(h)) {
        Item& it = s.items[static_cast<size_t>(in->iItem)];
        if (in->mask & LVIF_TEXT)
            SetCellText(s, in->iItem, in->iSubItem, in->pszText);
        // Image, param and indent belong to the whole item, so a record for another subitem does
        // not change them.
        if (in->iSubItem == 0)
            ApplyFields(it, *in);
    }
    if ((in->mask & LVIF_STATE) && in->iSubItem == 0)
        SetItemState(h, s, in->iItem, in->state, in->stateMask);
    InvalidateItem(h, s, in->iItem);
    return true;
}

bool GetItem(HWND h, State& s, LVITEM* out) {
    if (!out || !ValidItem(h, s, out->iItem))
        return false;
    // GetCell is asked only for what the caller wants; param and state are not part of a cell and
    // are read separately below.
    CellInfo cell = GetCell(h, s, out->iItem, out->iSubItem, out->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT));
    if (out->mask & LVIF_TEXT)
        CopyOut(cell.text, out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE)
        out->iImage = cell.image;
    if (out->mask & LVIF_INDENT)
        out->iIndent = cell.indent;
    // An owner-data list keeps no param, so it reports 0.
    if (out->mask & LVIF_PARAM)
        out->lParam = OwnerData(h) ? 0 : s.items[static_cast<size_t>(out->iItem)].param;
    // Only the bits in stateMask are reported, so a mask of 0 gives a state of 0.
    if (out->mask & LVIF_STATE)
        out->state = StateOfItem(h, s, out->iItem) & out->stateMask;
    return true;
}

// Adds an item and returns its index, or -1. Owner-data lists are refused because their length is
// set with LVM_SETITEMCOUNT, and a record for a subitem is refused because it cannot create a row.
int InsertItem(HWND h, State& s, const LVITEM* in) {
    if (!in || OwnerData(h) || in->iSubItem != 0 || in->iItem < 0)
        return -1;
    // Past the end means append: with 5 items, index 100 becomes 5.
    int index = std::min(in->iItem, Count(h, s));
    Item it;
    ApplyFields(it, *in);
    // The first cell exists even when no text is given.
    it.cells.resize(1);
    s.items.insert(s.items.begin() + index, it);
    if (in->mask & LVIF_TEXT)
        SetCellText(s, index, 0, in->pszText);
    // The mark stays on the same item as rows move down: with mark 4, an insertion at 2 makes it
    // 5.
    if (s.mark >= index)
        ++s.mark;
    // The state is written straight into the new item, without SetItemState, and before the parent
    // hears of the item.
    if (in->mask & LVIF_STATE)
        s.items[static_cast<size_t>(index)].state = in->state & in->stateMask;
    UpdateScrollBars(h, s);
    InvalidateRect(h, nullptr, TRUE);
    NotifyListView(h, s, LVN_INSERTITEM, index, 0);
    return index;
}

bool DeleteItem(HWND h, State& s, int item) {
    if (OwnerData(h) ? !ValidItem(h, s, item) : !ValidItem(h, s, item))
        return false;
    // The parent is told before the removal, while the index still names the item and its param
    // can be read.
    if (!OwnerData(h))
        NotifyListView(h, s, LVN_DELETEITEM, item, 0);
    // The parent's handler may have changed the list, so the index is checked again before
    // erasing.
    if (!ValidItem(h, s, item))
        return false;
    if (OwnerData(h))
        s.odStates.erase(s.odStates.begin() + item);
    else
        s.items.erase(s.items.begin() + item);
    // The mark follows its item: with mark 5, deleting row 2 gives 4, and deleting row 5 itself
    // gives -1.
    if (s.mark == item)
        s.mark = -1;
    else if (s.mark > item)
        --s.mark;
    UpdateScrollBars(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void DeleteAll(HWND h, State& s) {
    // The notifications go out while the items still exist, so the parent can read each one; the
    // vectors are cleared only afterwards. An owner-data list sends none.
    if (!OwnerData(h) && !s.items.empty()) {
        // A parent that answers TRUE to LVN_DELETEALLITEMS wants no LVN_DELETEITEM for each item.
        if (!NotifyListView(h, s, LVN_DELETEALLITEMS, -1, 0))
            for (int i = 0; i < Count(h, s); ++i)
                NotifyListView(h, s, LVN_DELETEITEM, i, 0);
    }
    s.items.clear();
    s.odStates.clear();
    s.mark = -1;
    s.top = 0;
    UpdateScrollBars(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// Searches from the row next to start, which is itself excluded; -1 begins at the first row, or at
// the last when going backwards. If rows 1 and 3 of 5 are selected, a search for LVNI_SELECTED
// from 1 gives 3, and from 3 gives -1.
int NextItem(HWND h, const State& s, int start, UINT flags) {
    int n = Count(h, s);
    UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    // These LVNI flags have the same values as the matching LVIS states, so they compare directly.
    // A row needs all the wanted bits, and with none wanted every row matches, which makes this a
    // plain step to the neighbour.
    auto matches = [&](int i) { return (StateOfItem(h, s, i) & want) == want; };
    if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
        for (int i = (start < 0 ? n : start) - 1; i >= 0; --i)
            if (matches(i))
                return i;
        return -1;
    }
    for (int i = start + 1; i < n; ++i)
        if (matches(i))
            return i;
    return -1;
}

bool ItemRect(HWND h, State& s, int item, int sub, int code, RECT* out) {
    if (!out || !ValidItem(h, s, item))
        return false;
    RECT row = RowRect(h, s, item);
    if (sub < 0 || sub >= static_cast<int>(s.columns.size()))
        return false;
    int column = 0;
    // A column may show a subitem other than its own index, so the column is looked up: with
    // subitems 0, 2, 1 in the columns, subitem 1 is found in column 2.
    for (size_t i = 0; i < s.columns.size(); ++i)
        if (s.columns[i].subItem == sub)
            column = static_cast<int>(i);
    if (s.columns.empty()) {
        *out = row;
        return true;
    }
    RECT cell = ColumnRect(h, s, column);
    cell.top = row.top;
    cell.bottom = row.bottom;
    int cx = 0, cy = 0;
    if (s.images[LVSIL_SMALL])
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
    // The icon starts 2 pixels in and the label follows at once: a cell at 100 with 16-pixel icons
    // has its icon at 102 to 118 and its label from 118. Without an image list the icon is empty
    // and the label starts at 102.
    RECT icon{cell.left + 2, cell.top, cell.left + 2 + cx, cell.bottom};
    RECT label{icon.right, cell.top, cell.right, cell.bottom};
    switch (code) {
    // For subitem 0 the bounds are the whole row, not just the first cell.
    case LVIR_BOUNDS:
        *out = sub == 0 ? row : cell;
        break;
    case LVIR_ICON:
        *out = icon;
        break;
    case LVIR_LABEL:
        *out = label;
        break;
    case LVIR_SELECTBOUNDS:
        *out = (s.exStyle & LVS_EX_FULLROWSELECT) && sub == 0 ? row : cell;
        break;
    default:
        return false;
    }
    return true;
}

void SetExStyle(HWND h, State& s, DWORD mask, DWORD style) {
    // A mask of 0 means that the whole style is replaced. Otherwise bits outside the mask keep
    // their value: 0x21 with mask 0x20 and style 0 becomes 0x01.
    if (!mask)
        mask = 0xFFFFFFFFu;
    s.exStyle = (s.exStyle & ~mask) | (style & mask);
    // Dragging of titles is done by the header, so its own style has to follow the list's.
    if (s.header) {
        LONG hs = GetWindowLong(s.header, GWL_STYLE);
        hs = (s.exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~HDS_DRAGDROP);
        SetWindowLong(s.header, GWL_STYLE, hs);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Header notifications reach the list's parent too; a click on a title becomes LVN_COLUMNCLICK.
LRESULT OnHeaderNotify(HWND h, State& s, WPARAM wParam, NMHDR* nm) {
    HWND parent = GetParent(h);
    // The parent sees the notification first, and its answer is handed back to the header as the
    // result.
    LRESULT r = parent ? SendMessage(parent, WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(nm)) : 0;
    // The parent may have destroyed the list while handling the message; the state must not be
    // touched then.
    if (!IsWindow(h))
        return r;
    auto* hn = reinterpret_cast<NMHEADER*>(nm);
    switch (nm->code) {
    // Widths or order may have changed in the header, so the list arranges and redraws itself to
    // match.
    case HDN_ITEMCHANGED:
    case HDN_ENDDRAG:
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        break;
    case HDN_ITEMCLICK:
        if (hn->iItem >= 0 && hn->iItem < static_cast<int>(s.columns.size()))
            NotifyListView(h, s, LVN_COLUMNCLICK, -1, hn->iItem);
        break;
    // A double click on a divider fits the column to its texts and title.
    case HDN_DIVIDERDBLCLICK:
        SetColumnWidth(h, s, hn->iItem, LVSCW_AUTOSIZE_USEHEADER);
        break;
    }
    return r;
}

// Vertical positions count rows and horizontal ones pixels, so a line is 1 row or 16 pixels. The
// new position may lie outside the range, as a line up from 0 gives -1; it is passed on as it is
// to SetTop or SetXOffset.
void OnScroll(HWND h, State& s, UINT msg, WPARAM wParam) {
    bool vertical = msg == WM_VSCROLL;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, vertical ? SB_VERT : SB_HORZ, &si);
    int line = vertical ? 1 : 16;
    int page = vertical ? VisibleRows(h, s) : static_cast<int>(si.nPage);
    int pos = vertical ? s.top : s.xOffset;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = si.nTrackPos; // the full 32-bit position: the word in wParam stops at 65535
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        pos = si.nMax;
        break;
    // Other codes, such as the end of a scroll, move nothing.
    default:
        return;
    }
    if (vertical)
        SetTop(h, s, pos);
    else
        SetXOffset(h, s, pos);
    UpdateScrollBars(h, s);
}

} // namespace

} // namespace tlx::comctl::listview

namespace tlx::comctl {

using namespace listview;

namespace {

// Creation, destruction, size, font, focus and the header's notifications.
Handled OnLifecycle(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        CreateHeader(h, s);
        return 0;
    case WM_DESTROY:
        // The list owns its image lists and destroys them with itself, unless LVS_SHAREIMAGELISTS
        // leaves them to the application.
        if (!(GetWindowLong(h, GWL_STYLE) & LVS_SHAREIMAGELISTS))
            for (HIMAGELIST& il : s.images) {
                ImageList_Destroy(il);
                il = nullptr;
            }
        // As in DeleteAll, the parent hears of the items while they can still be read, and its
        // TRUE leaves out the single notifications.
        if (!OwnerData(h) && !s.items.empty() && !NotifyListView(h, s, LVN_DELETEALLITEMS, -1, 0))
            for (int i = 0; i < Count(h, s); ++i)
                NotifyListView(h, s, LVN_DELETEITEM, i, 0);
        break;
    case WM_SIZE:
        Layout(h, s);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // The row height belongs to the old font, so it is dropped before Layout runs.
        s.rowHeight = 0;
        SendMessage(s.header, WM_SETFONT, wParam, lParam);
        Layout(h, s);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        // Inside a dialog, the arrow keys and characters would otherwise be taken for moving
        // between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChanged(h, msg, &s.focus);
        return 0;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        // Only the list's own header is served; a notification from another window is answered
        // with 0.
        if (nm && nm->hwndFrom == s.header)
            return OnHeaderNotify(h, s, wParam, nm);
        return 0;
    }
    }
    return std::nullopt;
}

// The pointer, keys, characters, the scroll bars and the wheel.
Handled OnInput(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
        return OnMouse(h, s, msg, wParam, lParam);
    case WM_KEYDOWN:
        return OnKey(h, s, wParam);
    case WM_CHAR:
        return OnChar(h, s, wParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(h, s, msg, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        // A positive delta means the wheel turned away from the user, which moves towards the
        // first row: 120 goes up 3 rows, -240 goes down 6.
        SetTop(h, s, s.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    }
    return std::nullopt;
}

// Adding, removing, reading, changing and finding items.
Handled OnItems(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This is the index only for messages that pass one in wParam; LVM_INSERTITEM, LVM_GETITEM and
    // LVM_SETITEM take it from the record instead.
    int item = static_cast<int>(wParam);
    switch (msg) {
    case LVM_FINDITEM:
        return FindItem(h, s, item, reinterpret_cast<const LVFINDINFO*>(lParam));
    case LVM_GETITEMCOUNT:
        return Count(h, s);
    case LVM_SETITEMCOUNT: {
        // For a list that stores its items the count is just a hint for memory; it adds or removes
        // no rows.
        if (!OwnerData(h)) {
            s.items.reserve(static_cast<size_t>(std::max(0, item)));
            return TRUE;
        }
        // Rows that remain keep their state, and new rows start with 0.
        s.odStates.resize(static_cast<size_t>(std::max(0, item)), 0);
        if (s.mark >= item)
            s.mark = -1;
        // The top row is pulled back if the shorter list no longer reaches it: with 20 visible
        // rows and top 90, a new count of 50 gives top 30.
        if (!(lParam & LVSICF_NOSCROLL))
            s.top = std::clamp(s.top, 0, std::max(0, item - VisibleRows(h, s)));
        UpdateScrollBars(h, s);
        if (!(lParam & LVSICF_NOINVALIDATEALL))
            InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_INSERTITEM:
        return InsertItem(h, s, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(h, s, item);
    case LVM_DELETEALLITEMS:
        DeleteAll(h, s);
        return TRUE;
    case LVM_GETITEM:
        return GetItem(h, s, reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM:
        return SetItem(h, s, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXT: {
        auto* it = reinterpret_cast<LVITEM*>(lParam);
        if (!it || !ValidItem(h, s, item))
            return 0;
        std::string text = GetCell(h, s, item, it->iSubItem, LVIF_TEXT).text;
        CopyOut(text, it->pszText, it->cchTextMax);
        // The result is the length that fitted, not the full one: "abcdef" read into a buffer of 4
        // returns 3.
        return it->pszText && it->cchTextMax > 0 ? static_cast<LRESULT>(strlen(it->pszText)) : 0;
    }
    case LVM_SETITEMTEXT: {
        auto* it = reinterpret_cast<const LVITEM*>(lParam);
        // An owner-data list has no cells to write to.
        if (!it || OwnerData(h) || !ValidItem(h, s, item) || it->iSubItem < 0)
            return FALSE;
        SetCellText(s, item, it->iSubItem, it->pszText);
        InvalidateItem(h, s, item);
        return TRUE;
    }
    }
    return std::nullopt;
}

// Item states, the selection and its mark.
Handled OnItemStates(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int item = static_cast<int>(wParam);
    switch (msg) {
    case LVM_SETITEMSTATE: {
        auto* it = reinterpret_cast<const LVITEM*>(lParam);
        if (!it)
            return FALSE;
        // Index -1 addresses all items at once.
        if (item == -1)
            SetAllStates(h, s, it->state, it->stateMask);
        else if (ValidItem(h, s, item))
            SetItemState(h, s, item, it->state, it->stateMask);
        else
            return FALSE;
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return ValidItem(h, s, item) ? StateOfItem(h, s, item) & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM:
        return NextItem(h, s, item, static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        // The selected rows are counted on each call, so the cost grows with the list; no running
        // total has to be kept in step.
        for (int i = 0; i < Count(h, s); ++i)
            n += (StateOfItem(h, s, i) & LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    case LVM_GETSELECTIONMARK:
        return s.mark;
    case LVM_SETSELECTIONMARK: {
        int old = s.mark;
        s.mark = static_cast<int>(lParam);
        return old;
    }
    }
    return std::nullopt;
}

// Columns, their widths and order, and the header.
Handled OnColumns(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int item = static_cast<int>(wParam);
    switch (msg) {
    case LVM_INSERTCOLUMN:
        return InsertColumn(h, s, item, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMN:
        return GetColumn(s, item, reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN:
        return SetColumn(h, s, item, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
        if (item < 0 || item >= static_cast<int>(s.columns.size()))
            return FALSE;
        // The items keep their cells: the remaining columns find their text by subitem number, not
        // by position, so nothing in the items has to move.
        s.columns.erase(s.columns.begin() + item);
        SendMessage(s.header, HDM_DELETEITEM, wParam, 0);
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETCOLUMNWIDTH: {
        LVCOLUMN c{};
        c.mask = LVCF_WIDTH;
        return GetColumn(s, item, &c) ? c.cx : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        // The cast to short brings back the sign of the autosize codes: the word 0xFFFE becomes -2
        // instead of 65534.
        return SetColumnWidth(h, s, item, static_cast<short>(LOWORD(lParam)));
    case LVM_GETCOLUMNORDERARRAY:
        // The order is kept by the header alone, so both order messages are passed to it.
        return SendMessage(s.header, HDM_GETORDERARRAY, wParam, lParam);
    case LVM_SETCOLUMNORDERARRAY: {
        LRESULT r = SendMessage(s.header, HDM_SETORDERARRAY, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s.header);
    }
    return std::nullopt;
}

// Rectangles, hit tests, scrolling and redrawing.
Handled OnView(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int item = static_cast<int>(wParam);
    switch (msg) {
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // On entry the rectangle's left field carries the LVIR_ code; it is read as an argument
        // before the result overwrites it.
        return r && ItemRect(h, s, item, 0, r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // Here top carries the subitem as well, and left again the code.
        return r && ItemRect(h, s, item, r->top, r->left, r);
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        return info ? HitTest(h, s, info, msg == LVM_SUBITEMHITTEST) : -1;
    }
    case LVM_ENSUREVISIBLE:
        return EnsureVisible(h, s, item, lParam != 0);
    case LVM_SCROLL: {
        int dy = static_cast<int>(lParam);
        int rh = RowHeight(h, s);
        // Pixels are rounded to the nearest row, but a distance other than 0 moves at least one.
        // With rows 20 high, 30 gives 40 / 20 = 2, 5 gives 0 and is raised to 1, and -30 gives -2.
        int rows = dy == 0 ? 0 : (dy > 0 ? std::max(1, (dy + rh / 2) / rh) : std::min(-1, (dy - rh / 2) / rh));
        // For this message wParam is a horizontal distance in pixels, not an item.
        SetXOffset(h, s, s.xOffset + item);
        SetTop(h, s, s.top + rows);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return s.top;
    case LVM_GETCOUNTPERPAGE:
        return VisibleRows(h, s);
    case LVM_REDRAWITEMS:
        // The range is cut to the rows on screen plus one that may be partly visible: with top 10
        // and 20 visible rows, a request for 0 to 1000 invalidates 10 to 30.
        for (int i = std::max(item, s.top); i <= static_cast<int>(lParam) && i < s.top + VisibleRows(h, s) + 1; ++i)
            InvalidateItem(h, s, i);
        return TRUE;
    case LVM_UPDATE:
        InvalidateItem(h, s, item);
        return TRUE;
    }
    return std::nullopt;
}

// Colours, image lists and the extended style.
Handled OnAppearance(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    int item = static_cast<int>(wParam);
    switch (msg) {
    case LVM_GETBKCOLOR:
        return ColourOr(s.bk, COLOR_WINDOW);
    case LVM_GETTEXTCOLOR:
        return ColourOr(s.text, COLOR_WINDOWTEXT);
    case LVM_GETTEXTBKCOLOR:
        return ColourOr(s.textBk, COLOR_WINDOW);
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR:
        (msg == LVM_SETBKCOLOR ? s.bk : msg == LVM_SETTEXTCOLOR ? s.text : s.textBk) = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETIMAGELIST:
        return item >= 0 && item < 3 ? reinterpret_cast<LRESULT>(s.images[item]) : 0;
    case LVM_SETIMAGELIST: {
        if (item < 0 || item >= 3)
            return 0;
        // The replaced image list is returned, not destroyed, so it passes to the caller.
        HIMAGELIST old = s.images[item];
        s.images[item] = reinterpret_cast<HIMAGELIST>(lParam);
        // Icons of another size can change the row height, so the stored one is dropped before the
        // scroll bars are updated.
        s.rowHeight = 0;
        UpdateScrollBars(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s.exStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s.exStyle;
        SetExStyle(h, s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return old;
    }
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without a state for the window there is nothing for the handlers to work on, so the message
    // gets the default treatment.
    StateRef<State> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    State& s = *ref;
    // The test is whether a handler returned a value at all, so an answer of 0 also ends the
    // search; only nullopt passes the message on.
    for (auto handler : {OnLifecycle, OnInput, OnItems, OnItemStates, OnColumns, OnView, OnAppearance})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

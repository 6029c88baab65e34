// The tree view: items with text, images and a parameter under parents that expand and collapse,
// one selected item (TVN_SELCHANGING/TVN_SELCHANGED), lines and buttons, keyboard and mouse, and a
// tooltip that shows an item's info tip (TVN_GETINFOTIP) or a cut-off label.
#include "platform/comctl/ComctlInternal.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Utf8.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>
#include <set>
#include <vector>

// Keeps a tree of heap records under a hidden root and shows it as a scrolling list of rows; an
// HTREEITEM is the address of its record. TreeViewProc tries its handlers in turn and leaves
// painting to ControlDefProc. VisibleItems flattens the open branches, and scrolling, hit tests,
// keys and painting use indexes into that list, which Geometry turns into rectangles. Insert,
// Expand, Select and DeleteTree change the tree. Expand and Select ask the parent first; as its
// handler may alter the tree meanwhile, they look handles up again in the set of live items before
// going on.
struct TreeItemRecord {
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    UINT state = 0;
    int children = 0; // cChildren as set; the real children count too
    TreeItemRecord* parent = nullptr;
    std::vector<TreeItemRecord*> kids;
};

namespace tlx::comctl {

namespace {

struct TreeState {
    // A hidden record that is the parent of the top-level items. It is not in live, so Valid
    // refuses it and it is not handed out as a handle.
    TreeItemRecord root;
    // The handles inserted and not yet deleted. Insert and DeleteTree keep it in step with the
    // kids lists, and its size is the item count.
    std::set<HTREEITEM> live;
    HTREEITEM selected = nullptr;
    HTREEITEM drop = nullptr;
    int top = 0; // first visible row shown
    int indent = 19;
    // Zero or less means that RowHeight works the height out from the font and the images.
    int itemHeight = 0;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF bk = CLR_DEFAULT;
    COLORREF ink = CLR_DEFAULT;
    HWND tips = nullptr;
    HTREEITEM tipItem = nullptr;
    bool focus = false;
    std::u32string typed; // the type-ahead so far, folded
    DWORD typedAt = 0;
};

LONG StyleOf(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}

// Handles come from the program, so they are looked up by address before anything reads through
// them. Null is not valid.
bool Valid(const TreeState& s, HTREEITEM i) {
    return i && s.live.count(i);
}

// Counts the ancestors below the hidden root: a top-level item gives 0, its child 1. The walk
// stops at the root, the one record without a parent.
int Level(HTREEITEM i) {
    int n = 0;
    for (HTREEITEM p = i->parent; p && p->parent; p = p->parent)
        ++n;
    return n;
}

// A positive count set by the program is enough, so an item can show a button before its children
// exist and have them added during TVN_ITEMEXPANDING.
bool HasChildren(HTREEITEM i) {
    return !i->kids.empty() || i->children > 0;
}

bool Expanded(HTREEITEM i) {
    return i->state & TVIS_EXPANDED;
}

// Adds each item before its children, which is the order on screen. With A open over A1 and
// followed by B, the result is A, A1, B; a closed branch adds just its own row.
void Flatten(HTREEITEM parent, std::vector<HTREEITEM>& out) {
    for (HTREEITEM k : parent->kids) {
        out.push_back(k);
        if (Expanded(k))
            Flatten(k, out);
    }
}

// Visible here means that all ancestors are open, even when the row is scrolled out of view. The
// list is a snapshot, so it must be taken again after an insert, a delete or an expansion.
std::vector<HTREEITEM> VisibleItems(TreeState& s) {
    std::vector<HTREEITEM> out;
    Flatten(&s.root, out);
    return out;
}

int IndexOf(const std::vector<HTREEITEM>& v, HTREEITEM i) {
    auto it = std::find(v.begin(), v.end(), i);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// A height set by the program wins. Otherwise the taller of text and image decides: a font height
// of 13 and images 16 high give max(16, 17) = 17.
int RowHeight(HWND h, const TreeState& s) {
    if (s.itemHeight > 0)
        return s.itemHeight;
    int cx = 0, cy = 0;
    if (s.images)
        ImageList_GetIconSize(s.images, &cx, &cy);
    return std::max(FontHeight(h, s.font) + 3, cy + 1);
}

// Counts whole rows, so 100 pixels at 17 per row give 5. The minimum of 1 keeps paging and scroll
// limits meaningful in a window shorter than a row.
int PageRows(HWND h, const TreeState& s) {
    RECT c;
    GetClientRect(h, &c);
    return std::max(1, static_cast<int>(c.bottom) / RowHeight(h, s));
}

// Left edge of an item's button column.
int IndentOf(HWND h, const TreeState& s, HTREEITEM i) {
    bool rootLines = StyleOf(h) & TVS_LINESATROOT;
    // With TVS_LINESATROOT a top-level item starts one indent in, at 19 by default. Without it the
    // item starts at 0 and its button column falls to the left of the window.
    return (Level(i) + (rootLines ? 1 : 0)) * s.indent;
}

// Text set as a callback is asked from the parent each time, so measuring, painting and searching
// can all send TVN_GETDISPINFO.
std::string TextOf(HWND h, HTREEITEM i) {
    if (!i->textCallback)
        return i->text;
    char buffer[260] = "";
    NMTVDISPINFO di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = i;
    di.item.pszText = buffer;
    di.item.cchTextMax = sizeof buffer;
    di.item.lParam = i->param;
    di.item.state = i->state;
    SendNotify(h, &di.hdr, TVN_GETDISPINFO);
    if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK)
        return {};
    // The parent may fill the buffer or point pszText at its own string. The buffer's length is
    // bounded in case it was filled without a terminator, and either way the text is copied before
    // returning.
    return di.item.pszText == buffer ? std::string(buffer, strnlen(buffer, sizeof buffer)) : di.item.pszText;
}

struct ItemGeometry {
    RECT row, button, icon, label;
};

// Row is the item's index in VisibleItems. Rows scrolled out of view give coordinates outside the
// client area, such as a negative top when row is less than s.top.
ItemGeometry Geometry(HWND h, TreeState& s, HTREEITEM i, int row) {
    ItemGeometry g{};
    RECT c;
    GetClientRect(h, &c);
    int rh = RowHeight(h, s);
    g.row = RECT{0, (row - s.top) * rh, c.right, (row - s.top + 1) * rh};
    int x = IndentOf(h, s, i);
    g.button = RECT{x - s.indent, g.row.top, x, g.row.bottom};
    int cx = 0, cy = 0;
    if (s.images)
        ImageList_GetIconSize(s.images, &cx, &cy);
    // Without an image list this rectangle has no width and the label starts at x.
    g.icon = RECT{x, g.row.top, x + (s.images ? cx + 2 : 0), g.row.bottom};
    HDC hdc = GetDC(h);
    // The text must be measured in the font that Paint uses, or the label's highlight and click
    // area would not fit the drawn text.
    HGDIOBJ old = SelectObject(hdc, FontOr(s.font));
    std::string text = TextOf(h, i);
    SIZE ext{};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &ext);
    SelectObject(hdc, old);
    ReleaseDC(h, hdc);
    // The 4 extra pixels are a margin of 2 on either side; Paint starts the text 2 pixels into the
    // label.
    g.label = RECT{g.icon.right, g.row.top, g.icon.right + ext.cx + 4, g.row.bottom};
    return g;
}

// Fills what notifications carry about an item. Text is left out of the mask, so a parent that
// wants it asks with TVM_GETITEM. A null item leaves just the mask and a null handle.
void FillItem(HTREEITEM i, TVITEM* out) {
    out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    out->hItem = i;
    if (!i)
        return;
    out->state = i->state;
    out->stateMask = 0xFFFF;
    out->lParam = i->param;
    out->iImage = i->image;
    out->iSelectedImage = i->selectedImage;
    out->cChildren = HasChildren(i) ? 1 : 0;
}

// Returns the parent's answer, which callers of TVN_ITEMEXPANDING and TVN_SELCHANGING read as a
// refusal when it is not zero. Either item may be null.
LRESULT NotifyTree(HWND h, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
    NMTREEVIEW nm{};
    nm.action = action;
    FillItem(oldItem, &nm.itemOld);
    FillItem(newItem, &nm.itemNew);
    GetCursorPos(&nm.ptDrag);
    ScreenToClient(h, &nm.ptDrag);
    return SendNotify(h, &nm.hdr, code);
}

void UpdateScroll(HWND h, TreeState& s) {
    if (StyleOf(h) & TVS_NOSCROLL)
        return;
    int count = static_cast<int>(VisibleItems(s).size());
    int page = PageRows(h, s);
    bool need = count > page;
    // Showing or hiding the bar changes the client size and can bring WM_SIZE, which calls back
    // into this function. Acting just on a difference lets that nested call settle.
    if (need != ((StyleOf(h) & WS_VSCROLL) != 0))
        ShowScrollBar(h, SB_VERT, need);
    // Counted again because the client area may have changed with the bar.
    page = PageRows(h, s);
    // Pulls the view back when the list has shrunk: with 10 rows and a page of 4, the top row can
    // be 6 at most.
    s.top = std::clamp(s.top, 0, std::max(0, count - page));
    // The bar's range is the last row index. With the page size set, Windows stops the thumb at
    // max - page + 1, which equals the limit used for s.top.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(page), s.top,
                  0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Scrolls to a row within the same limits as UpdateScroll, so callers may pass values out of
// range: 9 becomes 6 with 10 rows and a page of 4.
void SetTop(HWND h, TreeState& s, int top) {
    int count = static_cast<int>(VisibleItems(s).size());
    top = std::clamp(top, 0, std::max(0, count - PageRows(h, s)));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(h, nullptr, TRUE);
    }
    UpdateScroll(h, s);
}

// Returns true when the item really changed state. An invalid handle, an item already in the
// wanted state, one with nothing to open, or a refusal gives false.
bool Expand(HWND h, TreeState& s, HTREEITEM i, UINT code) {
    if (!Valid(s, i))
        return false;
    // TVE_TOGGLE covers both the collapse and expand bits, so the mask keeps the action and drops
    // other flags in code.
    UINT what = code & TVE_TOGGLE;
    bool open = Expanded(i);
    bool next = what == TVE_EXPAND ? true : what == TVE_COLLAPSE ? false : !open;
    if (next == open || (next && !HasChildren(i)))
        return false;
    UINT action = next ? TVE_EXPAND : TVE_COLLAPSE;
    // Asked before any change, so the parent can add children now. Its handler may also delete the
    // item, hence the second look-up before the record is touched.
    if (NotifyTree(h, TVN_ITEMEXPANDING, action, nullptr, i) || !Valid(s, i))
        return false; // the parent refused
    // TVIS_EXPANDEDONCE stays set when the item is closed again.
    i->state = next ? (i->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (i->state & ~TVIS_EXPANDED);
    // A selection inside a collapsed branch moves up to the branch.
    if (!next && s.selected) {
        // Climbs from the selected item; reaching the top without meeting i means that the
        // selection lies outside the branch and stays.
        for (HTREEITEM p = s.selected->parent; p; p = p->parent)
            if (p == i) {
                s.selected->state &= ~TVIS_SELECTED;
                s.selected = i;
                i->state |= TVIS_SELECTED;
                break;
            }
    }
    InvalidateRect(h, nullptr, TRUE);
    UpdateScroll(h, s);
    NotifyTree(h, TVN_ITEMEXPANDED, action, nullptr, i);
    return true;
}

void EnsureVisible(HWND h, TreeState& s, HTREEITEM i) {
    // Opens closed ancestors from the nearest outward. The parent may refuse one, and then the
    // item has no row and the function returns below without scrolling.
    for (HTREEITEM p = i->parent; p && p->parent; p = p->parent)
        if (!Expanded(p))
            Expand(h, s, p, TVE_EXPAND);
    std::vector<HTREEITEM> v = VisibleItems(s);
    int row = IndexOf(v, i);
    if (row < 0)
        return;
    int page = PageRows(h, s);
    // Scrolls no further than needed: a row above the view becomes the first, one below becomes
    // the last. With a page of 5, row 12 gives a top of 8.
    if (row < s.top)
        SetTop(h, s, row);
    else if (row >= s.top + page)
        SetTop(h, s, row - page + 1);
}

// Moves the selection, or clears it when i is null. False means an invalid handle or a refusal by
// the parent.
bool Select(HWND h, TreeState& s, HTREEITEM i, UINT action) {
    if (i && !Valid(s, i))
        return false;
    // Selecting the current item again sends no notifications, but does scroll it back into view.
    if (i == s.selected) {
        if (i)
            EnsureVisible(h, s, i);
        return true;
    }
    HTREEITEM old = s.selected;
    if (NotifyTree(h, TVN_SELCHANGING, action, old, i))
        return false;
    // The parent's handler may have deleted either item, so both are looked up again; if the new
    // one is gone, nothing is selected.
    if (old && Valid(s, old))
        old->state &= ~TVIS_SELECTED;
    s.selected = i && Valid(s, i) ? i : nullptr;
    if (s.selected) {
        s.selected->state |= TVIS_SELECTED;
        EnsureVisible(h, s, s.selected);
    }
    InvalidateRect(h, nullptr, TRUE);
    // Sent last, so a parent that asks for the caret item gets the new one. The old item is
    // checked once more because EnsureVisible can also run the parent's code.
    NotifyTree(h, TVN_SELCHANGED, action, old && Valid(s, old) ? old : nullptr, s.selected);
    return true;
}

// Deletes an item with its whole branch, children before their parent and last child first. Given
// the root it empties the tree but keeps the root record, which belongs to TreeState.
void DeleteTree(HWND h, TreeState& s, HTREEITEM i) {
    // The call removes the child from this list, so back() is a different item each time round and
    // the loop ends when the list is empty.
    while (!i->kids.empty())
        DeleteTree(h, s, i->kids.back());
    if (i == &s.root)
        return;
    // Sent while the record is still complete, so the parent can release what param refers to.
    NotifyTree(h, TVN_DELETEITEM, 0, i, nullptr);
    auto& siblings = i->parent->kids;
    siblings.erase(std::find(siblings.begin(), siblings.end(), i));
    // Every stored handle to the item is dropped before the record is freed; a new field that
    // holds a handle must be cleared here too.
    if (s.selected == i)
        s.selected = nullptr;
    if (s.drop == i)
        s.drop = nullptr;
    if (s.tipItem == i)
        s.tipItem = nullptr;
    s.live.erase(i);
    delete i;
}

// Changes just the fields named in the mask, for both TVM_SETITEM and new items.
void Apply(HWND h, TreeState& s, HTREEITEM i, const TVITEM& in) {
    if (in.mask & TVIF_TEXT) {
        i->textCallback = in.pszText == LPSTR_TEXTCALLBACK;
        i->text = CopyText(in.pszText);
    }
    if (in.mask & TVIF_IMAGE)
        i->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        i->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        i->param = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        i->children = in.cChildren;
    if (in.mask & TVIF_STATE) {
        UINT mask = in.stateMask & ~TVIS_SELECTED; // selection goes through TVM_SELECTITEM
        // Bits outside the mask keep their value.
        i->state = (i->state & ~mask) | (in.state & mask);
        // Turning the selected bit on becomes a real selection with its notifications, which the
        // parent can refuse. Turning it off this way has no effect.
        if ((in.stateMask & TVIS_SELECTED) && (in.state & TVIS_SELECTED) && i != s.selected)
            Select(h, s, i, TVC_UNKNOWN);
    }
    InvalidateRect(h, nullptr, TRUE);
}

HTREEITEM Insert(HWND h, TreeState& s, const TVINSERTSTRUCT* in) {
    if (!in)
        return nullptr;
    // Null and TVI_ROOT both mean the top level; any other parent must be a live item.
    HTREEITEM parent = in->hParent == TVI_ROOT || !in->hParent ? &s.root : in->hParent;
    if (parent != &s.root && !Valid(s, parent))
        return nullptr;
    auto* item = new TreeItemRecord;
    item->parent = parent;
    // State is masked out because the item is not in live yet, and Select would refuse it. The
    // state bits are stored directly below, without the selected bit.
    Apply(h, s, item,
          TVITEM{in->item.mask & ~TVIF_STATE, nullptr, 0, 0, in->item.pszText, 0, in->item.iImage,
                 in->item.iSelectedImage, in->item.cChildren, in->item.lParam});
    if (in->item.mask & TVIF_STATE)
        item->state = in->item.state & in->item.stateMask & ~TVIS_SELECTED;
    auto& kids = parent->kids;
    // The end of the list is the default, used for TVI_LAST, for null and for an hInsertAfter that
    // is not a child of this parent.
    auto at = kids.end();
    HTREEITEM after = in->hInsertAfter;
    if (after == TVI_FIRST) {
        at = kids.begin();
    } else if (after == TVI_SORT) {
        // Goes before the first sibling with a greater text, ignoring case: B lands between a and
        // C, and equal texts keep their order of insertion. This relies on the siblings being
        // sorted already.
        at = std::find_if(kids.begin(), kids.end(),
                          [&](HTREEITEM k) { return strcasecmp(k->text.c_str(), item->text.c_str()) > 0; });
    } else if (after && after != TVI_LAST) {
        auto it = std::find(kids.begin(), kids.end(), after);
        if (it != kids.end())
            at = it + 1;
    }
    kids.insert(at, item);
    // From here on the handle passes Valid.
    s.live.insert(item);
    InvalidateRect(h, nullptr, TRUE);
    UpdateScroll(h, s);
    return item;
}

HTREEITEM Next(HWND h, TreeState& s, UINT code, HTREEITEM i) {
    // These five codes ignore the item passed in; the others start from it and need a live one.
    if (code != TVGN_ROOT && code != TVGN_CARET && code != TVGN_DROPHILITE && code != TVGN_FIRSTVISIBLE &&
        code != TVGN_LASTVISIBLE && !Valid(s, i))
        return nullptr;
    std::vector<HTREEITEM> v;
    switch (code) {
    case TVGN_ROOT:
        return s.root.kids.empty() ? nullptr : s.root.kids.front();
    case TVGN_CARET:
        return s.selected;
    case TVGN_DROPHILITE:
        return s.drop;
    case TVGN_CHILD:
        return i->kids.empty() ? nullptr : i->kids.front();
    case TVGN_PARENT:
        // The hidden root is reported as null, so a walk up the tree ends at the top level.
        return i->parent == &s.root ? nullptr : i->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        auto& sib = i->parent->kids;
        // Steps past either end of the siblings give -1 or the size, and both become null.
        int at = IndexOf(sib, i) + (code == TVGN_NEXT ? 1 : -1);
        return at >= 0 && at < static_cast<int>(sib.size()) ? sib[static_cast<size_t>(at)] : nullptr;
    }
    case TVGN_FIRSTVISIBLE:
        v = VisibleItems(s);
        return s.top < static_cast<int>(v.size()) ? v[static_cast<size_t>(s.top)] : nullptr;
    case TVGN_LASTVISIBLE:
        v = VisibleItems(s);
        // This is the last row of the whole open tree, not the last one that fits in the window.
        return v.empty() ? nullptr : v.back();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        v = VisibleItems(s);
        int at = IndexOf(v, i);
        if (at < 0)
            return nullptr;
        at += code == TVGN_NEXTVISIBLE ? 1 : -1;
        return at >= 0 && at < static_cast<int>(v.size()) ? v[static_cast<size_t>(at)] : nullptr;
    }
    }
    (void)h;
    return nullptr;
}

HTREEITEM HitTest(HWND h, TreeState& s, TVHITTESTINFO* info) {
    info->hItem = nullptr;
    RECT c;
    GetClientRect(h, &c);
    POINT p = info->pt;
    // Points outside the window can combine two flags, such as above and to the left, and give no
    // item.
    info->flags = 0;
    if (p.y < 0)
        info->flags |= TVHT_ABOVE;
    if (p.y >= c.bottom)
        info->flags |= TVHT_BELOW;
    if (p.x < 0)
        info->flags |= TVHT_TOLEFT;
    if (p.x >= c.right)
        info->flags |= TVHT_TORIGHT;
    if (info->flags)
        return nullptr;
    std::vector<HTREEITEM> v = VisibleItems(s);
    // With rows 17 high and a top row of 3, y = 40 is the third row on screen, index 5.
    int row = s.top + p.y / RowHeight(h, s);
    if (row >= static_cast<int>(v.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM i = v[static_cast<size_t>(row)];
    ItemGeometry g = Geometry(h, s, i, row);
    info->hItem = i;
    // The tests run from left to right and stop at the first match. In the button column of an
    // item without children the point counts as indent.
    if (p.x >= g.button.left && p.x < g.button.right && HasChildren(i))
        info->flags = TVHT_ONITEMBUTTON;
    else if (p.x < g.icon.left)
        info->flags = TVHT_ONITEMINDENT;
    else if (p.x < g.icon.right)
        info->flags = TVHT_ONITEMICON;
    else if (p.x < g.label.right)
        info->flags = TVHT_ONITEMLABEL;
    else
        info->flags = TVHT_ONITEMRIGHT;
    return i;
}

// Sets every second pixel with both ends included, so 0 to 6 gives 0, 2, 4, 6. The coordinates
// must run left to right or top to bottom; otherwise nothing is drawn.
void DottedLine(HDC hdc, int x0, int y0, int x1, int y1, COLORREF c) {
    for (int x = x0, y = y0; x <= x1 && y <= y1; x += (x1 > x0 ? 2 : 0), y += (y1 > y0 ? 2 : 0)) {
        SetPixel(hdc, x, y, c);
        // For a single point neither coordinate advances, so without this exit the loop would not
        // end.
        if (x0 == x1 && y0 == y1)
            break;
    }
}

void Paint(HWND h, TreeState& s, HDC given) {
    tlx::user::PaintScope p(h, s.font, given);
    HDC hdc = p.dc();
    RECT c = p.client();
    FillSolid(hdc, c, ColourOr(s.bk, COLOR_WINDOW));
    std::vector<HTREEITEM> v = VisibleItems(s);
    int rh = RowHeight(h, s);
    LONG style = StyleOf(h);
    COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(hdc, TRANSPARENT);
    // Goes on while a row's top edge is inside the window, so a row cut off at the bottom is drawn
    // as well.
    for (int row = s.top; row < static_cast<int>(v.size()) && (row - s.top) * rh < c.bottom; ++row) {
        HTREEITEM i = v[static_cast<size_t>(row)];
        ItemGeometry g = Geometry(h, s, i, row);
        int midY = (g.row.top + g.row.bottom) / 2;
        bool rootLines = style & TVS_LINESATROOT;
        bool hasButtonColumn = Level(i) > 0 || rootLines;
        if ((style & TVS_HASLINES) && hasButtonColumn) {
            // This item's elbow, and the vertical lines of its ancestors that have siblings below.
            int mid = (g.button.left + g.button.right) / 2;
            bool last = i->parent->kids.back() == i;
            bool first = i->parent == &s.root && i->parent->kids.front() == i;
            // The vertical stroke runs the full row except at the ends: it stops at the middle for
            // a last child, and starts there for the first top-level item, which has nothing
            // above.
            DottedLine(hdc, mid, first ? midY : g.row.top, mid, last ? midY : g.row.bottom, lineColour);
            DottedLine(hdc, mid, midY, g.button.right, midY, lineColour);
            // Each ancestor's line lies one indent further left, and is drawn when that ancestor
            // has a later sibling to connect to. Top-level ancestors take part when there is a
            // root column.
            int x = mid - s.indent;
            for (HTREEITEM a = i->parent; a && a->parent && (a->parent != &s.root || rootLines);
                 a = a->parent, x -= s.indent)
                if (a->parent->kids.back() != a)
                    DottedLine(hdc, x, g.row.top, x, g.row.bottom, lineColour);
        }
        if ((style & TVS_HASBUTTONS) && hasButtonColumn && HasChildren(i)) {
            int mx = (g.button.left + g.button.right) / 2;
            // The box is 9 pixels square with the centre pixel at mx, midY, so the 5-pixel bars of
            // minus and plus sit evenly in it. Filling it first covers the dotted lines beneath.
            RECT box{mx - 4, midY - 4, mx + 5, midY + 5};
            FillSolid(hdc, box, ColourOr(s.bk, COLOR_WINDOW));
            FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT minus{mx - 2, midY, mx + 3, midY + 1};
            FillRect(hdc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (!Expanded(i)) {
                RECT plus{mx, midY - 2, mx + 1, midY + 3};
                FillRect(hdc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        // The selected item loses its highlight without focus unless TVS_SHOWSELALWAYS is set, and
        // is then grey. A drop target is highlighted whatever the focus.
        bool selected = (i == s.selected && (s.focus || (style & TVS_SHOWSELALWAYS))) || i == s.drop ||
                        (i->state & TVIS_DROPHILITED);
        if (s.images) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s.images, &cx, &cy);
            int image = i == s.selected ? i->selectedImage : i->image;
            ImageList_Draw(s.images, image, hdc, g.icon.left, (g.row.top + g.row.bottom - cy) / 2, ILD_TRANSPARENT);
        }
        RECT label = g.label;
        COLORREF ink = ColourOr(s.ink, COLOR_WINDOWTEXT);
        if (selected) {
            bool active = s.focus || i == s.drop || (i->state & TVIS_DROPHILITED);
            FillSolid(hdc, label, GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            ink = GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        }
        SetTextColor(hdc, ink);
        std::string text = TextOf(h, i);
        RECT t{label.left + 2, label.top, label.right, label.bottom};
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (i == s.selected && s.focus)
            DrawFocusRect(hdc, &label);
    }
}

// The tooltip over items: a tool for the whole tree, its rectangle moved to the item under the pointer.
void TrackTip(HWND h, TreeState& s, POINT p) {
    if (!s.tips)
        return;
    TVHITTESTINFO hit{};
    hit.pt = p;
    HitTest(h, s, &hit);
    HTREEITEM item = (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) ? hit.hItem : nullptr;
    // Acts just when the pointer reaches another item. Over empty space the rectangle stays empty,
    // so the tool covers nothing and no tip shows.
    if (item != s.tipItem) {
        s.tipItem = item;
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = h;
        ti.uId = 1;
        if (item) {
            std::vector<HTREEITEM> v = VisibleItems(s);
            ti.rect = Geometry(h, s, item, IndexOf(v, item)).label;
        }
        SendMessage(s.tips, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // The tooltip does its own timing from the mouse messages it is given. They are relayed after
    // the rectangle is updated, so it tests the point against the right item.
    MSG m{h, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y), 0, {0, 0}};
    SendMessage(s.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// TTN_GETDISPINFO for the tree's own tooltip: the parent's info tip, or the label when it is cut off.
void TipText(HWND h, TreeState& s, NMTTDISPINFO* di) {
    di->lpszText = di->szText;
    // Empty text is the default, and a tooltip with empty text does not appear.
    di->szText[0] = '\0';
    HTREEITEM i = s.tipItem;
    if (!Valid(s, i))
        return;
    std::string text = TextOf(h, i);
    // With TVS_INFOTIP the parent writes straight into the tooltip's buffer, and the cut-off label
    // is not considered.
    if (StyleOf(h) & TVS_INFOTIP) {
        NMTVGETINFOTIP tip{};
        tip.pszText = di->szText;
        tip.cchTextMax = sizeof di->szText;
        tip.hItem = i;
        tip.lParam = i->param;
        SendNotify(h, &tip.hdr, TVN_GETINFOTIP);
        return;
    }
    RECT c;
    GetClientRect(h, &c);
    std::vector<HTREEITEM> v = VisibleItems(s);
    if (Geometry(h, s, i, IndexOf(v, i)).label.right > c.right)
        CopyOut(text, di->szText, sizeof di->szText);
}

void OnKey(HWND h, TreeState& s, WPARAM vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    SendNotify(h, &kd.hdr, TVN_KEYDOWN);
    // The parent hears of the key first and may destroy the window in its handler. The row list is
    // taken after that, so it reflects changes made there.
    if (!IsWindow(h))
        return;
    std::vector<HTREEITEM> v = VisibleItems(s);
    if (v.empty())
        return;
    HTREEITEM cur = s.selected;
    // Is -1 without a selection, and the limits below then still give a valid row: up and down
    // both land on row 0.
    int at = IndexOf(v, cur);
    int page = PageRows(h, s);
    HTREEITEM target = nullptr;
    switch (vk) {
    case VK_UP:
        target = v[static_cast<size_t>(std::max(0, at - 1))];
        break;
    case VK_DOWN:
        target = v[static_cast<size_t>(std::min(static_cast<int>(v.size()) - 1, at + 1))];
        break;
    case VK_PRIOR:
        target = v[static_cast<size_t>(std::max(0, at - page + 1))];
        break;
    case VK_NEXT:
        // Moves a page less one row, so one row stays in view as a landmark: from row 3 with a
        // page of 5 to row 7.
        target = v[static_cast<size_t>(std::clamp(at + page - 1, 0, static_cast<int>(v.size()) - 1))];
        break;
    case VK_HOME:
        target = v.front();
        break;
    case VK_END:
        target = v.back();
        break;
    case VK_LEFT:
        // The first press closes an open item, and the next moves to its parent. The right arrow
        // mirrors this by opening first and then entering the first child.
        if (cur && Expanded(cur) && HasChildren(cur))
            Expand(h, s, cur, TVE_COLLAPSE);
        else if (cur && cur->parent != &s.root)
            target = cur->parent;
        break;
    case VK_RIGHT:
        if (cur && HasChildren(cur) && !Expanded(cur))
            Expand(h, s, cur, TVE_EXPAND);
        else if (cur && !cur->kids.empty())
            target = cur->kids.front();
        break;
    case VK_ADD:
        if (cur)
            Expand(h, s, cur, TVE_EXPAND);
        break;
    case VK_SUBTRACT:
        if (cur)
            Expand(h, s, cur, TVE_COLLAPSE);
        break;
    case VK_RETURN: {
        NMHDR nm{};
        SendNotify(h, &nm, NM_RETURN);
        break;
    }
    }
    if (!cur && !target && (vk == VK_UP || vk == VK_DOWN))
        target = v.front();
    if (target)
        Select(h, s, target, TVC_BYKEYBOARD);
}

// A typed character selects the next shown item whose text starts with it (ignoring case), after the
// selected one and round to the top.
// The first shown item after (or, with `fromNext` false, at) the selection whose folded name starts
// with `wanted`, wrapping round; null when none does.
HTREEITEM FindTyped(HWND h, TreeState& s, const std::vector<HTREEITEM>& v, const std::u32string& wanted,
                    bool fromNext) {
    const int at = IndexOf(v, s.selected);
    const int count = static_cast<int>(v.size());
    const int first = fromNext || at < 0 ? 1 : 0;
    // Looks at each row once. With 5 rows and row 3 selected, starting after it gives 4, 0, 1, 2,
    // 3, so the selected row is tried last.
    for (int step = first; step < first + count; ++step) {
        HTREEITEM candidate = v[static_cast<size_t>((std::max(at, 0) + step) % count)];
        if (win32::FoldCase(TextOf(h, candidate)).compare(0, wanted.size(), wanted) == 0)
            return candidate;
    }
    return nullptr;
}

// Type-ahead: characters typed within a second of each other spell one name to look for among the
// shown items (case folded). One letter typed again and again steps through the names of that
// initial; a character that spells no name starts a new search with itself.
void OnChar(HWND h, TreeState& s, WPARAM ch) {
    if (ch < 0x20 || ch == 0x7F)
        return;
    std::vector<HTREEITEM> v = VisibleItems(s);
    if (v.empty())
        return;
    const DWORD now = GetMessageTime();
    // The unsigned difference stays right when the message time wraps round.
    if (now - s.typedAt > 1000)
        s.typed.clear();
    s.typedAt = now;
    std::string one;
    AppendUtf8(one, static_cast<char32_t>(ch));
    const std::u32string typed = win32::FoldCase(one);
    s.typed += typed;
    // A single letter counts as repeated too, so it looks past the selected item. A longer prefix
    // starts at the selected item, so typing b and then e can stay on Berlin.
    const bool repeated = s.typed.find_first_not_of(s.typed[0]) == std::u32string::npos;
    HTREEITEM found = repeated ? FindTyped(h, s, v, s.typed.substr(0, 1), true) : FindTyped(h, s, v, s.typed, false);
    if (!found && !repeated) {
        s.typed = typed;
        found = FindTyped(h, s, v, s.typed, true);
    }
    if (found && found != s.selected)
        Select(h, s, found, TVC_BYKEYBOARD);
}

// Creation, destruction, size, font, focus and the tooltip's text.
Handled OnLifecycle(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        if (!(StyleOf(h) & TVS_NOTOOLTIPS)) {
            s.tips = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                    0, 0, 0, h, nullptr, nullptr, nullptr);
            TOOLINFO ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = h;
            ti.uId = 1;
            // The text is not stored in the tool: the tooltip asks with TTN_GETDISPINFO, which
            // arrives at WM_NOTIFY below. The window and the id 1 must match those used in
            // TrackTip.
            ti.lpszText = LPSTR_TEXTCALLBACK;
            SendMessage(s.tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        }
        return 0;
    case WM_DESTROY:
        // Frees the records while the state still exists and reports each one with TVN_DELETEITEM.
        DeleteTree(h, s, &s.root);
        if (s.tips)
            DestroyWindow(s.tips);
        s.tips = nullptr;
        // Leaves the switch without an answer, so the default handling of WM_DESTROY still runs.
        break;
    case WM_SIZE:
        UpdateScroll(h, s);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.tips)
            SendMessage(s.tips, WM_SETFONT, wParam, 0);
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        // In a dialog the arrows are needed for moving and the characters for type-ahead.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChanged(h, msg, &s.focus);
        return 0;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm && nm->hwndFrom == s.tips && nm->code == TTN_GETDISPINFO)
            TipText(h, s, reinterpret_cast<NMTTDISPINFO*>(lParam));
        return 0;
    }
    }
    return std::nullopt;
}

// The pointer: the tooltip follows it; clicks select, expand and notify.
Handled OnMouse(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEMOVE:
        TrackTip(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        // Clicks are passed on as well, so that the tooltip can hide itself.
        if (s.tips) {
            MSG m{h, msg, wParam, lParam, 0, {0, 0}};
            SendMessage(s.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
        SetFocus(h);
        TVHITTESTINFO hit{};
        hit.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        HTREEITEM i = HitTest(h, s, &hit);
        NMHDR nm{};
        if (msg == WM_RBUTTONDOWN) {
            SendNotify(h, &nm, NM_RCLICK);
            return 0;
        }
        // A click on the button opens or closes the item without selecting it, and no click
        // notification follows.
        if (i && (hit.flags & TVHT_ONITEMBUTTON)) {
            Expand(h, s, i, TVE_TOGGLE);
            return 0;
        }
        if (i && (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) {
            // TVS_FULLROWSELECT extends the selecting area from label and image to the indent and
            // the space on the right.
            if ((hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) || (StyleOf(h) & TVS_FULLROWSELECT))
                Select(h, s, i, TVC_BYMOUSE);
        }
        if (!IsWindow(h))
            return 0;
        if (msg == WM_LBUTTONDBLCLK) {
            // A nonzero answer from the parent suppresses the toggle. The window and the item are
            // checked again because the handler may have destroyed either.
            if (!SendNotify(h, &nm, NM_DBLCLK) && i && IsWindow(h) && Valid(s, i))
                Expand(h, s, i, TVE_TOGGLE);
        } else {
            SendNotify(h, &nm, NM_CLICK);
        }
        return 0;
    }
    }
    return std::nullopt;
}

// Keys, characters, the scroll bar and the wheel.
Handled OnKeysAndScrolling(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_KEYDOWN:
        OnKey(h, s, wParam);
        return 0;
    case WM_CHAR:
        OnChar(h, s, wParam);
        return 0;
    case WM_VSCROLL: {
        // The thumb's place is taken from nTrackPos, which has 32 bits where the message itself
        // carries 16.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(h, SB_VERT, &si);
        int page = PageRows(h, s);
        int pos = s.top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= 1;
            break;
        case SB_LINEDOWN:
            pos += 1;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = si.nMax;
            break;
        }
        // SetTop limits the result, so the steps above need no checks; even nMax, the last row,
        // ends up as the last full page.
        SetTop(h, s, pos);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Three rows per whole notch: a delta of 120 takes the top row from 10 to 7.
        SetTop(h, s, s.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    }
    return std::nullopt;
}

// Adding, removing, expanding, walking and selecting items.
Handled OnItems(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Just a cast. For messages whose lParam is a structure, such as TVM_INSERTITEM, this value is
    // not used.
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
    case TVM_INSERTITEM:
        return reinterpret_cast<LRESULT>(Insert(h, s, reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
    case TVM_DELETEITEM:
        // Null and TVI_ROOT both empty the tree.
        if (!item || item == TVI_ROOT) {
            DeleteTree(h, s, &s.root);
        } else {
            if (!Valid(s, item))
                return FALSE;
            DeleteTree(h, s, item);
        }
        InvalidateRect(h, nullptr, TRUE);
        UpdateScroll(h, s);
        return TRUE;
    case TVM_EXPAND:
        return Expand(h, s, item, static_cast<UINT>(wParam));
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(s.live.size());
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(h, s, static_cast<UINT>(wParam), item));
    case TVM_SELECTITEM:
        // The low byte holds the action; flags in higher bits are ignored.
        switch (wParam & 0xFF) {
        case TVGN_CARET:
            return Select(h, s, item, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            // Null or an invalid handle clears the drop target.
            s.drop = Valid(s, item) ? item : nullptr;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            if (!Valid(s, item))
                return FALSE;
            // Opens the ancestors so that the item has a row, which SetTop then brings as near to
            // the top as the list's length allows.
            EnsureVisible(h, s, item);
            SetTop(h, s, IndexOf(VisibleItems(s), item));
            return TRUE;
        }
        }
        return FALSE;
    }
    return std::nullopt;
}

// An item's fields, its rectangle, hit tests and scrolling to it.
Handled OnItemData(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto item = reinterpret_cast<HTREEITEM>(lParam);
    switch (msg) {
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // On entry the caller's rectangle holds the item's handle in its first bytes, so it must
        // be read before the rectangle is written.
        HTREEITEM i = *reinterpret_cast<HTREEITEM*>(lParam);
        std::vector<HTREEITEM> v = VisibleItems(s);
        int row = Valid(s, i) ? IndexOf(v, i) : -1;
        // An item inside a closed branch has no row and therefore no rectangle.
        if (row < 0)
            return FALSE;
        ItemGeometry g = Geometry(h, s, i, row);
        *r = wParam ? g.label : g.row;
        return TRUE;
    }
    case TVM_GETITEM: {
        auto* it = reinterpret_cast<TVITEM*>(lParam);
        if (!it || !Valid(s, it->hItem))
            return FALSE;
        HTREEITEM i = it->hItem;
        if (it->mask & TVIF_TEXT)
            CopyOut(TextOf(h, i), it->pszText, it->cchTextMax);
        if (it->mask & TVIF_IMAGE)
            it->iImage = i->image;
        if (it->mask & TVIF_SELECTEDIMAGE)
            it->iSelectedImage = i->selectedImage;
        if (it->mask & TVIF_PARAM)
            it->lParam = i->param;
        if (it->mask & TVIF_STATE)
            it->state = i->state & it->stateMask;
        if (it->mask & TVIF_CHILDREN)
            it->cChildren = HasChildren(i) ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEM: {
        auto* it = reinterpret_cast<const TVITEM*>(lParam);
        if (!it || !Valid(s, it->hItem))
            return FALSE;
        Apply(h, s, it->hItem, *it);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        return info ? reinterpret_cast<LRESULT>(HitTest(h, s, info)) : 0;
    }
    case TVM_ENSUREVISIBLE:
        if (!Valid(s, item))
            return FALSE;
        EnsureVisible(h, s, item);
        return TRUE;
    }
    return std::nullopt;
}

// Indent, image lists, the tooltip window, row height and colours.
Handled OnAppearance(HWND h, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TVM_GETINDENT:
        return s.indent;
    case TVM_SETINDENT:
        s.indent = std::max(4, static_cast<int>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s.stateImages : s.images);
    case TVM_SETIMAGELIST: {
        // Works on whichever list was named and returns the previous one to the caller; the old
        // list is not destroyed here.
        HIMAGELIST& slot = wParam == TVSIL_STATE ? s.stateImages : s.images;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETVISIBLECOUNT:
        return PageRows(h, s);
    case TVM_SETTOOLTIPS: {
        HWND old = s.tips;
        // The previous tooltip window is handed back and not destroyed. The one held at WM_DESTROY
        // is destroyed with the tree.
        s.tips = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(s.tips);
    case TVM_SETITEMHEIGHT: {
        int old = RowHeight(h, s);
        // Read as signed 16 bits, so -1 counts as no fixed height and RowHeight goes back to its
        // own calculation.
        s.itemHeight = static_cast<int>(static_cast<short>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return RowHeight(h, s);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        COLORREF& slot = msg == TVM_SETBKCOLOR ? s.bk : s.ink;
        COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        // A colour that was not set is reported with all bits set instead of the internal
        // CLR_DEFAULT.
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(s.bk == CLR_DEFAULT ? static_cast<COLORREF>(-1) : s.bk);
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(s.ink == CLR_DEFAULT ? static_cast<COLORREF>(-1) : s.ink);
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK TreeViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<TreeState> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    TreeState& s = *ref;
    // The handlers share no message, so their order has no effect on the result. The first one
    // that returns a value ends the search.
    for (auto handler : {OnLifecycle, OnMouse, OnKeysAndScrolling, OnItems, OnItemData, OnAppearance})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::comctl

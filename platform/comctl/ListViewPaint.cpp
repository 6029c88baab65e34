// List view painting: the rows inside the update area, cell by cell, through the custom-draw stages
// (pre-paint, item, sub-item, post-paint) the owner asks for.
#include "platform/comctl/ListViewInternal.h"

namespace tlx::comctl::listview {

namespace {

// Draws the rows that meet the update area and lets the owner change or replace parts of the
// drawing as it goes. Paint works out the row span from the clip box, then for each row settles
// state and colours with the owner and passes the visible cells to DrawCell. Each custom-draw
// answer decides which later stages are sent, so the stages must keep their order. Colours travel
// from list to row to cell by copying the custom-draw record, so a change made for one cell does
// not reach the next.
struct Colours {
    COLORREF bk, text, textBk;
};

void DrawCell(HWND h, State& s, HDC hdc, int item, int column, const RECT& cell, UINT itemState,
              const NMLVCUSTOMDRAW& cd, bool first) {
    const Column& col = s.columns[static_cast<size_t>(column)];
    bool fullRow = s.exStyle & LVS_EX_FULLROWSELECT;
    // Without full-row selection only the first column shows that the row is selected.
    bool highlighted = (itemState & CDIS_SELECTED) && (fullRow || first);
    bool focusWindow = s.focus;
    bool images = s.images[LVSIL_SMALL] && (first || (s.exStyle & LVS_EX_SUBITEMIMAGES));
    // Only what this cell will draw is requested, so the parent is not asked for images or indents
    // that go unused.
    UINT mask = LVIF_TEXT | (images ? LVIF_IMAGE : 0) | (first ? LVIF_INDENT : 0);
    CellInfo info = GetCell(h, s, item, col.subItem, mask);

    RECT text = cell;
    text.left += first ? 2 : 6;
    text.right -= 6;
    COLORREF back =
        cd.clrTextBk == CLR_DEFAULT || cd.clrTextBk == CLR_NONE ? ColourOr(s.bk, COLOR_WINDOW) : cd.clrTextBk;
    FillSolid(hdc, cell, back);
    int cx = 0, cy = 0;
    if (images) {
        ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
        // With the cell at 0, an indent of 1 and icons 16 wide, the icon starts at 18 and the text
        // at 36, two pixels after it.
        text.left = cell.left + 2 + info.indent * cx + cx + 2;
    }
    COLORREF ink = cd.clrText == CLR_DEFAULT ? ColourOr(s.text, COLOR_WINDOWTEXT) : cd.clrText;
    if (highlighted) {
        RECT band = cell;
        if (!fullRow) {
            // The band hugs the text, from 2 pixels before it to 4 after, and is cut at the cell's
            // right edge.
            SIZE ext{};
            GetTextExtentPoint32(hdc, info.text.c_str(), static_cast<int>(info.text.size()), &ext);
            band.left = text.left - 2;
            band.right = std::min<LONG>(cell.right, text.left + ext.cx + 4);
        }
        // While the list lacks the focus, the selection is drawn in the button colour if
        // LVS_SHOWSELALWAYS is set and not at all otherwise.
        bool active = focusWindow || (GetWindowLong(h, GWL_STYLE) & LVS_SHOWSELALWAYS);
        if (active) {
            FillSolid(hdc, band, GetSysColor(focusWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            ink = GetSysColor(focusWindow ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        }
    }
    // Drawn after the band, which in a full row would otherwise cover the icon.
    if (images) {
        UINT style = ILD_TRANSPARENT | ((itemState & CDIS_SELECTED) && focusWindow ? ILD_SELECTED : 0);
        ImageList_Draw(s.images[LVSIL_SMALL], info.image, hdc, cell.left + 2 + info.indent * cx,
                       (cell.top + cell.bottom - cy) / 2, style);
    }
    SetTextColor(hdc, ink);
    SetBkMode(hdc, TRANSPARENT);
    // The first column is left-aligned whatever its format says, as its text follows the indent
    // and icon.
    UINT align = first                                             ? DT_LEFT
                 : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT  ? DT_RIGHT
                 : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                   : DT_LEFT;
    DrawText(hdc, info.text.c_str(), static_cast<int>(info.text.size()), &text,
             align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The lines lie on the cell's own last column and row of pixels, so they come last, after the
    // fills that would hide them.
    if (s.exStyle & LVS_EX_GRIDLINES) {
        RECT right{cell.right - 1, cell.top, cell.right, cell.bottom};
        RECT bottom{cell.left, cell.bottom - 1, cell.right, cell.bottom};
        FillSolid(hdc, right, GetSysColor(COLOR_BTNFACE));
        FillSolid(hdc, bottom, GetSysColor(COLOR_BTNFACE));
    }
}

UINT ItemStateForDrawing(HWND h, const State& s, int item) {
    UINT st = StateOfItem(h, s, item);
    UINT out = 0;
    // A drop target looks like a selected row while a drag is over it, without its selection
    // changing.
    if (st & (LVIS_SELECTED | LVIS_DROPHILITED))
        out |= CDIS_SELECTED;
    if ((st & LVIS_FOCUSED) && s.focus)
        out |= CDIS_FOCUS;
    return out;
}

} // namespace

void Paint(HWND h, State& s, HDC given) {
    tlx::user::PaintScope p(h, s.font, given);
    HDC hdc = p.dc();
    RECT client = p.client();
    // The header is a child window drawn by itself; the rows start below it.
    ExcludeClipRect(hdc, 0, 0, client.right, HeaderHeight(s));
    RECT clip;
    // With the header cut out, an update that touched only the header leaves nothing to draw, and
    // the owner is not notified.
    if (GetClipBox(hdc, &clip) == NULLREGION)
        return;
    FillSolid(hdc, clip, ColourOr(s.bk, COLOR_WINDOW));

    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdc = hdc;
    cd.nmcd.rc = client;
    LRESULT whole = SendCustomDraw(h, &cd.nmcd, CDDS_PREPAINT);
    if (whole & CDRF_SKIPDEFAULT)
        return;

    int rh = RowHeight(h, s);
    int top = HeaderHeight(s);
    // With a header of 20 and rows of 19, a clip top of 58 skips (58 - 20) / 19 = 2 rows. A clip
    // top above the rows counts as 0.
    int first = s.top + std::max(0, static_cast<int>(clip.top) - top) / rh;
    // The clip's bottom edge is exclusive, hence the -1: a bottom of 77 gives 56 / 19 = 2, where
    // 57 / 19 would draw one row too many. An empty list makes last -1, so the loop does not run.
    int last = s.top + (static_cast<int>(clip.bottom) - top - 1) / rh;
    last = std::min(last, Count(h, s) - 1);
    if (OwnerData(h) && first <= last) {
        // The owner may fetch the rows about to be asked for in one go.
        NMLVCACHEHINT hint{};
        hint.iFrom = first;
        hint.iTo = last;
        SendNotify(h, &hint.hdr, LVN_ODCACHEHINT);
    }
    std::vector<int> order = DisplayOrder(s);
    // The count is read for each row because the owner's handlers run during the loop and may
    // shorten the list.
    for (int item = first; item <= last && item < Count(h, s); ++item) {
        RECT row = RowRect(h, s, item);
        // Started afresh, so colours or state bits the owner changed for one row do not carry over
        // to the next.
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.hdc = hdc;
        cd.nmcd.rc = row;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        cd.nmcd.uItemState = ItemStateForDrawing(h, s, item);
        cd.nmcd.lItemlParam = OwnerData(h) ? 0 : s.items[static_cast<size_t>(item)].param;
        cd.clrText = ColourOr(s.text, COLOR_WINDOWTEXT);
        cd.clrTextBk = ColourOr(s.textBk, COLOR_WINDOW);
        LRESULT itemAnswer = CDRF_DODEFAULT;
        // Item notices go out only if the pre-paint answer asked for them. An owner that draws the
        // row itself skips the cells, the focus frame and the item's post-paint stage.
        if (whole & CDRF_NOTIFYITEMDRAW) {
            itemAnswer = SendCustomDraw(h, &cd.nmcd, CDDS_ITEMPREPAINT);
            if (itemAnswer & CDRF_SKIPDEFAULT)
                continue;
        }
        UINT state = cd.nmcd.uItemState; // the owner may have taken bits away
        NMLVCUSTOMDRAW itemCd = cd;
        for (size_t pos = 0; pos < order.size(); ++pos) {
            int column = order[pos];
            RECT cell = ColumnRect(h, s, column);
            cell.top = row.top;
            cell.bottom = row.bottom;
            // Columns outside the update area or with no width are passed over before DrawCell, so
            // the parent is not asked for their contents.
            if (cell.right <= clip.left || cell.left >= clip.right || cell.right <= cell.left)
                continue;
            NMLVCUSTOMDRAW sub = itemCd;
            sub.nmcd.rc = cell;
            sub.iSubItem = s.columns[static_cast<size_t>(column)].subItem;
            if (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) {
                LRESULT r = SendCustomDraw(h, &sub.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
                if (r & CDRF_SKIPDEFAULT)
                    continue;
            }
            // The first column is known by its index, not its place on screen, so it keeps its
            // icon and indent when the header order moves it.
            DrawCell(h, s, hdc, item, column, cell, state, sub, column == 0);
        }
        // The frame comes after the cells, whose background fills would wipe it out, and takes in
        // only the first column unless full-row selection is on.
        if ((state & CDIS_FOCUS) && !order.empty()) {
            RECT f = row;
            if (!(s.exStyle & LVS_EX_FULLROWSELECT)) {
                RECT c0 = ColumnRect(h, s, 0);
                f.left = c0.left;
                f.right = c0.right;
            }
            DrawFocusRect(hdc, &f);
        }
        if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
            SendCustomDraw(h, &cd.nmcd, CDDS_ITEMPOSTPAINT);
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) {
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.hdc = hdc;
        cd.nmcd.rc = client;
        SendCustomDraw(h, &cd.nmcd, CDDS_POSTPAINT);
    }
}

} // namespace tlx::comctl::listview

// Custom drawing of list cells in the list's own colours, through an off-screen buffer per cell.
#include "foundation/wnd/xBmpDC.h"
#include "foundation/wnd/xListCtrl.h"

namespace {

void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace

LRESULT xListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
    if (!m_bCustomColors)
        return CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // The platform's list view fills its background while painting, after the erase: the area
        // outside the rows gets colour 1 here again (the rows are drawn over it).
        Fill(draw->nmcd.hdc, draw->nmcd.rc, m_colors[kBackground]);
        // Each finer stage is sent only when the one before asked for it, so this answer and the
        // next lead to the cell stage.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        // The bits are cleared so the control does not paint its own selection or focus; DrawCell
        // reads the real state from the list.
        draw->nmcd.uItemState &= ~UINT(CDIS_SELECTED | CDIS_FOCUS);
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        DrawCell(draw);
        return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
    default:
        return CDRF_DODEFAULT;
    }
}

void xListCtrl::DrawCell(NMLVCUSTOMDRAW* draw) {
    int item = int(draw->nmcd.dwItemSpec);
    int sub = draw->iSubItem;
    HWND header = GetHeaderWnd();
    int scroll = ::GetScrollPos(m_hWnd, SB_HORZ);
    RECT row = {}, column = {};
    GetItemRect(item, &row, LVIR_BOUNDS);
    if (header)
        ::SendMessage(header, HDM_GETITEMRECT, WPARAM(sub), reinterpret_cast<LPARAM>(&column));
    // Header positions do not include the horizontal scroll, so it is subtracted: a column at 100
    // to 180 with a scroll of 30 is drawn at 70 to 150.
    RECT cell = {column.left - scroll, row.top, column.right - scroll, row.bottom};
    LVCOLUMN info = {};
    // iOrder is the column's place on screen, which can differ from sub once columns have been
    // moved.
    info.mask = LVCF_ORDER;
    SendMessage(LVM_GETCOLUMN, WPARAM(sub), reinterpret_cast<LPARAM>(&info));
    int headerCount = header ? int(::SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;

    int w = cell.right - cell.left, h = cell.bottom - cell.top;
    if (w <= 0 || h <= 0)
        return;
    xBmpDC buffer;
    buffer.Create(w, h, draw->nmcd.hdc);
    HDC dc = buffer.GetDC();
    buffer.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
    // The shifted origin lets everything below, the override included, draw in list coordinates
    // while the pixels land at 0, 0 in the buffer.
    SetViewportOrgEx(dc, -cell.left, -cell.top, nullptr);
    SetBkMode(dc, TRANSPARENT);

    UINT state = GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    COLORREF grid = m_colors[kGridOffset];
    COLORREF back = GetBkColor();
    if (state & (LVIS_FOCUSED | LVIS_DROPHILITED)) {
        Fill(dc, cell, m_colors[kFocusFrame]);
        // Each cell shows the frame at top and bottom, but only the first and last columns on
        // screen show it at the sides, so it surrounds the row as a whole.
        RECT inner = {cell.left + (info.iOrder == 0 ? 1 : 0), cell.top + 1,
                      cell.right - (info.iOrder == headerCount - 1 ? 1 : 0), cell.bottom - 1};
        COLORREF fill = (state & LVIS_SELECTED) ? m_colors[kSelectedBack] : back;
        Fill(dc, inner, fill);
        // The grid colour is a plain sum of colour values: 0x202020 + 0x101010 gives 0x303030, and
        // a channel going past 255 would carry into the next.
        if (grid && sub != m_nColumns - 1)
            Fill(dc, RECT{cell.right - 2, cell.top + 1, cell.right - 1, cell.bottom - 1}, fill + grid);
        SetTextColor(dc, m_colors[kFocusText]);
    } else if (state & LVIS_SELECTED) {
        Fill(dc, cell, m_colors[kSelectedBack]);
        if (grid)
            Fill(dc, RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom}, m_colors[kSelectedBack] + grid);
        SetTextColor(dc, m_colors[kSelectedText]);
    } else {
        Fill(dc, cell, back);
        if (grid)
            Fill(dc, RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom}, back + grid);
        SetTextColor(dc, m_colors[kText]);
    }

    BOOL drawn = FALSE;
    try {
        drawn = OnCustomDrawItem(item, sub, dc, &cell, 0, 0);
    } catch (...) {
        // An exception from the override ends here rather than passing through the window
        // procedure, and the cell falls back to its text.
        drawn = FALSE;
    }
    if (!drawn) {
        char text[256] = "";
        LVITEM cellItem = {};
        cellItem.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
        cellItem.iItem = item;
        cellItem.iSubItem = sub;
        cellItem.pszText = text;
        cellItem.cchTextMax = sizeof text;
        SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&cellItem));
        HIMAGELIST small = GetImageList(LVSIL_SMALL);
        if (sub == 0 && small && m_bHasSmallImages)
            ImageList_Draw(small, cellItem.iImage, dc, 1 - scroll, cell.top + 1, ILD_TRANSPARENT);
        RECT textRect = cell;
        if (small && m_bHasSmallImages && info.iOrder == 0)
            textRect.left += 16;
        // Each indent level takes 16 pixels, plus a margin of 3: level 2 moves the text 35 pixels
        // in, beyond any room left for an image.
        textRect.left += 16 * cellItem.iIndent + 3;
        DrawText(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // The origin is reset because BitBlt takes its source point in logical coordinates, and 0, 0
    // must mean the buffer's corner again.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(draw->nmcd.hdc, cell.left, cell.top, w, h, dc, 0, 0, SRCCOPY);
}

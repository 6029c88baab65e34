/*
 * Runs the window side of a list view: messages enter through WindowProc, the list's own
 * notifications through OnChildNotify, and both lead to virtual operations that a derived class
 * fills in. Mouse messages are first turned into cell events, then drive a row drag that lasts
 * from LVN_BEGINDRAG to the left button's release and shares the drop target and the auto-scroll
 * distance between its steps. Selection, focus and activation also send the parent a command after
 * the virtual call. Column widths are fitted on request, from the headings and the least widths
 * set beforehand.
 */
#include "foundation/wnd/xListCtrl.h"
#include "foundation/wnd/xMenu.h"
#include "foundation/wnd/ColumnFit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
HCURSOR SizeCursor() {
    static HCURSOR cursor = LoadCursor(nullptr, IDC_SIZENS);
    return cursor;
}
} // namespace

xListCtrl::xListCtrl() {
    m_colors[kBackground] = GetSysColor(COLOR_WINDOW);
    m_colors[kText] = GetSysColor(COLOR_WINDOWTEXT);
    m_colors[kSelectedText] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_colors[kSelectedBack] = GetSysColor(COLOR_HIGHLIGHT);
    m_colors[kFocusText] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_colors[kFocusFrame] = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_colors[kGridOffset] = 0;
}

void xListCtrl::SetColors(const COLORREF* colors) {
    std::copy(colors, colors + kColorCount, m_colors);
    // WS_CLIPCHILDREN keeps the background erase from painting over the header control, a child
    // window of the list.
    ModifyStyle(0, WS_CLIPCHILDREN);
    m_bCustomColors = true;
}

int xListCtrl::AddColumn(UINT stringId, int width, int format, int subItem) {
    HWND header = GetHeaderWnd();
    if (!header)
        return -1;
    CString title;
    if (!title.LoadString(stringId))
        title = "Column";
    LVCOLUMN column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<LPSTR>(LPCSTR(title));
    column.iSubItem = subItem;
    // The current header count is the index that appends the column; the message passes through
    // WindowProc, which counts it in m_nColumns.
    int index = int(::SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
    return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(index), reinterpret_cast<LPARAM>(&column)));
}

void xListCtrl::NotifyParent() {
    ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, WPARAM(GetDlgCtrlID() & 0xFFFF), 0);
}

UINT xListCtrl::ScrollPeriod(int distance) {
    // The distance is capped at 200 pixels, so the period falls from 230 ms near the edge to 30
    // ms: 100 pixels give (1 - 0.5) * 200 + 30 = 130.
    int d = std::min(std::abs(distance), 200);
    return UINT((1 - d * 0.005) * 200 + 30);
}

BOOL xListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_NOTIFY)
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only notifications the list itself sent are taken; FALSE lets the parent go on handling the
    // others.
    if (header->hwndFrom != m_hWnd)
        return FALSE;
    // These codes must match the cases of OnNotifyReflect; a code added only there would never
    // reach it.
    switch (header->code) {
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
    case LVN_GETDISPINFO:
    case LVN_ITEMACTIVATE:
    case LVN_BEGINDRAG:
    case NM_CUSTOMDRAW: {
        LRESULT result = OnNotifyReflect(header);
        if (pResult)
            *pResult = result;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT xListCtrl::OnNotifyReflect(NMHDR* header) {
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        bool selected = (change->uNewState & LVIS_SELECTED) != 0;
        // The XOR finds the bits that differ, so a change of focus alone on a selected row does
        // not count as a selection change.
        bool selectionChanged =
            (change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED);
        bool notify = false;
        if (selectionChanged) {
            // An all-rows change (-1) acts only when the selection really changed.
            if (change->iItem >= 0)
                OnItemSelected(change->iItem, selected);
            else
                OnSelectRange(0, GetItemCount() - 1, selected);
            notify = true;
        }
        // Only gaining the focus is reported; the row that loses it causes no OnFocusItem call.
        if (change->iItem >= 0 && (change->uNewState & LVIS_FOCUSED) &&
            ((change->uNewState ^ change->uOldState) & LVIS_FOCUSED)) {
            OnFocusItem(change->iItem);
            notify = true;
        }
        // One change may carry both selection and focus; the parent still gets a single command,
        // after the virtual calls.
        if (notify)
            NotifyParent();
        return 0;
    }
    case LVN_ODSTATECHANGED: {
        auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
        OnSelectRange(change->iFrom, change->iTo, (change->uNewState & LVIS_SELECTED) != 0);
        NotifyParent();
        return 0;
    }
    case LVN_GETDISPINFO:
        OnGetDispInfo(&reinterpret_cast<NMLVDISPINFO*>(header)->item);
        return 0;
    case LVN_ITEMACTIVATE: {
        auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
        OnItemActivate(activate->iItem, activate->iSubItem);
        NotifyParent();
        return 0;
    }
    case LVN_BEGINDRAG:
        BeginDrag(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
        return 0;
    case NM_CUSTOMDRAW:
        // The control takes this result as its drawing instructions, so it must travel back
        // through pResult in OnChildNotify.
        return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    }
    return 0;
}

// ---- Dragging rows ---------------------------------------------------------------------------

RECT xListCtrl::ListArea() {
    RECT area = {};
    ::GetClientRect(m_hWnd, &area);
    HWND header = GetHeaderWnd();
    if (header && ::IsWindowVisible(header)) {
        RECT h = {};
        ::GetWindowRect(header, &h);
        area.top = h.bottom - h.top;
    }
    return area;
}

void xListCtrl::BeginDrag(int item) {
    m_nDragItem = item;
    m_bDragging = true;
    m_nDropTarget = -1;
    // Capture brings the moves and the button release here even when the pointer leaves the list;
    // EndDrag gives it back.
    SetCapture();
}

void xListCtrl::SetDropTarget(int row) {
    if (row == m_nDropTarget)
        return;
    if (m_nDropTarget >= 0) {
        SetItemState(m_nDropTarget, 0, LVIS_DROPHILITED);
        RedrawItems(m_nDropTarget, m_nDropTarget);
    }
    m_nDropTarget = row;
    if (row >= 0) { // over no row nothing is highlighted
        SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
        RedrawItems(row, row);
    }
}

void xListCtrl::DragMove(POINT pt) {
    RECT area = ListArea();
    if (pt.y < area.top) {
        SetAutoScroll(area.top - pt.y);
        ::SetCursor(SizeCursor());
    } else if (pt.y >= area.bottom) {
        // Below the list the distance is negative, which selects downward scrolling; at exactly
        // area.bottom it is 0 and nothing scrolls yet. The last target stays set while the pointer
        // is outside.
        SetAutoScroll(area.bottom - pt.y);
        ::SetCursor(SizeCursor());
    } else if (pt.x < area.left || pt.x >= area.right) {
        SetAutoScroll(0);
        ::SetCursor(LoadCursor(nullptr, IDC_NO));
    } else {
        SetAutoScroll(0);
        ::SetCursor(SizeCursor());
        LVHITTESTINFO hit = {};
        hit.pt = pt;
        SetDropTarget(HitTest(&hit));
    }
}

void xListCtrl::EndDrag(POINT pt) {
    SetAutoScroll(0);
    ::ReleaseCapture();
    m_bDragging = false;
    // The target is saved before SetDropTarget(-1) clears both the highlight and the field.
    int target = m_nDropTarget;
    SetDropTarget(-1);
    RECT area = ListArea();
    if (PtInRect(&area, pt)) { // a release outside the list cancels the drop
        // A downward drag gives the position after the target, an upward one the target's own: row
        // 2 dropped on row 5 gives 6, row 5 dropped on row 2 gives 2, and a drop on no row gives
        // -1.
        int index = target >= 0 && m_nDragItem < target ? target + 1 : target;
        OnDropItems(index);
    }
    RedrawItems(0, GetItemCount() - 1);
}

void xListCtrl::SetAutoScroll(int distance) {
    if (distance == m_nAutoScroll)
        return;
    // The sign of the old distance tells which timer runs, so that timer is stopped before the
    // field changes; a new distance starts a timer with its own period.
    if (m_nAutoScroll != 0)
        KillTimer(m_nAutoScroll < 0 ? kScrollDownTimer : kScrollUpTimer);
    m_nAutoScroll = distance;
    if (distance != 0)
        SetTimer(distance > 0 ? kScrollUpTimer : kScrollDownTimer, ScrollPeriod(distance), nullptr);
}

// ---- Cell mouse events -----------------------------------------------------------------------

bool xListCtrl::CellMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    POINT pt;
    // WM_SETCURSOR carries no coordinates in lParam, so the pointer's position is asked for.
    if (message == WM_SETCURSOR) {
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
    } else {
        pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    }
    LVHITTESTINFO hit = {};
    hit.pt = pt;
    if (SubItemHitTest(&hit) < 0 || hit.iItem < 0)
        return false;
    UINT code = message;
    // A move with no button or modifier key down while a press is pending means its release never
    // arrived here; the move is then reported as that release, the right button's if both are
    // pending.
    if (message == WM_MOUSEMOVE && wParam == 0) {
        if (m_bLeftPending)
            code = WM_LBUTTONUP;
        if (m_bRightPending)
            code = WM_RBUTTONUP;
        m_bLeftPending = m_bRightPending = false;
    }
    if (message == WM_RBUTTONDOWN)
        m_bRightPending = true;
    RECT cell = {};
    // LVM_GETSUBITEMRECT takes its inputs in the rectangle itself: top holds the subitem, left the
    // part wanted.
    cell.top = hit.iSubItem;
    cell.left = LVIR_BOUNDS;
    SendMessage(LVM_GETSUBITEMRECT, WPARAM(hit.iItem), reinterpret_cast<LPARAM>(&cell));
    BOOL handled = OnItemMouse(hit.iItem, hit.iSubItem, code, wParam, pt.x - cell.left, pt.y - cell.top);
    // Only a handled WM_SETCURSOR stops further processing; for other messages the handler's
    // answer is ignored and the list still gets them.
    if (message == WM_SETCURSOR && handled) {
        *result = 1;
        return true;
    }
    return false;
}

// The width a column needs to show its heading whole, in the header's font.
int xListCtrl::HeadingWidth(int column) {
    HWND header = GetHeaderWnd();
    char text[128] = "";
    HDITEM item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!header || !::SendMessage(header, HDM_GETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&item)))
        return 0;
    return TextWidth(header, text) + kHeadingMargin;
}

int xListCtrl::TextWidth(HWND window, LPCSTR text) {
    HDC dc = ::GetDC(window);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessage(window, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
    SIZE size = {};
    ::GetTextExtentPoint32(dc, text, int(strlen(text)), &size);
    if (previous)
        ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    return size.cx;
}

void xListCtrl::SetLeastWidth(int column, int width) {
    if (column < 0)
        return;
    // Columns skipped over get 0, which sets no minimum: a first call for column 3 makes four
    // entries.
    if (size_t(column) >= m_leastWidths.size())
        m_leastWidths.resize(size_t(column) + 1, 0);
    m_leastWidths[size_t(column)] = width;
}

void xListCtrl::FillWidth(int stretch) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int columns = int(::SendMessage(GetHeaderWnd(), HDM_GETITEMCOUNT, 0, 0));
    std::vector<int> widths, least;
    for (int i = 0; i < columns; ++i) {
        widths.push_back(int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(i), 0)));
        least.push_back(std::max(HeadingWidth(i), i < int(m_leastWidths.size()) ? m_leastWidths[size_t(i)] : 0));
    }
    // Room is kept for a vertical scroll bar, so that rows enough for one bring no horizontal one.
    const std::vector<int> fitted =
        FitColumnWidths(widths, least, client.right - ::GetSystemMetrics(SM_CXVSCROLL), stretch);
    for (int i = 0; i < columns; ++i)
        if (fitted[size_t(i)] != widths[size_t(i)])
            SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(i), MAKELPARAM(fitted[size_t(i)], 0));
}

// The Menu key and Shift+F10: the focused row's context menu, as a right click on it gives, opened
// below the row's start. False when no row has the focus or the row has no menu.
bool xListCtrl::KeyboardContextMenu() {
    int item = GetNextItem(-1, LVNI_FOCUSED);
    if (item < 0)
        item = GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return false;
    EnsureVisible(item, FALSE);
    RECT cell = {};
    cell.top = 0;
    cell.left = LVIR_BOUNDS;
    if (!SendMessage(LVM_GETSUBITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&cell)))
        return false;
    POINT below{cell.left + 8, cell.bottom};
    ::ClientToScreen(m_hWnd, &below);
    // The anchor lives to the end of the method, so it spans the handler call below.
    xMenu::KeyboardAnchor anchor(below);
    // A right-button release at the middle of the cell is made up, so the handler used for the
    // mouse serves the keyboard too.
    OnItemMouse(item, 0, WM_RBUTTONUP, 0, (cell.right - cell.left) / 2, (cell.bottom - cell.top) / 2);
    return true;
}

LRESULT xListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An lParam of -1 marks a context menu asked for from the keyboard.
    if (message == WM_CONTEXTMENU && lParam == -1 && KeyboardContextMenu())
        return 0;
    if (message == WM_SETCURSOR || (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK)) {
        if (message == WM_LBUTTONDOWN)
            m_bLeftPending = true;
        LRESULT result = 0;
        bool handled = CellMouse(message, wParam, lParam, &result);
        // A release the list saw itself is not made again from the next move (a context menu shown on
        // it would come back on the next click).
        if (message == WM_LBUTTONUP)
            m_bLeftPending = false;
        if (message == WM_RBUTTONUP)
            m_bRightPending = false;
        if (handled)
            return result;
    }
    switch (message) {
    case WM_MOUSEMOVE:
        if (m_bDragging)
            DragMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case WM_LBUTTONUP:
        if (m_bDragging)
            EndDrag(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case WM_TIMER:
        if (wParam == kScrollUpTimer || wParam == kScrollDownTimer) {
            RECT row = {};
            GetItemRect(0, &row, LVIR_BOUNDS);
            int height = row.bottom - row.top;
            // Each tick moves by the height of row 0, one row at a time; a negative value scrolls
            // up.
            Scroll(0, wParam == kScrollUpTimer ? -height : height);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        if (m_bCustomColors) {
            RECT client = {};
            ::GetClientRect(m_hWnd, &client);
            HBRUSH brush = CreateSolidBrush(m_colors[kBackground]);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            DeleteObject(brush);
            return 1;
        }
        break;
    case LVM_INSERTCOLUMN:
        // DrawCell uses this count to leave out the grid line after the last column of a focused
        // row.
        ++m_nColumns;
        break;
    case WM_CREATE: {
        // The base class runs first because the list's header can exist only once the list has
        // handled WM_CREATE.
        LRESULT result = CListCtrl::WindowProc(message, wParam, lParam);
        if (HWND header = GetHeaderWnd())
            m_header.SubclassWindow(header);
        return result;
    }
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

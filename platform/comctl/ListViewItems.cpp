// List view items: their states with LVN_ITEMCHANGING/LVN_ITEMCHANGED (one LVN_ITEMCHANGED for all rows,
// or LVN_ODSTATECHANGED for a range, in owner-data lists), and cell contents asked for by LVN_GETDISPINFO.
#include "platform/comctl/ListViewInternal.h"

#include <cstring>

namespace tlx::comctl::listview {

namespace {

// Holds the one path by which item states change and are reported, and gathers cell contents for
// drawing and searching. SetItemState compares, asks, clears rivals, stores and then reports; the
// selection and focus helpers are built on it. Owner-data lists keep only a state word per row, so
// their bulk changes write the words directly and send one notification for many rows. Since a
// notification may run code that changes the list, counts and states are read again after it.
void PutState(HWND h, State& s, int i, UINT state) {
    if (OwnerData(h))
        s.odStates[static_cast<size_t>(i)] = state;
    else
        s.items[static_cast<size_t>(i)].state = state;
}

// Owner-data rows have no stored parameter and report 0. The upper bound is the caller's duty.
LPARAM ParamOf(HWND h, const State& s, int i) {
    return OwnerData(h) || i < 0 ? 0 : s.items[static_cast<size_t>(i)].param;
}

} // namespace

LRESULT NotifyListView(HWND h, State& s, UINT code, int item, int subItem, UINT newState, UINT oldState, POINT pt) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = (code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING) ? LVIF_STATE : 0;
    nm.ptAction = pt;
    // Item -1 stands for the whole list and must not index the rows, so it carries 0.
    nm.lParam = ValidItem(h, s, item) ? ParamOf(h, s, item) : 0;
    return SendNotify(h, &nm.hdr, code);
}

LRESULT NotifyActivate(HWND h, State& s, UINT code, int item, int subItem, POINT pt) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    if (ValidItem(h, s, item)) {
        nm.uNewState = nm.uOldState = StateOfItem(h, s, item);
        nm.lParam = ParamOf(h, s, item);
    }
    // The modifiers are read from the keyboard state rather than a mouse message, so activation by
    // Enter carries them too.
    if (GetKeyState(VK_SHIFT) < 0)
        nm.uKeyFlags |= LVKF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        nm.uKeyFlags |= LVKF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        nm.uKeyFlags |= LVKF_ALT;
    return SendNotify(h, &nm.hdr, code);
}

int FocusedItem(HWND h, const State& s) {
    int n = Count(h, s);
    for (int i = 0; i < n; ++i)
        if (StateOfItem(h, s, i) & LVIS_FOCUSED)
            return i;
    return -1;
}

// One item's state: the focus and, in single-selection lists, the selection leave the other items first.
void SetItemState(HWND h, State& s, int item, UINT state, UINT mask) {
    if (!ValidItem(h, s, item))
        return;
    UINT old = StateOfItem(h, s, item);
    // Only bits in the mask change: a focused and selected row holds 3, and clearing with state 0
    // and mask LVIS_SELECTED (2) leaves 1, the focus.
    UINT next = (old & ~mask) | (state & mask);
    // An unchanged row sends nothing, so the helpers can sweep the whole list and only rows that
    // differ are reported.
    if (next == old)
        return;
    if (!OwnerData(h) && NotifyListView(h, s, LVN_ITEMCHANGING, item, 0, next, old))
        return; // the parent refused
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        // The nested call only takes the focus bit away, so it cannot recurse into this branch
        // again. The old row's change is reported before the new one's.
        int was = FocusedItem(h, s);
        if (was >= 0 && was != item)
            SetItemState(h, s, was, 0, LVIS_FOCUSED);
    }
    if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (GetWindowLong(h, GWL_STYLE) & LVS_SINGLESEL)) {
        int n = Count(h, s);
        for (int i = 0; i < n; ++i)
            if (i != item && (StateOfItem(h, s, i) & LVIS_SELECTED))
                SetItemState(h, s, i, 0, LVIS_SELECTED);
    }
    if (!ValidItem(h, s, item)) // a handler may have emptied the list
        return;
    // The nested changes and the parent's handlers may have altered this row since the first
    // reading, so the new state is worked out afresh from what is stored now.
    old = StateOfItem(h, s, item);
    next = (old & ~mask) | (state & mask);
    // Stored before the report, so a handler that queries the row already sees the new state.
    PutState(h, s, item, next);
    InvalidateItem(h, s, item);
    NotifyListView(h, s, LVN_ITEMCHANGED, item, 0, next, old);
}

void SetAllStates(HWND h, State& s, UINT state, UINT mask) {
    int n = Count(h, s);
    if (!OwnerData(h)) {
        // The second test stops the sweep when a handler has removed rows.
        for (int i = 0; i < n && i < Count(h, s); ++i)
            SetItemState(h, s, i, state, mask);
        return;
    }
    // Owner data: every row at once, told in one LVN_ITEMCHANGED for item -1.
    for (int i = 0; i < n; ++i)
        s.odStates[static_cast<size_t>(i)] = (s.odStates[static_cast<size_t>(i)] & ~mask) | (state & mask);
    InvalidateRect(h, nullptr, TRUE);
    // Old and new bits are complements within the mask, as no single old state fits the whole
    // list: clearing the selection reports new 0 and old LVIS_SELECTED.
    NotifyListView(h, s, LVN_ITEMCHANGED, -1, 0, state & mask, ~state & mask);
}

void SelectOnly(HWND h, State& s, int item) {
    int n = Count(h, s);
    if (OwnerData(h)) {
        // The bulk clear is sent only if another row is selected. It also clears `item` itself,
        // which SetItemState below then selects again. With item -1 each selected row counts as
        // another.
        bool others = false;
        for (int i = 0; i < n && !others; ++i)
            others = i != item && (s.odStates[static_cast<size_t>(i)] & LVIS_SELECTED);
        if (others)
            SetAllStates(h, s, 0, LVIS_SELECTED);
    } else {
        // The target row is skipped, so an already selected row is not reported as deselected and
        // selected again.
        for (int i = 0; i < n && i < Count(h, s); ++i)
            if (i != item)
                SetItemState(h, s, i, 0, LVIS_SELECTED);
    }
    // Selection and focus go in one call, so the row gets a single change notification for both.
    if (item >= 0)
        SetItemState(h, s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void SelectRange(HWND h, State& s, int from, int to) {
    if (from > to)
        std::swap(from, to);
    int n = Count(h, s);
    if (!OwnerData(h)) {
        // One sweep both selects inside the range and deselects outside it; focus bits are not in
        // the mask and stay.
        for (int i = 0; i < n && i < Count(h, s); ++i)
            SetItemState(h, s, i, (i >= from && i <= to) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        return;
    }
    bool outside = false;
    for (int i = 0; i < n && !outside; ++i)
        outside = (i < from || i > to) && (s.odStates[static_cast<size_t>(i)] & LVIS_SELECTED);
    // The clear takes the rows inside the range as well, which are set again below, and it is left
    // out when nothing outside was selected.
    if (outside)
        SetAllStates(h, s, 0, LVIS_SELECTED);
    from = std::max(from, 0);
    // The count is read again because the notification for the clear may have changed the list.
    to = std::min(to, Count(h, s) - 1);
    if (from > to)
        return;
    for (int i = from; i <= to; ++i)
        s.odStates[static_cast<size_t>(i)] |= LVIS_SELECTED;
    InvalidateRect(h, nullptr, TRUE);
    NMLVODSTATECHANGE nm{};
    nm.iFrom = from;
    nm.iTo = to;
    nm.uNewState = LVIS_SELECTED;
    nm.uOldState = 0;
    SendNotify(h, &nm.hdr, LVN_ODSTATECHANGED);
}

void FocusItem(HWND h, State& s, int item) {
    SetItemState(h, s, item, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Stored values go straight to the result, and `ask` collects the fields that the parent has to
// supply; with none, no message is sent. The item index must be valid, as it is used unchecked.
CellInfo GetCell(HWND h, State& s, int item, int subItem, UINT mask) {
    CellInfo out;
    UINT ask = 0;
    if (!OwnerData(h)) {
        const Item& it = s.items[static_cast<size_t>(item)];
        // A row may hold fewer cells than the list has columns; a missing cell gives empty text.
        const Cell* cell =
            static_cast<size_t>(subItem) < it.cells.size() ? &it.cells[static_cast<size_t>(subItem)] : nullptr;
        if (cell && cell->callback)
            ask |= mask & LVIF_TEXT;
        else if (cell)
            out.text = cell->text;
        // The stored image and indent belong to the whole item, so other sub-items report 0 for
        // both.
        if (subItem == 0) {
            if (it.image == I_IMAGECALLBACK)
                ask |= mask & LVIF_IMAGE;
            out.image = it.image;
            out.indent = it.indent;
        }
    } else {
        ask = mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT);
    }
    if (!ask)
        return out;
    // The parent writes into our buffer, or points pszText at text of its own.
    char buffer[260] = "";
    NMLVDISPINFO di{};
    di.item.mask = ask;
    di.item.iItem = item;
    di.item.iSubItem = subItem;
    di.item.state = StateOfItem(h, s, item);
    di.item.pszText = buffer;
    di.item.cchTextMax = sizeof buffer;
    // Preset with the known values, so a field the parent leaves alone keeps them.
    di.item.iImage = out.image;
    di.item.iIndent = out.indent;
    di.item.lParam = ParamOf(h, s, item);
    SendNotify(h, &di.hdr, LVN_GETDISPINFO);
    // A null pointer or an unanswered callback marker is no text and leaves the result empty.
    if ((ask & LVIF_TEXT) && di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK) {
        // The parent may fill the buffer to its last byte without a terminator, so the length is
        // bounded. Text at the parent's own address is copied here and must be terminated.
        if (di.item.pszText == buffer)
            out.text.assign(buffer, strnlen(buffer, sizeof buffer));
        else
            out.text = di.item.pszText;
    }
    if (ask & LVIF_IMAGE)
        out.image = di.item.iImage;
    if (ask & LVIF_INDENT)
        out.indent = di.item.iIndent;
    return out;
}

} // namespace tlx::comctl::listview

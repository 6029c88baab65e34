// List view input: clicks select (with Shift and Ctrl extending), a press that moves starts a drag
// (LVN_BEGINDRAG), double clicks and Enter activate, arrow and page keys move the focus.
#include "platform/comctl/ListViewInternal.h"

#include "platform/win32/Utf8.h"

#include <strings.h>

namespace tlx::comctl::listview {

namespace {

// Turns mouse, key and character messages into selection changes, focus moves and notifications to
// the parent. A press is kept in the state and ends either as a drag, once the pointer moves far
// enough, or as a click on release, with the capture held in between. Clicks and keys share
// SelectFor, which also looks after the mark that Shift ranges grow from, while OnChar gathers
// typed letters and lets FindItem look for them. Notifications run the parent's handlers before
// they return, so the window or the row is checked again after several of them.
bool Shift() {
    return GetKeyState(VK_SHIFT) < 0;
}
bool Control() {
    return GetKeyState(VK_CONTROL) < 0;
}
bool Single(HWND h) {
    return GetWindowLong(h, GWL_STYLE) & LVS_SINGLESEL;
}

// Selection for a click or a key that moves to `item`.
void SelectFor(HWND h, State& s, int item, bool shift, bool control, bool toggle) {
    // The mark stays put here, so a later Shift click regrows the range from the same row: with
    // the mark at 3, row 7 selects 3 to 7, and row 1 then selects 1 to 3. With no mark yet, Shift
    // acts like a plain or Ctrl click, which sets one.
    if (shift && !Single(h) && s.mark >= 0) {
        SelectRange(h, s, s.mark, item);
        FocusItem(h, s, item);
    } else if (control && !Single(h)) {
        if (toggle) {
            UINT st = StateOfItem(h, s, item);
            SetItemState(h, s, item, (st & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        }
        FocusItem(h, s, item);
        s.mark = item;
    } else {
        SelectOnly(h, s, item);
        s.mark = item;
    }
}

} // namespace

LRESULT OnMouse(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    LVHITTESTINFO hit{};
    hit.pt = p;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        // SetFocus delivers its focus messages before returning, and a handler may have destroyed
        // the window.
        if (!IsWindow(h))
            return 0;
        int item = HitTest(h, s, &hit, false);
        bool right = msg == WM_RBUTTONDOWN;
        if (item < 0) {
            // Item -1 matches no row, so SelectOnly just clears. No press is recorded on empty
            // space, so the click is reported here and no drag can follow.
            if (!(wParam & (MK_SHIFT | MK_CONTROL)))
                SelectOnly(h, s, -1);
            NotifyActivate(h, s, right ? NM_RCLICK : NM_CLICK, -1, 0, p);
            return 0;
        }
        bool selected = StateOfItem(h, s, item) & LVIS_SELECTED;
        // A right press inside the selection keeps it and moves only the focus, so a command on
        // the selection still covers the other rows.
        if (right) {
            if (!selected)
                SelectOnly(h, s, item), s.mark = item;
            else
                FocusItem(h, s, item);
        } else if (!(selected && !(wParam & (MK_SHIFT | MK_CONTROL)))) {
            // A press on an unselected item selects it now; on a selected one the selection waits for
            // the release, so a drag carries the whole selection.
            SelectFor(h, s, item, wParam & MK_SHIFT, wParam & MK_CONTROL, true);
        }
        // The move and release branches work from this record: the drag is reported at the point
        // of the press, and the click for the pressed row even if the pointer has drifted off it.
        s.pressing = true;
        s.rightPress = right;
        s.pressItem = item;
        s.pressSub = hit.iSubItem;
        s.pressPoint = p;
        // With the capture, moves and the release still arrive when the pointer leaves the window.
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s.pressing || GetCapture() != h)
            return 0;
        int slack = GetSystemMetrics(SM_CXDRAG);
        // With a slack of 4, a shift of 4 pixels is still a click and 5 on either axis starts a
        // drag.
        if (std::abs(p.x - s.pressPoint.x) <= slack && std::abs(p.y - s.pressPoint.y) <= slack)
            return 0;
        // Cleared before the capture goes, so the later release finds no press and sends no click
        // after a drag.
        s.pressing = false;
        ReleaseCapture();
        if (ValidItem(h, s, s.pressItem))
            NotifyListView(h, s, s.rightPress ? LVN_BEGINRDRAG : LVN_BEGINDRAG, s.pressItem, 0, 0, 0, s.pressPoint);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (!s.pressing)
            return 0;
        s.pressing = false;
        if (GetCapture() == h)
            ReleaseCapture();
        int item = s.pressItem;
        bool right = msg == WM_RBUTTONUP;
        // This is the selection put off at the press: with rows 2 to 4 selected, a plain press on
        // 3 keeps them, and a release without a drag leaves only 3. The row is validated because
        // the list may have shrunk meanwhile.
        if (!right && ValidItem(h, s, item) && (StateOfItem(h, s, item) & LVIS_SELECTED) &&
            !(wParam & (MK_SHIFT | MK_CONTROL)))
            SelectFor(h, s, item, false, false, false);
        NotifyActivate(h, s, right ? NM_RCLICK : NM_CLICK, item, s.pressSub, p);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        int item = HitTest(h, s, &hit, false);
        bool right = msg == WM_RBUTTONDBLCLK;
        // A miss leaves iSubItem at -1, so 0 is sent instead. No press is recorded for a double
        // click, so its release sends no further click.
        NotifyActivate(h, s, right ? NM_RDBLCLK : NM_DBLCLK, item, item >= 0 ? hit.iSubItem : 0, p);
        if (!right && item >= 0 && IsWindow(h))
            NotifyActivate(h, s, LVN_ITEMACTIVATE, item, hit.iSubItem, p);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture; if it is another one, the release may never
        // come here, so the press is dropped.
        if (reinterpret_cast<HWND>(lParam) != h)
            s.pressing = false;
        return 0;
    }
    return 0;
}

LRESULT OnKey(HWND h, State& s, WPARAM vk) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key first, and its handler may destroy the window or change the
    // rows, so the count is read afterwards.
    SendNotify(h, &kd.hdr, LVN_KEYDOWN);
    if (!IsWindow(h))
        return 0;
    int count = Count(h, s);
    if (count == 0)
        return 0;
    int focus = FocusedItem(h, s);
    int page = VisibleRows(h, s);
    int target = -1;
    switch (vk) {
    case VK_UP:
        target = focus < 0 ? 0 : focus - 1;
        break;
    case VK_DOWN:
        target = focus < 0 ? 0 : focus + 1;
        break;
    case VK_PRIOR:
        // The first press goes to the top row shown, the next ones a page less one row further:
        // with 10 rows from 20 and the focus on 25, the targets are 20, then 11.
        target = focus <= s.top ? focus - page + 1 : s.top;
        break;
    case VK_NEXT: {
        int bottom = s.top + page - 1;
        // The mirror of page up: with rows 20 to 29 shown and the focus on 25, the targets are 29,
        // then 38.
        target = focus >= bottom ? focus + page - 1 : bottom;
        break;
    }
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = count - 1;
        break;
    case VK_SPACE:
        if (focus >= 0) {
            if (Control() && !Single(h))
                SetItemState(h, s, focus, (StateOfItem(h, s, focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                             LVIS_SELECTED);
            else
                SelectFor(h, s, focus, Shift(), false, false);
        }
        return 0;
    case 'A': // Ctrl+A selects every row of a list that takes several
        if (Control() && !Shift() && !Single(h))
            SelectRange(h, s, 0, count - 1);
        return 0;
    case VK_RETURN: {
        POINT none{0, 0};
        NMHDR nm{};
        SendNotify(h, &nm, NM_RETURN);
        if (IsWindow(h) && focus >= 0)
            NotifyActivate(h, s, LVN_ITEMACTIVATE, focus, 0, none);
        return 0;
    }
    default:
        return 0;
    }
    // Moves past either end stop at the end row, such as up from row 0, which asks for -1. The
    // early return on an empty list keeps the upper bound from being -1.
    target = std::clamp(target, 0, count - 1);
    // Ctrl alone moves the focus and leaves selection and mark, so Ctrl+Space can then toggle
    // distant rows.
    if (Control() && !Shift())
        FocusItem(h, s, target);
    else
        SelectFor(h, s, target, Shift(), false, false);
    EnsureVisible(h, s, target, false);
    return 0;
}

int FindItem(HWND h, State& s, int start, const LVFINDINFO* find) {
    if (!find)
        return -1;
    int n = Count(h, s);
    if (OwnerData(h)) {
        // The owner knows its rows.
        NMLVFINDITEM nm{};
        // The owner gets the first row to test, while `start` is the row before it. An answer
        // outside the list counts as not found.
        nm.iStart = start + 1;
        nm.lvfi = *find;
        LRESULT r = SendNotify(h, &nm.hdr, LVN_ODFINDITEM);
        return r >= 0 && r < n ? static_cast<int>(r) : -1;
    }
    bool partial = find->flags & (LVFI_PARTIAL | LVFI_SUBSTRING);
    std::string wanted = CopyText(find->psz);
    // The row at `start` comes last: with 6 rows, start 4 and wrapping, the order is 5, 0, 1, 2,
    // 3, 4. A start of -1 begins at row 0.
    for (int k = 1; k <= n; ++k) {
        int i = start + k;
        if (i >= n) {
            if (!(find->flags & LVFI_WRAP))
                break;
            i -= n;
        }
        if (find->flags & LVFI_PARAM) {
            if (s.items[static_cast<size_t>(i)].param == find->lParam)
                return i;
            continue;
        }
        std::string text = GetCell(h, s, i, 0, LVIF_TEXT).text;
        bool match = partial ? strncasecmp(text.c_str(), wanted.c_str(), wanted.size()) == 0
                             : strcasecmp(text.c_str(), wanted.c_str()) == 0;
        if (match)
            return i;
    }
    return -1;
}

LRESULT OnChar(HWND h, State& s, WPARAM ch) {
    if (ch < 0x20 || Count(h, s) == 0)
        return 0;
    DWORD now = GetMessageTime();
    // The unsigned difference stays right when the tick count wraps round to 0.
    bool fresh = s.typed.empty() || now - s.typedAt > 1000;
    s.typedAt = now;
    if (fresh)
        s.typed.clear();
    AppendUtf8(s.typed, static_cast<char32_t>(ch));
    // A new search starts after the focused item; a longer one may stay on it.
    int focus = FocusedItem(h, s);
    // With the focus on row 4, "a" passes 4 and tests row 5 first; adding "b" passes 3, so row 4
    // is tested again and kept if it still matches.
    int start = s.typed.size() == 1 || focus < 0 ? focus : focus - 1;
    LVFINDINFO find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
    find.psz = s.typed.c_str();
    int found = FindItem(h, s, start, &find);
    // On a miss the selection stays and the typed text is kept, so letters that follow soon
    // lengthen the same prefix.
    if (found >= 0) {
        SelectOnly(h, s, found);
        s.mark = found;
        EnsureVisible(h, s, found, false);
    }
    return 0;
}

} // namespace tlx::comctl::listview

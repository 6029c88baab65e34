// The combo box class: drop-down list and drop-down (with an edit field) combos whose items live in a
// drop-down list box; CB_ messages and CBN_ notifications.
#include "platform/user/ControlSupport.h"
#include "platform/user/ListBoxInternal.h"

#include <cstring>

namespace tlx::user {

namespace {

// Builds a combo box from up to three windows: the combo itself, a popup list box that holds the
// items and the selection, and an edit field unless the style is CBS_DROPDOWNLIST. ComboBoxProc
// offers a message to a chain of handlers, which pass item messages on to the list and turn its
// results into CBN_ notifications. ShowDrop opens and closes the list, and Step moves the
// selection by keyboard. While the list is open the combo holds the mouse capture, so it sees
// clicks anywhere and forwards moves to the list. The list must exist before most handlers may
// run, since they send to it without checking.
constexpr int kButton = 16;

struct ComboState {
    HWND list = nullptr;
    // Null for CBS_DROPDOWNLIST; the handlers test this pointer to tell the two kinds apart.
    HWND edit = nullptr;
    bool dropped = false;
    bool focus = false;
    HFONT font = nullptr;
    // Greatest height of the open list, taken from the height the combo was created with.
    int dropHeight = 100;
    // Minimum width of the open list; at 0 the list is as wide as the combo.
    int droppedWidth = 0;
    // The selection when the list was opened, or -1 for none. A cancel restores it, and an
    // accepted close compares with it.
    int selAtDrop = -1;
};

LONG StyleOf(HWND h) {
    return GetWindowLong(h, GWL_STYLE);
}
bool DropList(HWND h) {
    return (StyleOf(h) & 3) == CBS_DROPDOWNLIST;
}

// Item height plus 3 pixels above and below for the border: 16 gives 22. It asks the list, so it
// needs s->list to exist.
int FieldHeight(ComboState* s) {
    return static_cast<int>(SendMessage(s->list, LB_GETITEMHEIGHT, 0, 0)) + 6;
}

RECT ButtonRect(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    // In a client area of 100 by 22 the button spans 82 to 98 across and 2 to 20 down.
    return RECT{rc.right - kButton - 2, 2, rc.right - 2, rc.bottom - 2};
}

std::string SelectedText(ComboState* s) {
    LRESULT i = SendMessage(s->list, LB_GETCURSEL, 0, 0);
    if (i < 0)
        return "";
    // One character more than the length leaves room for the terminator that LB_GETTEXT writes;
    // the resize then drops it.
    std::string t(static_cast<size_t>(SendMessage(s->list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessage(s->list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()));
    t.resize(strlen(t.c_str()));
    return t;
}

void SelectionShown(HWND h, ComboState* s) {
    if (s->edit) {
        std::string t = SelectedText(s);
        SetWindowText(s->edit, t.c_str());
        // Selects the whole text, so that typing replaces it.
        SendMessage(s->edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Opens or closes the list; ok tells whether a close accepts the selection or cancels it. A call
// for the state already in force does nothing and sends no notification. The parent can destroy
// the combo from within a notification, which is why IsWindow is asked before the state is used
// again.
void ShowDrop(HWND h, ComboState* s, bool show, bool ok) {
    if (show == s->dropped)
        return;
    if (show) {
        // Sent before the count is read, so a parent that fills the list in answer to it gets a
        // list of the right height.
        NotifyParent(h, CBN_DROPDOWN);
        if (!IsWindow(h))
            return;
        RECT wr;
        GetWindowRect(h, &wr);
        int count = static_cast<int>(SendMessage(s->list, LB_GETCOUNT, 0, 0));
        int ih = static_cast<int>(SendMessage(s->list, LB_GETITEMHEIGHT, 0, 0));
        // As tall as the items need, up to dropHeight, and at least one item. With 16-pixel items
        // and a limit of 100, 3 items give 50, 10 items give 100 and an empty list gives 18.
        int height = std::max(ih + 2, std::min(s->dropHeight, std::max(1, count) * ih + 2));
        int width = std::max<int>(s->droppedWidth, wr.right - wr.left);
        s->selAtDrop = static_cast<int>(SendMessage(s->list, LB_GETCURSEL, 0, 0));
        // The list is a popup, so it takes screen coordinates. It is shown without activation,
        // which leaves the focus and the keyboard with the combo.
        SetWindowPos(s->list, HWND_TOPMOST, wr.left, wr.bottom, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);

        SendMessage(s->list, LB_SETTOPINDEX, std::max(0, s->selAtDrop), 0);
        ListBoxTrack(s->list, true);
        s->dropped = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        return;
    }
    // Cleared before the capture is released: ReleaseCapture brings WM_CAPTURECHANGED, which would
    // cancel a list still marked as open and lose an accepted selection.
    s->dropped = false;
    ListBoxTrack(s->list, false);
    ShowWindow(s->list, SW_HIDE);
    if (GetCapture() == h)
        ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    int now = static_cast<int>(SendMessage(s->list, LB_GETCURSEL, 0, 0));
    // A cancel puts back the selection from before the opening; -1 clears it again.
    if (!ok && now != s->selAtDrop) {
        SendMessage(s->list, LB_SETCURSEL, s->selAtDrop, 0);
        now = s->selAtDrop;
    }
    NotifyParent(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(h))
        return;
    NotifyParent(h, CBN_CLOSEUP);
    // CBN_SELCHANGE comes after the close notifications, and just when an accepted selection
    // differs from the one at opening. The field is updated first, so the parent reads the new
    // text.
    if (ok && now != s->selAtDrop && IsWindow(h)) {
        SelectionShown(h, s);
        NotifyParent(h, CBN_SELCHANGE);
    }
}

// Keyboard selection on a closed combo.
void Step(HWND h, ComboState* s, int to) {
    // Serves the open list too. The target is clamped, so Up with nothing selected (-1 - 1 = -2)
    // goes to item 0, and a move that ends on the current item sends nothing.
    int count = static_cast<int>(SendMessage(s->list, LB_GETCOUNT, 0, 0));
    if (!count)
        return;
    to = std::clamp(to, 0, count - 1);
    if (to == SendMessage(s->list, LB_GETCURSEL, 0, 0))
        return;
    SendMessage(s->list, LB_SETCURSEL, to, 0);
    SelectionShown(h, s);
    // With the list still open the choice is not final, so CBN_SELENDOK is left to ShowDrop.
    if (s->dropped) {
        NotifyParent(h, CBN_SELCHANGE);
        return;
    }
    NotifyParent(h, CBN_SELENDOK);
    NotifyParent(h, CBN_SELCHANGE);
}

void Paint(HWND h, ComboState* s, HDC given) {
    PaintScope p(h, s->font, given);
    HDC hdc = p.dc();
    RECT rc = p.client();
    bool enabled = IsWindowEnabled(h);
    HBRUSH brush = ParentBrush(h, hdc, WM_CTLCOLOREDIT);
    FillRect(hdc, &rc, brush);
    RECT edge = rc;
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT b = ButtonRect(h);
    DrawFrameControl(hdc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    // The edit field is a window of its own and draws the text itself.
    if (s->edit)
        return;
    RECT field{3, 3, b.left - 1, rc.bottom - 3};
    LONG style = StyleOf(h);
    LRESULT sel = SendMessage(s->list, LB_GETCURSEL, 0, 0);
    // An open list shows the selection itself, so the closed field is highlighted just while it
    // has the focus.
    bool highlight = s->focus && !s->dropped;
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // With nothing selected, sel is -1 and reaches the parent as an itemID of 0xFFFFFFFF with
        // item data 0. The owner must allow for that.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                           static_cast<UINT>(GetDlgCtrlID(h)),
                           static_cast<UINT>(sel),
                           ODA_DRAWENTIRE,
                           ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0u) |
                               (enabled ? 0u : ODS_DISABLED),
                           h,
                           hdc,
                           field,
                           sel >= 0 ? static_cast<ULONG_PTR>(SendMessage(s->list, LB_GETITEMDATA, sel, 0)) : 0};
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    SetBkMode(hdc, TRANSPARENT);
    if (highlight) {
        FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT t = field;
    t.left += 2;
    std::string text = SelectedText(s);
    DrawText(hdc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (highlight)
        DrawFocusRect(hdc, &field);
}

// Passes a message to the list and returns its answer in CB_ terms. LB_ERR needs no translation,
// as it equals CB_ERR.
LRESULT ToList(ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = SendMessage(s->list, msg, wParam, lParam);
    return r == LB_ERRSPACE ? CB_ERRSPACE : r;
}

// Creation of the drop-down list and the edit field, destruction, size and font.
Handled OnLifecycle(HWND h, ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE:
        // The scroll-bar styles are meant for the drop-down list, not for the combo box itself.
        if (Window* w = Find(h))
            w->style &= ~(WS_VSCROLL | WS_HSCROLL);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        LONG style = cs->style;
        DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
        if (style & CBS_SORT)
            listStyle |= LBS_SORT;
        if (style & CBS_OWNERDRAWFIXED)
            listStyle |= LBS_OWNERDRAWFIXED;
        if (style & CBS_OWNERDRAWVARIABLE)
            listStyle |= LBS_OWNERDRAWVARIABLE;
        if (style & CBS_HASSTRINGS)
            listStyle |= LBS_HASSTRINGS;
        s->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "ComboLBox", "", listStyle, 0, 0, 10, 10, h,
                                 nullptr, cs->hInstance, nullptr);
        // Returning -1 from WM_CREATE makes the creation of the combo fail.
        if (!s->list)
            return -1;
        SetListBoxCombo(s->list, h);
        // The height given at creation covers the field and the open list together. With a height
        // of 120 and a field of 22 the list may grow to 98; with a height of 22 the minimum of 40
        // applies.
        s->dropHeight = std::max(cs->cy - FieldHeight(s), 40);
        if (!DropList(h)) {
            RECT b = ButtonRect(h);
            s->edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3, b.left - 4,
                                     FieldHeight(s) - 6, h, reinterpret_cast<HMENU>(1001), cs->hInstance, nullptr);
        }
        // Shrinks the window to the field alone, now that the rest of the height is recorded in
        // dropHeight.
        SetWindowPos(h, nullptr, 0, 0, cs->cx, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DESTROY:
        // The list is a popup, not a child, so it is destroyed here explicitly. Clearing the
        // handle afterwards makes ComboBoxProc send later messages to the default procedure.
        if (s->list)
            DestroyWindow(s->list);
        s->list = nullptr;
        return std::nullopt;
    case WM_SIZE:
        if (s->edit) {
            RECT b = ButtonRect(h);
            MoveWindow(s->edit, 3, 3, b.left - 4, HIWORD(lParam) - 6, TRUE);
        }
        return 0;
    case WM_GETDLGCODE:
        // While the list is open the combo asks for all keys, so that Enter and Escape close the
        // list and not the dialog around it.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT: {
        s->font = reinterpret_cast<HFONT>(wParam);
        // The list gets the font before FieldHeight asks it for the item height that sizes the
        // combo.
        SendMessage(s->list, WM_SETFONT, wParam, 0);
        if (s->edit)
            SendMessage(s->edit, WM_SETFONT, wParam, 0);
        RECT wr;
        GetWindowRect(h, &wr);
        SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, FieldHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    }
    return std::nullopt;
}

// The shown text: the edit field's, or the list's selected item.
Handled OnText(HWND h, ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        if (s->edit)
            return SetWindowText(s->edit, reinterpret_cast<LPCSTR>(lParam));
        // Without an edit field the text can be just that of an item: an exact match is selected,
        // and anything else fails and leaves the selection alone.
        LRESULT i = SendMessage(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (i < 0)
            return CB_ERR;
        SendMessage(s->list, LB_SETCURSEL, i, 0);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit)
            return SendMessage(s->edit, msg, wParam, lParam);
        std::string t = SelectedText(s);
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(t.size());
        return static_cast<LRESULT>(CopyToBuffer(t, reinterpret_cast<char*>(lParam), wParam));
    }
    case CB_LIMITTEXT:
        return s->edit ? SendMessage(s->edit, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETEDITSEL:
        return s->edit ? SendMessage(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // The end position is sign-extended, so 0xFFFF becomes -1, the end of the text: an lParam
        // of 0xFFFF0000 selects everything.
        return s->edit ? SendMessage(s->edit, EM_SETSEL, LOWORD(lParam), static_cast<SHORT>(HIWORD(lParam))) : CB_ERR;
    }
    return std::nullopt;
}

// The CB_ messages about items, passed on to the list.
Handled OnItems(HWND h, ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case CB_ADDSTRING:
        return ToList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT r = ToList(s, LB_DELETESTRING, wParam, lParam);
        // The deleted item may have been the one shown in the field.
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case CB_RESETCONTENT:
        SendMessage(s->list, LB_RESETCONTENT, 0, 0);
        if (s->edit)
            SetWindowText(s->edit, "");
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(s, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
        return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETCURSEL:
        return ToList(s, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        LRESULT r = SendMessage(s->list, LB_SETCURSEL, wParam, 0);
        // Runs whatever the list returned, because a wParam of -1 clears the selection and yet
        // returns LB_ERR. Setting the selection by message sends no CBN_ notification from here.
        SelectionShown(h, s);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT r = SendMessage(s->list, LB_SELECTSTRING, wParam, lParam);
        if (r >= 0)
            SelectionShown(h, s);
        return r;
    }
    case CB_SETITEMHEIGHT:
        return ToList(s, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETITEMHEIGHT:
        return ToList(s, LB_GETITEMHEIGHT, 0, 0);
    }
    return std::nullopt;
}

// The drop-down list: its state and size, and the notifications of the list and the edit field.
Handled OnDropDown(HWND h, ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case CB_SHOWDROPDOWN:
        ShowDrop(h, s, wParam != 0, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        RECT wr;
        GetWindowRect(h, &wr);
        // Reports the field plus the greatest list height, not the height that the present items
        // would need.
        wr.bottom += s->dropHeight;
        *reinterpret_cast<RECT*>(lParam) = wr;
        return TRUE;
    }
    case CB_GETDROPPEDWIDTH:
        return s->droppedWidth;
    case CB_SETDROPPEDWIDTH:
        s->droppedWidth = static_cast<int>(wParam);
        return s->droppedWidth;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == s->edit) {
            if (HIWORD(wParam) == EN_CHANGE)
                NotifyParent(h, CBN_EDITCHANGE);
            else if (HIWORD(wParam) == EN_UPDATE)
                NotifyParent(h, CBN_EDITUPDATE);
            else if (HIWORD(wParam) == EN_SETFOCUS)
                NotifyParent(h, CBN_SETFOCUS);
            else if (HIWORD(wParam) == EN_KILLFOCUS) {
                // Closes as a cancel first, so the parent hears of the close before CBN_KILLFOCUS.
                ShowDrop(h, s, false, false);
                NotifyParent(h, CBN_KILLFOCUS);
            }
        } else if (reinterpret_cast<HWND>(lParam) == s->list && HIWORD(wParam) == LBN_SELCHANGE && !s->dropped) {
            // Reached just with the list closed; changes in an open list wait for ShowDrop to
            // accept or undo them.
            SelectionShown(h, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so clicks outside the list would go unnoticed; the
        // list closes as a cancel.
        if (s->dropped && reinterpret_cast<HWND>(lParam) != h)
            ShowDrop(h, s, false, false);
        return 0;
    }
    return std::nullopt;
}

// Focus and the mouse: a click opens the list, a click outside it closes it, a release on an item picks it.
Handled OnFocusAndMouse(HWND h, ComboState* s, UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        if (s->edit) {
            // The edit field takes over the focus, and its EN_SETFOCUS becomes the CBN_SETFOCUS
            // for the parent. Returning here avoids sending it twice.
            SetFocus(s->edit);
            return 0;
        }
        s->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        ShowDrop(h, s, false, false);
        s->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->dropped) {
            POINT screen = p;
            // The capture delivers the point in the combo's client coordinates, while the list's
            // window rectangle is in screen coordinates.
            ClientToScreen(h, &screen);
            RECT lr;
            GetWindowRect(s->list, &lr);
            // The field itself counts as outside, so a second click on it closes the list. A press
            // on the list does nothing yet, as the release makes the choice.
            if (!PtInRect(&lr, screen))
                ShowDrop(h, s, false, false);
            return 0;
        }
        if (GetFocus() != h && GetFocus() != s->edit)
            SetFocus(h);
        RECT b = ButtonRect(h);
        // Without an edit field the whole combo opens the list; with one, just the arrow button
        // does.
        if (DropList(h) || PtInRect(&b, p))
            ShowDrop(h, s, true, true);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (s->dropped) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The capture keeps mouse messages from the list, so they are converted to its
            // coordinates and forwarded. A release is forwarded as a move first, which tells the
            // list the final position before ShowDrop reads the selection.
            MapWindowPoints(h, s->list, &p, 1);
            RECT lc;
            GetClientRect(s->list, &lc);
            // The release that ends the opening click falls on the field, outside the list, and so
            // leaves it open.
            if (PtInRect(&lc, p)) {
                SendMessage(s->list, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
                if (msg == WM_LBUTTONUP)
                    ShowDrop(h, s, false, true);
            }
        }
        return 0;
    }
    return std::nullopt;
}

// Keys step through the items, open and close the list; typed letters find an item.
Handled OnKeys(HWND h, ComboState* s, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_KEYDOWN: {
        int cur = static_cast<int>(SendMessage(s->list, LB_GETCURSEL, 0, 0));
        switch (wParam) {
        case VK_F4:
            // Toggles the list; closing it this way accepts the selection.
            ShowDrop(h, s, !s->dropped, true);
            break;
        case VK_UP:
        case VK_LEFT:
            Step(h, s, cur - 1);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            if (GetKeyState(VK_MENU) < 0)
                ShowDrop(h, s, !s->dropped, true);
            else
                Step(h, s, cur + 1);
            break;
        case VK_HOME:
            Step(h, s, 0);
            break;
        case VK_END:
            // Any number beyond the last item will do, because Step clamps it.
            Step(h, s, 0x7FFFFFF);
            break;
        case VK_RETURN:
            if (s->dropped)
                ShowDrop(h, s, false, true);
            break;
        case VK_ESCAPE:
            if (s->dropped)
                ShowDrop(h, s, false, false);
            break;
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            ShowDrop(h, s, !s->dropped, true);
            return 0;
        }
        // Other Alt combinations stay unanswered, so the default handling still sees them.
        return std::nullopt;
    case WM_CHAR:
        if (DropList(h) && wParam >= 0x20 && wParam < 0x7F) {
            char text[2] = {static_cast<char>(wParam), 0};
            // The search starts after the current item and wraps around, so typing the same letter
            // again moves through the items that begin with it.
            LRESULT i = SendMessage(s->list, LB_FINDSTRING, SendMessage(s->list, LB_GETCURSEL, 0, 0),
                                    reinterpret_cast<LPARAM>(text));
            if (i >= 0)
                Step(h, s, static_cast<int>(i));
        }
        return 0;
    }
    return std::nullopt;
}

} // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<ComboState> s(h, msg);
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    // Before the list is created, and after WM_DESTROY has cleared it, the handlers would send to
    // a null window. Just the messages of creation, sizing and destruction listed here may pass.
    if (!s->list && msg != WM_NCCREATE && msg != WM_CREATE && msg != WM_NCCALCSIZE && msg != WM_GETMINMAXINFO &&
        msg != WM_DESTROY && msg != WM_NCDESTROY)
        return DefWindowProc(h, msg, wParam, lParam);
    // The first handler that returns a value ends the search, even if the value is 0. Messages
    // left over go to the shared control procedure, which is given Paint for the drawing.
    for (auto handler : {OnLifecycle, OnText, OnItems, OnDropDown, OnFocusAndMouse, OnKeys})
        if (Handled r = handler(h, s, msg, wParam, lParam))
            return *r;
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::user

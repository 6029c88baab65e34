// Skinned push, toggle and radio buttons drawn from cells of the "buttons" set.
#include "skin/SkinMessages.h"
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinWindow.h"

// Turns a dialog's standard button into an owner-drawn one whose pictures are cells of an element
// set, and keeps the check state itself, since an owner-drawn button holds none. TakeOver
// subclasses the control and settles its kind, and Bind names the cell and the set; until a set is
// bound, DrawItem paints nothing. WindowProc turns messages into check, hover and mouse flags and
// invalidates the window, and DrawItem later picks the picture from the check and hover flags.
// Clicks change the check through BM_SETCHECK, the same path a dialog's own message takes.
void tlxSkinButton::Bind(int cell, int cellWidth, int cellHeight, tlxSkinElement* element) {
    m_cell = cell;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_element = element;
}

bool tlxSkinButton::TakeOver(HWND control) {
    if (!SubclassWindow(control))
        return false;
    const LONG style = ::GetWindowLong(control, GWL_STYLE);
    // The kind must be read before the next call overwrites the low four style bits with 0x0B,
    // owner-drawn. An auto check box, 3, passes the first test; an auto radio button, 9, gives 9 &
    // 3 = 1, then 9 & 9 = 9; a default push button, 1, fails both.
    m_kind = (style & 3) == 3 ? TOGGLE : (style & 9) == 9 ? RADIO : PUSH;
    ::SetWindowLong(control, GWL_STYLE, (style & ~0xFL) | 0x0B);
    char text[512] = {};
    ::GetWindowText(control, text, sizeof text);
    m_tooltipText = text;
    return true;
}

void tlxSkinButton::SetTooltipText(const char* text) {
    m_tooltipText = text ? text : "";
    if (m_hWnd && m_tooltip.Create(m_hWnd, 2))
        m_tooltip.SetText(m_tooltipText);
}

bool tlxSkinButton::PointerOver() const {
    POINT pt;
    ::GetCursorPos(&pt);
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    return PtInRect(&r, pt) != FALSE;
}

void tlxSkinButton::SetChecked(bool checked) {
    m_checked = m_kind != PUSH && checked;
    if (m_kind == RADIO && checked) {
        HWND dialog = ::GetParent(m_hWnd);
        // The search wraps round the group, so it ends on coming back to this button. The others
        // clear their own flag when the posted message arrives; they do not pass through
        // SetChecked.
        for (HWND other = ::GetNextDlgGroupItem(dialog, m_hWnd, FALSE); other && other != m_hWnd;
             other = ::GetNextDlgGroupItem(dialog, other, FALSE))
            ::PostMessage(other, WM_SKIN_RADIOCLEAR, 0, 0);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void tlxSkinButton::ChangeCheckOnRelease() {
    if (m_kind == TOGGLE)
        ::SendMessage(m_hWnd, BM_SETCHECK, m_checked ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (m_kind == RADIO)
        ::SendMessage(m_hWnd, BM_SETCHECK, BST_CHECKED, 0);
}

LRESULT tlxSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT:
        SetTooltipText(lParam ? (const char*)lParam : "");
        break;
    case WM_LBUTTONDBLCLK:
        message = WM_LBUTTONDOWN;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        m_mouseDown = true;
        break;
    case WM_MOUSEMOVE:
        m_tooltip.Relay(m_hWnd, message, wParam, lParam);
        if (m_mouseDown && ::GetCapture() == m_hWnd) {
            const bool over = PointerOver(), pushed = (::SendMessage(m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            if (over != pushed) {
                ::SendMessage(m_hWnd, BM_SETSTATE, over, 0);
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
        } else if (!m_hovering) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            // Hovering is set only once the leave message is assured, because WM_MOUSELEAVE is
            // what ends it.
            if (::TrackMouseEvent(&tme)) {
                m_hovering = true;
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
        }
        break;
    case WM_MOUSELEAVE:
        m_hovering = false;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    case WM_LBUTTONUP:
        m_tooltip.Relay(m_hWnd, message, wParam, lParam);
        // The check changes before the base class sees the release and sends the click, so the
        // dialog's click handler already reads the new state. A release outside the button leaves
        // the check alone.
        if (PointerOver())
            ChangeCheckOnRelease();
        m_mouseDown = false;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            ChangeCheckOnRelease();
        break;
    case WM_KILLFOCUS:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        m_mouseDown = false;
        break;
    case BM_GETCHECK:
        return m_checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        SetChecked(wParam != 0);
        return 0;
    case WM_SKIN_RADIOCLEAR:
        if (m_checked) {
            m_checked = false;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void tlxSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CxImage* normal = m_element ? m_element->GetImage(tlxSkinElement::NORMAL, false) : nullptr;
    if (!normal || normal->GetWidth() == 0 || normal->GetHeight() == 0 || m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    const int columns = std::max(normal->GetWidth() / m_cellWidth, 1);
    // With a picture 128 wide and cells of 32 by 32 there are 4 columns, so cell 6 starts at left
    // 64, top 32. The whole picture is then drawn shifted by (-64, -32) and clipped to one cell.
    m_cellRect = RECT{m_cellWidth * (m_cell % columns), m_cellHeight * (m_cell / columns), 0, 0};
    m_cellRect.right = m_cellRect.left + m_cellWidth;
    m_cellRect.bottom = m_cellRect.top + m_cellHeight;
    SkinOffscreen off(m_hWnd, dis->hDC);
    SkinPaintParentBackground(m_hWnd, off.dc());
    const int state = (dis->itemState & ODS_SELECTED) || m_checked ? tlxSkinElement::DOWN
                      : m_hovering                                 ? tlxSkinElement::OVER
                                                                   : tlxSkinElement::NORMAL;
    CxImage* picture = m_element->GetImage(state, (dis->itemState & ODS_DISABLED) != 0);
    const RECT whole{-m_cellRect.left, -m_cellRect.top, picture->GetWidth() - m_cellRect.left,
                     picture->GetHeight() - m_cellRect.top};
    const RECT cell{0, 0, m_cellWidth, m_cellHeight};
    picture->Draw(off.dc(), whole, &cell);
}

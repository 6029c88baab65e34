// Skinned check boxes: the "check" set's NORMAL or DOWN picture beside the text in the skin's colours.
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinSettings.h"
#include "skin/tlxSkinWindow.h"

#include <cmath>

// Runs a check box as an owner-drawn button (style 0x0B). Windows keeps no check state for that
// style, so TakeOver reads the state first and m_checked holds it from then on. WindowProc answers
// the check messages from m_checked and flips it on a click or Space, and DrawItem paints the
// result. The flip comes before CButton::WindowProc, so a parent told of the click already reads
// the new state.
bool tlxCheckBox::TakeOver(HWND control) {
    m_checked = ::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (!SubclassWindow(control))
        return false;
    ::SetWindowLong(control, GWL_STYLE, (::GetWindowLong(control, GWL_STYLE) & ~0xFL) | 0x0B);
    return true;
}

LRESULT tlxCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case BM_GETCHECK:
        return m_checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // The indeterminate state counts as unchecked.
        m_checked = wParam == BST_CHECKED;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        // Only a release over the box is a click; one elsewhere changes nothing.
        if (::GetCapture() == m_hWnd) {
            // With the mouse captured, a release left of or above the box has negative
            // coordinates, which these macros keep signed.
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            if (PtInRect(&client, pt))
                ::SendMessage(m_hWnd, BM_SETCHECK, m_checked ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE)
            ::SendMessage(m_hWnd, BM_SETCHECK, m_checked ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void tlxCheckBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!m_element)
        return;
    // Copies the finished picture to dis->hDC when it goes out of scope, after the font is put
    // back.
    SkinOffscreen off(m_hWnd, dis->hDC);
    HDC dc = off.dc();
    SkinPaintParentBackground(m_hWnd, dc);
    const SIZE size = m_element->GetSize(tlxSkinElement::NORMAL);
    // The picture is centred by its width, as the skins are drawn for square check pictures.
    const int top = (int)std::lround(off.client().bottom / 2.0 - size.cx / 2.0);
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    // A 13 x 13 picture in a box 20 high gets top = 4, from 10 - 6.5 rounded up.
    m_element->Draw(dc, m_checked ? tlxSkinElement::DOWN : tlxSkinElement::NORMAL, RECT{0, top, size.cx, top + size.cy},
                    disabled);
    char text[512] = {};
    ::GetWindowText(m_hWnd, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, GetSkinFont() ? (HGDIOBJ)GetSkinFont() : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, disabled ? g_skinSettings.disabledTextColor : g_skinSettings.textColor);
    RECT r = dis->rcItem;
    OffsetRect(&r, size.cx, 0);
    ::DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
}

// Skinned labels: drawn entirely on erase over the parent's background, in the skin's colours, with a
// hover colour while the pointer is over them.
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinSettings.h"
#include "skin/tlxSkinWindow.h"

#include <algorithm>
#include <cstring>

namespace {
// Replaces a static control's drawing and text handling. WindowProc keeps the text, enabled and
// hover state in members and asks for an erase when one of them changes; Paint then draws
// background and text during WM_ERASEBKGND. Invalidating must therefore request the erase, since
// WM_PAINT draws nothing. Hovering starts in OnMouseMove and ends with WM_MOUSELEAVE.
const UINT_PTR kHoverTimer = 0;
}

// The text is fetched before subclassing because afterwards WM_GETTEXT is answered from m_text,
// which would still be empty.
bool tlxSkinLabel::TakeOver(HWND control) {
    char text[1024] = {};
    ::GetWindowText(control, text, sizeof text);
    m_text = text;
    return SubclassWindow(control) != FALSE;
}

void tlxSkinLabel::Paint(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HWND parent = ::GetParent(m_hWnd);
    POINT accumulator{0, 0};
    ::MapWindowPoints(m_hWnd, parent, &accumulator, 1);
    // The accumulator starts as the label's origin in its parent and is passed by address, so the
    // parent may change it before it is used. For a label at (20, 30) left unchanged, tiling
    // starts at (-20, -30) and the pattern lines up with the parent's.
    auto* back = (CxImage*)::SendMessage(parent, WM_SKIN_GETBACKGROUND, (WPARAM)&accumulator, 0);
    if (back)
        back->Tile(dc, client, -accumulator.x, -accumulator.y);
    else
        SkinPaintParentBackground(m_hWnd, dc);
    HGDIOBJ old = SelectObject(dc, GetSkinFont() ? (HGDIOBJ)GetSkinFont() : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, !m_enabled   ? g_skinSettings.disabledTextColor
                       : m_hovering ? g_skinSettings.textColorOver
                                    : g_skinSettings.textColor);
    const LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
    RECT r = client;
    if (style & SS_NOTIFY)
        r.left += 3;
    ::DrawText(dc, m_text, -1, &r,
               DT_SINGLELINE | DT_VCENTER | ((style & 1) ? DT_CENTER : 0) |
                   ((style & 0x8000) ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS));
    SelectObject(dc, old);
}

void tlxSkinLabel::OnMouseMove() {
    if (m_hovering)
        return;
    // Without leave tracking nothing would stop the timer or end the hover, so a failure here
    // starts neither. While hovering, the timer redraws the label every 50 ms.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    if (!::TrackMouseEvent(&tme))
        return;
    ::SetTimer(m_hWnd, kHoverTimer, 50, nullptr);
    m_hovering = true;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT tlxSkinLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        Paint((HDC)wParam);
        return 1;
    case WM_PAINT: {
        // Everything is drawn by the erase; painting only validates.
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const char* text = lParam ? (const char*)lParam : "";
        if (m_text != text) {
            m_text = text;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return 1;
    }
    case WM_GETTEXT: {
        // At most wParam - 1 characters and the terminator; a zero-length buffer receives nothing.
        if (wParam == 0 || !lParam)
            return 0;
        // For the text "Volume" and a buffer of 4, n is min(6, 3) = 3: "Vol" and the terminator
        // are written and 3 is returned.
        const size_t n = std::min<size_t>((size_t)m_text.GetLength(), (size_t)wParam - 1);
        std::memcpy((char*)lParam, (const char*)m_text, n);
        ((char*)lParam)[n] = '\0';
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return m_text.GetLength();
    case WM_ENABLE:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        // Setting this after the invalidation is enough, since that call only marks the window and
        // the erase comes later.
        m_enabled = wParam == 1;
        break;
    case WM_SETFOCUS:
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        break;
    case WM_KEYDOWN:
        if (wParam != VK_SPACE)
            break;
        [[fallthrough]];
    // Space and the right button both send the parent the label's id with a zero notification code
    // and no window handle, the form a menu command has.
    case WM_RBUTTONDOWN:
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, (WPARAM)(::GetDlgCtrlID(m_hWnd) & 0xFFFF), 0);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove();
        break;
    case WM_TIMER:
        if (wParam == kHoverTimer) {
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            return 0;
        }
        break;
    case WM_MOUSELEAVE:
        ::KillTimer(m_hWnd, kHoverTimer);
        m_hovering = false;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

/*
 * Keeps a finished picture of the trackbar in m_buffer and copies it to the screen on
 * WM_ERASEBKGND. Prepare makes the buffer and reads the style; Render redraws the picture through
 * the virtual drawing operations. The key, wheel, position and selection messages handled here run
 * the base class first, then Render, then invalidate. Mouse input goes through MoveTo, which
 * converts the point, sends TBM_SETPOS back through WindowProc and then notifies the parent.
 */
#include "foundation/wnd/xSliderCtrl.h"

#include "platform/mfc/wnd/CWinApp.h"

void xSliderCtrl::PreSubclassWindow() {
    CSliderCtrl::PreSubclassWindow();
    Prepare();
}

void xSliderCtrl::Prepare() {
    DWORD style = GetStyle();
    // TBS_HORZ is 0, so a horizontal slider shows only by the absence of TBS_VERT.
    m_bHorizontal = (style & TBS_VERT) == 0;
    m_bSelectionRange = (style & TBS_ENABLESELRANGE) != 0;
    m_buffer.CreateForWindow(m_hWnd);
    HWND parent = ::GetParent(m_hWnd);
    HGDIOBJ font = parent ? reinterpret_cast<HGDIOBJ>(::SendMessage(parent, WM_GETFONT, 0, 0)) : nullptr;
    if (font)
        m_buffer.SelectObject(font);
}

int xSliderCtrl::ThumbLength() const {
    if (m_bHorizontal)
        return m_thumbWidth;
    return m_thumbHeight > 0 ? m_thumbHeight : m_thumbWidth;
}

int xSliderCtrl::PositionFromPoint(int x, int y) {
    int low = 0, high = 0;
    GetRange(low, high);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    int thumb = ThumbLength();
    // Measured to the marker's centre, which can travel only the client length less one marker.
    // Client width 104 and thumb 4 leave an extent of 100; x 52 gives v 50, and a range of 1000 to
    // 3000 then yields 2000.
    int v = (m_bHorizontal ? x : y) - thumb / 2;
    int extent = (m_bHorizontal ? client.right : client.bottom) - thumb;
    if (extent <= 0)
        return low; // no room to move in
    // Positions count from the range's minimum: the bit-rate sliders start far above 0.
    double span = double(high) - double(low);
    if (m_bHorizontal) {
        if (v < 0)
            return low;
        if (v > extent)
            return high;
        return low + int(double(v) / extent * span);
    }
    // A vertical slider has its maximum at the top, so the ends swap: with extent 100 and range 0
    // to 100, v 25 gives 75.
    if (v > extent)
        return low;
    if (v < 0)
        return high;
    return low + int(double(extent - v) / extent * span);
}

// Reads two ints and redraws nothing; the new size shows at the next Render.
void xSliderCtrl::SetThumbSize(const int* size) {
    m_thumbWidth = size[0];
    m_thumbHeight = size[1];
}

void xSliderCtrl::DrawThumb(CDC* dc, RECT* rect) {
    dc->FillSolidRect(rect, RGB(150, 250, 150));
}

void xSliderCtrl::DrawBar(CDC* dc, RECT* rect) {
    dc->FillSolidRect(rect, RGB(150, 150, 250));
}

void xSliderCtrl::DrawBackground(CDC* dc) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    dc->FillSolidRect(&client, RGB(0, 0, 0));
}

void xSliderCtrl::Render() {
    if (!m_buffer.GetDC())
        return;
    CDC dc;
    dc.Attach(m_buffer.GetDC());
    DrawBackground(&dc);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    int low = 0, high = 0;
    GetRange(low, high);
    int span = high - low;
    const int value = GetPos();
    int pos = value - low; // along the range, from its minimum
    // An empty range would divide by zero below, so it gets no bar or marker, just the background
    // and text.
    if (span > 0) {
        // Along x for a horizontal slider; along y, low end at the bottom, for a vertical one.
        int extent = m_bHorizontal ? client.right : client.bottom;
        int thumb = ThumbLength();
        // Inverse of PositionFromPoint: with extent 104, thumb 4, span 100 and pos 25 the centre
        // is 27 from the left, or 77 from the top when vertical.
        int centre = m_bHorizontal ? (extent - thumb) * pos / span + thumb / 2
                                   : (extent - thumb) * (span - pos) / span + thumb / 2;
        auto along = [&](int from, int to) {
            return m_bHorizontal ? RECT{from, 0, to, client.bottom} : RECT{0, from, client.right, to};
        };
        if (m_bSelectionRange) {
            int start = 0, end = 0;
            GetSelection(start, end);
            start -= low;
            end -= low;
            RECT bar = m_bHorizontal ? along(start * extent / span, end * extent / span)
                                     : along((span - end) * extent / span, (span - start) * extent / span);
            DrawBar(&dc, &bar);
            // Subtracting the half from the whole keeps odd lengths exact: thumb 5 at centre 27
            // covers 25 to 30.
            RECT marker = along(centre - thumb / 2, centre + thumb - thumb / 2);
            DrawThumb(&dc, &marker);
        } else {
            // Without a selection range DrawThumb is not called; the bar's moving end marks the
            // position.
            RECT bar = m_bHorizontal ? along(0, centre) : along(centre, client.bottom);
            DrawBar(&dc, &bar);
        }
    }
    dc.SetBkMode(TRANSPARENT);
    if (!m_valueFormat.IsEmpty()) {
        CString text;
        // Formats the real position, not the offset from the minimum, so the format must take one
        // int.
        text.Format(m_valueFormat, value);
        dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The DC belongs to m_buffer; still attached, it would be deleted with the local CDC.
    dc.Detach();
}

// Draws nothing itself: BeginPaint sends WM_ERASEBKGND when an erase is pending, and that copies
// the picture. Hence the Invalidate(TRUE) calls; without the erase flag the screen would keep the
// old picture.
void xSliderCtrl::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

// Vertical sliders send WM_HSCROLL too, and the code is fixed and carries no position, so the
// parent has to ask the control for it.
void xSliderCtrl::NotifyParent() {
    ::SendMessage(::GetParent(m_hWnd), WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(m_hWnd));
}

void xSliderCtrl::MoveTo(int x, int y) {
    // Sent as a message so that WindowProc also renders the new position before the parent hears
    // of it.
    SendMessage(TBM_SETPOS, TRUE, PositionFromPoint(x, y));
    NotifyParent();
}

LRESULT xSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Prepare makes the buffer anew for the new size, so it must be drawn again before the
        // next erase copies it.
        Prepare();
        Render();
        return CSliderCtrl::WindowProc(message, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        ::BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, m_buffer.GetDC(), 0, 0, SRCCOPY);
        return 1;
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SETCURSOR: {
        HCURSOR cursor = ::LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(kCursorId));
        ::SetCursor(cursor);
        if (cursor)
            ::DestroyCursor(cursor);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        // The focus first: owners take a slider's position only while it has the focus, so the
        // click itself must already count as the user's.
        ::SetFocus(m_hWnd);
        // Capture keeps the moves coming once the pointer leaves the window; PositionFromPoint
        // clamps such points to the range's ends.
        m_bTracking = true;
        ::SetCapture(m_hWnd);
        MoveTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        Invalidate(TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (m_bTracking) {
            MoveTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            Invalidate(TRUE);
        }
        return 0;
    case WM_LBUTTONUP:
        m_bTracking = false;
        ::ReleaseCapture();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return result;
    }
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case TBM_SETPOS:
    case TBM_SETSEL:
    case TBM_SETSELSTART: {
        LRESULT result = CSliderCtrl::WindowProc(message, wParam, lParam);
        Render();
        Invalidate(TRUE);
        return result;
    }
    default:
        return CSliderCtrl::WindowProc(message, wParam, lParam);
    }
}

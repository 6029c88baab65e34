// The dial slider: geometry, value and angle, trackbar messages, mouse and keyboard.
#include "skin/CRoundSliderCtrl.h"

#include "skin/SkinMessages.h"
#include "skin/tlxSkinElement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

CRoundSliderCtrl::CRoundSliderCtrl() {
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof m_logFont, &m_logFont);
    m_textColour = GetSysColor(COLOR_WINDOWTEXT);
    // Both brushes exist from here on, so the colour setters and the destructor delete them
    // unchecked. m_font stays null until ReconstructFont runs.
    m_knobBrush = CreateSolidBrush(RGB(200, 200, 200));
    m_dialBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

CRoundSliderCtrl::~CRoundSliderCtrl() {
    if (m_font)
        DeleteObject(m_font);
    DeleteObject(m_knobBrush);
    DeleteObject(m_dialBrush);
}

// The window's last call into the object. Only a dial from CreateSkinned has m_owned set and
// deletes itself here; any other belongs to whoever declared it.
void CRoundSliderCtrl::PostNcDestroy() {
    if (m_owned)
        delete this;
}

bool CRoundSliderCtrl::TakeOver(HWND control) {
    if (!IsWindow(control) || !SubclassWindow(control))
        return false;
    m_min = 0;
    m_max = 359;
    m_line = 1;
    m_page = 10;
    // These two come after SubclassWindow because RecalcGeometry needs m_hWnd.
    ReconstructFont();
    RecalcGeometry();
    return true;
}

CRoundSliderCtrl* CRoundSliderCtrl::CreateSkinned(const tlxRoundSliderParams& p, tlxSkinElement& rounds) {
    auto* dial = new CRoundSliderCtrl;
    if (!dial->TakeOver(p.window)) {
        delete dial;
        return nullptr;
    }
    // Set only once the takeover has succeeded: before that no window exists to trigger
    // PostNcDestroy, so the failure path deletes the dial by hand.
    dial->m_owned = true;
    dial->m_clickCommand = p.clickCommand;
    dial->m_min = p.minimum;
    dial->m_max = p.maximum;
    dial->SetElement(&rounds);
    dial->m_knobRadius = p.knobRadius;
    dial->m_flat = true;
    dial->m_textFormat.Empty();
    std::snprintf(dial->m_logFont.lfFaceName, LF_FACESIZE, "%s", "Tahoma");
    dial->m_logFont.lfHeight = -11;
    dial->ReconstructFont();
    dial->m_textColour = 0;
    // Radius and angle range are assigned late because RecalcGeometry overwrites both. It runs in
    // TakeOver and again on a WM_SIZE, which the resize in SetElement can cause.
    dial->m_dialRadius = p.dialRadius;
    dial->m_zeroAngle = p.zeroAngle;
    dial->m_angleRange = p.angleRange;
    return dial;
}

// Null turns the skinned state off. Otherwise the window takes the size of the element's image 0,
// and an empty size leaves it as it is.
void CRoundSliderCtrl::SetElement(tlxSkinElement* element) {
    m_element = element;
    m_skinned = element != nullptr;
    if (!element || !m_hWnd)
        return;
    const SIZE size = element->GetSize(0);
    if (size.cx > 0 && size.cy > 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
}

void CRoundSliderCtrl::SetDialColor(COLORREF colour) {
    // The old brush is freed before its handle is overwritten, or it would leak. No repaint is
    // requested, so the colour shows at the next one.
    DeleteObject(m_dialBrush);
    m_dialBrush = CreateSolidBrush(colour);
}

void CRoundSliderCtrl::SetKnobColor(COLORREF colour) {
    DeleteObject(m_knobBrush);
    m_knobBrush = CreateSolidBrush(colour);
}

void CRoundSliderCtrl::SetFontWeight(int weight) {
    m_logFont.lfWeight = weight;
    ReconstructFont();
}

void CRoundSliderCtrl::SetFontUnderline(bool underline) {
    m_logFont.lfUnderline = underline ? 1 : 0;
    ReconstructFont();
}

void CRoundSliderCtrl::SetFontItalic(bool italic) {
    m_logFont.lfItalic = italic ? 1 : 0;
    ReconstructFont();
}

void CRoundSliderCtrl::SetFontHeight(int pixels) {
    // A negative lfHeight asks for character height in pixels; a positive one would mean cell
    // height, which includes internal leading.
    m_logFont.lfHeight = -pixels;
    ReconstructFont();
}

void CRoundSliderCtrl::SetFontName(const char* face) {
    std::snprintf(m_logFont.lfFaceName, LF_FACESIZE, "%s", face ? face : "");
    ReconstructFont();
}

// Has to follow every change to m_logFont, since the existing m_font does not pick up edits to the
// record.
void CRoundSliderCtrl::ReconstructFont() {
    if (m_font)
        DeleteObject(m_font);
    m_font = CreateFontIndirect(&m_logFont);
}

// Fits the largest square into the client area, anchored at its top left. A client of 100 by 80
// with knob radius 7 gives s = 80, centre (40, 40) and dial radius 40 - 7 - 1 = 32. The region
// gets 1 added because its right and bottom edges are exclusive, and SetWindowRgn takes ownership
// of it, so it is not deleted here.
void CRoundSliderCtrl::RecalcGeometry() {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int s = std::min(client.right - client.left, client.bottom - client.top);
    m_cx = client.left + s / 2;
    m_cy = client.top + s / 2;
    m_dialRadius = s / 2 - m_knobRadius - 1;
    m_angleRange = 360;
    ::SetWindowRgn(m_hWnd, CreateEllipticRgn(client.left, client.top, client.left + s + 1, client.top + s + 1), FALSE);
}

CString CRoundSliderCtrl::GetValueText() const {
    CString text;
    // The format must consume exactly one long, as "%ld" does. An empty format, which
    // CreateSkinned sets, yields no text.
    if (!m_textFormat.IsEmpty())
        text.Format(m_textFormat, (long)m_pos);
    return text;
}

// Degrees run clockwise from the top. With range 0..99, angle range 270 and zero angle 225,
// position 50 gives 50 * 270 / 100 = 135, plus 225 is 360, which wraps to 0: straight up.
int CRoundSliderCtrl::ValueAngle() const {
    const long long span = (long long)m_max - m_min + 1;
    // A reversed or empty range has no angle of its own: the knob rests at the zero angle.
    long long angle = span > 0 ? ((long long)m_pos - m_min) * m_angleRange / span : 0;
    // % keeps the sign of its left operand, so 360 is added to bring a negative zero angle into
    // 0..359: -90 becomes 270.
    angle = ((angle + m_zeroAngle) % 360 + 360) % 360;
    return m_inverted ? (int)((360 - angle) % 360) : (int)angle;
}

POINT CRoundSliderCtrl::KnobCentre() const {
    const double a = ValueAngle() * kPi / 180;
    const int r = m_flat ? m_dialRadius - m_knobRadius : m_dialRadius;
    // Sine drives x and cosine y because 0 degrees is up, and cosine is subtracted because y grows
    // downwards. At 90 degrees and r = 32 the knob sits 32 pixels right of the centre.
    return POINT{m_cx + (LONG)std::lround(r * std::sin(a)), m_cy - (LONG)std::lround(r * std::cos(a))};
}

bool CRoundSliderCtrl::SetValueFromPoint(POINT pt) {
    const long long span = (long long)m_max + 1 - m_min;
    long long value;
    if (m_angleMode) {
        const double dx = m_inverted ? m_cx - pt.x : pt.x - m_cx, dy = pt.y - m_cy;
        // The inverse of KnobCentre: atan covers half a turn, so 180 is added left of the centre,
        // and dx = 0 is handled apart to avoid a division by zero. A point straight to the left
        // gives 90 - 0 + 180 = 270.
        double deg = dx != 0 ? 90 - std::atan(-dy / dx) * 180 / kPi + (dx < 0 ? 180 : 0) : (dy < 0 ? 0 : 180);
        deg = std::fmod(std::fmod(deg - m_zeroAngle, 360) + 360, 360);
        const int range = m_angleRange > 0 ? m_angleRange : 360;
        // Inside the arc the angle scales to the range. In the gap the nearer end wins: with a
        // range of 270 the gap's middle is 315, so 300 goes to the maximum and 320 to the minimum.
        // A result of m_max + 1 is trimmed by SetPos.
        if (deg <= range)
            value = m_min + (long long)(deg * span / range);
        else
            value = deg > range + (360 - range) / 2.0 ? m_min : (long long)m_max + 1;
    } else {
        // 200 pixels of vertical travel cover the whole span, upwards increasing. Measuring from
        // the press point keeps rounding from piling up: over 0..359, 50 pixels up adds 90.
        value = ((long long)m_dragStart.y - pt.y) * span / 200 + m_dragStartValue;
        value = std::clamp<long long>(value, m_min, std::max<long long>(m_min, (long long)m_max + 1));
    }
    const int before = m_pos;
    SetPos((int)std::clamp<long long>(value, INT_MIN, INT_MAX), true);
    return m_pos != before;
}

void CRoundSliderCtrl::SetPos(int pos, bool redraw) {
    // std::clamp requires its low bound not to exceed the high one, so the bounds are sorted first
    // in case the range is reversed.
    m_pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
    if (redraw && m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The code goes in the low word and the position in the high word, so 90 travels as 0x005A and
// just 16 bits survive; TBM_GETPOS returns the full value. The message is posted, so the parent
// handles it later, when the position may have moved on.
void CRoundSliderCtrl::NotifyParent(UINT code) {
    ::PostMessage(::GetParent(m_hWnd), WM_HSCROLL, (WPARAM)(code | ((UINT)m_pos << 16)), (LPARAM)m_hWnd);
}

bool CRoundSliderCtrl::OnTrackbarMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case TBM_GETPOS:
        result = m_pos;
        return true;
    case TBM_SETPOS:
        SetPos((int)lParam, true);
        return true;
    case TBM_GETRANGEMIN:
        result = m_min;
        return true;
    case TBM_GETRANGEMAX:
        result = m_max;
        return true;
    case TBM_SETRANGE:
        // The casts to short keep negative bounds. This message carries 16 bits per bound, while
        // the separate minimum and maximum messages carry an int.
        m_min = (short)LOWORD(lParam);
        m_max = (short)HIWORD(lParam);
        // Setting the unchanged position again pulls it into the new range.
        SetPos(m_pos, wParam != 0);
        return true;
    case TBM_SETRANGEMIN:
        m_min = (int)lParam;
        SetPos(m_pos, wParam != 0);
        return true;
    case TBM_SETRANGEMAX:
        m_max = (int)lParam;
        SetPos(m_pos, wParam != 0);
        return true;
    case TBM_SETLINESIZE:
        result = m_line;
        m_line = (int)lParam;
        return true;
    case TBM_GETLINESIZE:
        result = m_line;
        return true;
    case TBM_SETPAGESIZE:
        result = m_page;
        m_page = (int)lParam;
        return true;
    case TBM_GETPAGESIZE:
        result = m_page;
        return true;
    case BM_GETCHECK:
        result = m_checked ? BST_CHECKED : BST_UNCHECKED;
        return true;
    case BM_SETCHECK:
        m_checked = wParam == 1;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return true;
    }
    return false;
}

void CRoundSliderCtrl::OnLButtonDown(POINT pt) {
    // A second press during a drag must not hide the cursor again: ShowCursor counts its calls,
    // and EndDrag undoes just one.
    if (m_dragging)
        return;
    if (m_knobOnly) {
        const POINT k = KnobCentre();
        const long long dx = pt.x - k.x, dy = pt.y - k.y;
        // Comparing squares avoids a root; long long keeps the products from overflowing.
        if (dx * dx + dy * dy > (long long)m_knobRadius * m_knobRadius)
            return;
    }
    m_dragging = true;
    m_moved = false;
    m_dragStart = pt;
    m_dragStartValue = m_pos;
    ::SetCapture(m_hWnd);
    ::SetFocus(m_hWnd);
    ::ShowCursor(FALSE);
    ::GetCursorPos(&m_savedCursor);
    // In angle mode the press itself moves the knob to the pointer. In vertical mode the travel is
    // still zero, so nothing would change.
    if (m_angleMode && SetValueFromPoint(pt)) {
        m_moved = true;
        NotifyParent(TB_THUMBTRACK);
    }
    ::UpdateWindow(m_hWnd);
}

void CRoundSliderCtrl::OnMouseMove(POINT pt) {
    if (!m_dragging || !SetValueFromPoint(pt))
        return;
    m_moved = true;
    NotifyParent(TB_THUMBTRACK);
    ::UpdateWindow(m_hWnd);
}

void CRoundSliderCtrl::EndDrag(bool restoreCursor) {
    m_dragging = false;
    ::ShowCursor(TRUE);
    if (restoreCursor)
        ::SetCursorPos(m_savedCursor.x, m_savedCursor.y);
}

void CRoundSliderCtrl::OnLButtonUp(POINT pt) {
    if (!m_dragging)
        return;
    // The drag ends before the capture goes, so losing the capture does not end it a second time.
    EndDrag(true);
    ::ReleaseCapture();
    // The release point still counts: m_dragStart and m_dragStartValue outlive EndDrag, so a last
    // movement is not lost.
    if (SetValueFromPoint(pt)) {
        m_moved = true;
        NotifyParent(TB_THUMBTRACK);
    }
    // A drag that changed the value ends with TB_THUMBPOSITION; a press that changed nothing is a
    // click. m_clickCommand acts just as a switch here, since the command sent is the control's
    // own id.
    if (m_moved)
        NotifyParent(TB_THUMBPOSITION);
    else if (m_clickCommand)
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, (WPARAM)(::GetDlgCtrlID(m_hWnd) & 0xFFFF), 0);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CRoundSliderCtrl::OnKey(UINT key, bool down) {
    int delta = 0;
    UINT code = 0;
    switch (key) {
    case VK_PRIOR:
        delta = -m_page;
        code = TB_PAGEUP;
        break;
    case VK_NEXT:
        delta = m_page;
        code = TB_PAGEDOWN;
        break;
    case VK_LEFT:
    case VK_UP:
        delta = -m_line;
        code = TB_LINEUP;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        delta = m_line;
        code = TB_LINEDOWN;
        break;
    }
    // Releasing a key reports the end of tracking and leaves the value alone.
    if (!down) {
        NotifyParent(TB_ENDTRACK);
        return;
    }
    const long long span = (long long)m_max + 1 - m_min;
    long long value = (long long)m_pos + delta;
    // Keys wrap round the ends: over 0..359, position 355 plus a page of 10 is 365, less 360 is 5.
    // One wrap is applied, and SetPos clamps whatever is still outside.
    if (span > 0) {
        if (value < m_min)
            value += span;
        else if (value > m_max)
            value -= span;
    }
    SetPos((int)value, true);
    NotifyParent(code);
}

LRESULT CRoundSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnTrackbarMessage(message, wParam, lParam, result))
        return result;
    // Decoded for all messages but meaningful for mouse ones. The macros give signed values,
    // needed because captured moves can lie left of or above the window.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        RecalcGeometry();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second click is a press like any other
        OnLButtonDown(pt);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(pt);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(pt);
        return 0;
    case WM_CAPTURECHANGED:
        // A capture taken away mid-drag still gives the cursor back.
        if (m_dragging)
            EndDrag(false);
        return 0;
    case WM_RBUTTONUP:
        if (m_rightToggles) {
            m_checked = !m_checked;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, (WPARAM)(::GetDlgCtrlID(m_hWnd) & 0xFFFF), 0);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel messages carry screen coordinates, so the point goes to WindowFromPoint
        // unconverted. Turning the wheel elsewhere does nothing, even while the dial has the
        // focus.
        POINT screen = pt;
        if (::WindowFromPoint(screen) != m_hWnd)
            return 0;
        const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Turning the wheel up lowers the value: two notches with line size 1 take 50 to 48.
        // Unlike the keys, this stops at the ends.
        SetPos(m_pos - steps * m_line, true);
        NotifyParent(steps > 0 ? TB_LINEUP : TB_LINEDOWN);
        ::UpdateWindow(m_hWnd);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The four arrow key codes are consecutive from VK_LEFT to VK_DOWN, so one range test
        // covers them.
        if (wParam == VK_PRIOR || wParam == VK_NEXT || (wParam >= VK_LEFT && wParam <= VK_DOWN)) {
            OnKey((UINT)wParam, message == WM_KEYDOWN);
            return 0;
        }
        // Swallowed so that the control underneath does not act on them.
        if (wParam == VK_HOME || wParam == VK_END)
            return 0;
        break;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus between controls.
        return DLGC_WANTARROWS;
    case WM_NCHITTEST: // the dial takes the pointer whatever control it was made from
        return HTCLIENT;
    case WM_ERASEBKGND:
        // Claims the background is already erased, which avoids flicker and leaves Paint to cover
        // the whole area.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

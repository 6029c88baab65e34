// The dial slider's two looks: a shaded dial from the system colours, and the skin's "rounds" pictures
// over the parent's background with a knob shaded from the picture's own colour.
#include "skin/CRoundSliderCtrl.h"

#include "skin/tlxSkinElement.h"
#include "skin/tlxSkinWindow.h"

#include <algorithm>

namespace {

// Draws the dial slider into a memory bitmap and copies it to the target in one blit, so no
// half-drawn state shows. Paint takes the skinned look when m_element is set and the plain one
// otherwise, then lays the focus ring and the value text on top. Both looks end in PaintKnob,
// which stacks circles in shades made by Lighter. Lighter clamps each channel, so a negative step
// darkens: 20 with -50 gives 0, and 240 with 25 gives 255.
COLORREF Lighter(COLORREF c, int by) {
    auto ch = [by](int v) { return std::clamp(v + by, 0, 255); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Ellipse leaves out the right and bottom edge of its box, hence the + 1: r = 5 around x = 20
// covers 15 to 25. The old brush and pen go back first, as a GDI object must not be deleted while
// selected.
void Circle(HDC dc, POINT c, int r, COLORREF fill, COLORREF edge) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void Ring(HDC dc, POINT c, int r, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
}

} // namespace

void CRoundSliderCtrl::Paint(HDC target) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC dc = CreateCompatibleDC(target);
    // Made from target, not dc: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would have no colours. An empty client area still gets one pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (m_element)
        PaintSkinned(dc);
    else
        PaintPlain(dc);
    if (!m_flat && ::GetFocus() == m_hWnd) {
        HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ oldPen = SelectObject(dc, dotted), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const POINT k = KnobCentre();
        const int r = m_knobRadius - 2;
        Ellipse(dc, k.x - r, k.y - r, k.x + r + 1, k.y + r + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(dotted);
    }
    PaintText(dc);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void CRoundSliderCtrl::PaintPlain(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const int s = std::min(client.right, client.bottom);
    const POINT c{m_cx, m_cy};
    // The radii step inwards by one. With s = 60 this pair has 28 and 27, the face and its dark
    // rim 26, the inner light ring 25.
    if (!m_flat) {
        Ring(dc, c, s / 2 - 2, GetSysColor(COLOR_3DHIGHLIGHT));
        Ring(dc, c, s / 2 - 3, GetSysColor(COLOR_3DSHADOW));
    }
    // A disabled dial gets no face, so the button-face background shows inside the rings.
    if (::IsWindowEnabled(m_hWnd)) {
        HGDIOBJ oldBrush = SelectObject(dc, m_dialBrush), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const int r = s / 2 - 4;
        Ellipse(dc, c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    Ring(dc, c, s / 2 - 4, GetSysColor(COLOR_3DDKSHADOW));
    Ring(dc, c, s / 2 - 5, GetSysColor(COLOR_3DLIGHT));
    LOGBRUSH knob{};
    GetObject(m_knobBrush, sizeof knob, &knob);
    PaintKnob(dc, KnobCentre(), m_knobRadius, knob.lbColor);
}

void CRoundSliderCtrl::PaintSkinned(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    SkinPaintParentBackground(m_hWnd, dc);
    m_element->Draw(dc, m_checked ? tlxSkinElement::NORMAL : tlxSkinElement::DOWN, client, !::IsWindowEnabled(m_hWnd));
    const POINT k = KnobCentre();
    // Read after the picture is drawn and before the knob covers it. GetPixel gives CLR_INVALID
    // for a point outside the clipping region, which counts as black here.
    const COLORREF under = ::GetPixel(dc, k.x, k.y);
    PaintKnob(dc, k, m_flat ? m_knobRadius * 4 / 5 : m_knobRadius, Lighter(under == CLR_INVALID ? 0 : under, -50));
}

// A raised knob: a darker rim, the colour, and a lighter spot towards the top-left.
void CRoundSliderCtrl::PaintKnob(HDC dc, POINT c, int r, COLORREF colour) {
    if (r < 1)
        return;
    Circle(dc, c, r, Lighter(colour, -25), Lighter(colour, -50));
    Circle(dc, c, std::max(r - 1, 1), colour, colour);
    // A knob of radius 9 gets a spot of radius 3, centred 3 pixels up and left; at radius 3 or
    // less there is none.
    if (r > 3)
        Circle(dc, POINT{c.x - r / 3, c.y - r / 3}, r / 3, Lighter(colour, 25), Lighter(colour, 25));
}

void CRoundSliderCtrl::PaintText(HDC dc) {
    const CString text = GetValueText();
    if (text.IsEmpty())
        return;
    HGDIOBJ old = SelectObject(dc, m_font ? (HGDIOBJ)m_font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::IsWindowEnabled(m_hWnd) ? m_textColour : GetSysColor(COLOR_GRAYTEXT));
    RECT r{m_cx - 100, m_cy - 50, m_cx + 100, m_cy + 50};
    ::DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

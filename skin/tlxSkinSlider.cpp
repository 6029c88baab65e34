// Skinned trackbars.
#include "skin/tlxSkinSlider.h"

#include "skin/tlxSkinWindow.h"

// Draws a trackbar from a set it does not own, whose POS picture also fixes the thumb size.
// Painting starts with the parent's background and lays the pictures over it; without a set the
// thumb size is zero and just that background appears.
bool tlxSkinSlider::SetElement(tlxSkinElement* element) {
    m_element = element;
    const SIZE pos = element ? element->GetSize(tlxSkinElement::POS) : SIZE{0, 0};
    const int size[2] = {pos.cx, pos.cy};
    SetThumbSize(size);
    return true;
}

void tlxSkinSlider::DrawBackground(CDC* dc) {
    SkinPaintParentBackground(m_hWnd, dc->m_hDC);
    if (!m_element)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    m_element->DrawTiled(dc->m_hDC, tlxSkinElement::NORMAL, client, 0, 0, false);
}

void tlxSkinSlider::DrawBar(CDC* dc, RECT* rect) {
    // Offsets that keep the picture anchored at the control's origin.
    if (m_element && rect)
        m_element->DrawTiled(dc->m_hDC, tlxSkinElement::SELECTED, *rect, -rect->left, -rect->top, false);
}

void tlxSkinSlider::DrawThumb(CDC* dc, RECT* rect) {
    // A disabled slider shows no thumb.
    if (m_element && rect && ::IsWindowEnabled(m_hWnd))
        m_element->Draw(dc->m_hDC, tlxSkinElement::POS, *rect, false);
}

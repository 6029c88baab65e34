// Off-screen painting copied to its target at the end.
#include "platform/mfc/wnd/CMemDC.h"

CMemDC::CMemDC(CDC* pDC, const CRect* pRect) : m_pDC(pDC) {
    if (pRect)
        m_rect = *pRect;
    else
        pDC->GetClipBox(&m_rect);
    if (m_rect.IsRectEmpty() || !CreateCompatibleDC(pDC) ||
        !m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height())) {
        // Nothing to buffer (or no memory for it): draw straight into the target.
        DeleteDC();
        Attach(pDC->m_hDC);
        m_pDC = nullptr;
        return;
    }
    m_oldBitmap = ::SelectObject(m_hDC, m_bitmap.m_hObject);
    SetWindowOrg(m_rect.left, m_rect.top); // the bitmap's origin is the rectangle's top left
    FillSolidRect(&m_rect, pDC->GetBkColor());
}

CMemDC::~CMemDC() {
    if (!m_pDC) {
        Detach(); // the target's DC is not ours
        return;
    }
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    ::SelectObject(m_hDC, m_oldBitmap);
}

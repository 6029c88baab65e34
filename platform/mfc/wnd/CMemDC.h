// An off-screen DC for flicker-free painting: a memory DC and compatible bitmap covering the target's
// clip box (or a given rectangle), in the target's logical coordinates and first filled with its
// background colour. Everything drawn into it is copied to the target when the object goes away.
#pragma once

#include "platform/mfc/wnd/CDC.h"

class CMemDC : public CDC {
public:
    explicit CMemDC(CDC* pDC, const CRect* pRect = nullptr);
    ~CMemDC() override;
    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

private:
    CDC* m_pDC;
    CRect m_rect; // logical coordinates of the target
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
};

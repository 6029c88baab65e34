// Read-modify-write of a device context's pixels through a 32-bit buffer.
#include "platform/imaging/PixelPatch.h"

#include "platform/gdi/Surface.h"

// An empty area or a failed surface leaves m_pixels null, which IsValid reports and Commit
// respects; the destructor still frees a bitmap already made.
PixelPatch::PixelPatch(HDC target, const RECT& area) : m_target(target), m_area(area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return;
    m_bitmap = CreateSurfaceBitmap(w, h);
    GdiSurface s;
    if (!m_bitmap || !GetSurface(m_bitmap, &s))
        return;
    m_dc = CreateCompatibleDC(target);
    m_old = SelectObject(m_dc, m_bitmap);
    // Brings in the target's present pixels, so those the caller leaves alone are written back
    // unchanged.
    BitBlt(m_dc, 0, 0, w, h, target, area.left, area.top, SRCCOPY);
    m_pixels = s.pixels;
    m_pitch = s.pitch;
}

PixelPatch::~PixelPatch() {
    if (m_dc) {
        // Deselected first, as GDI keeps a selected bitmap from being deleted.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

void PixelPatch::Commit() {
    if (m_pixels)
        BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, m_dc, 0, 0,
               SRCCOPY);
}

DWORD BlendPixel(DWORD source, DWORD under, int alpha) {
    if (alpha >= 255)
        return source & 0xFFFFFF;
    if (alpha <= 0)
        return under & 0xFFFFFF;
    // Source 200 over 100 at alpha 128 gives (25600 + 12700) / 256 = 149. Dividing by 256 would
    // turn 255 into 254 at full alpha, hence the early returns.
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const DWORD s = (source >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        out |= ((s * alpha + u * (255 - alpha)) / 256) << shift;
    }
    return out;
}

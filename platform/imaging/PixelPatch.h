// Read-modify-write access to a rectangle of any device context: the rectangle's pixels are copied
// into a 32-bit buffer, changed there, and copied back through the DC, so the DC's clipping decides
// which of them land.
#pragma once

#include "platform/gdi/Gdi.h"

class PixelPatch {
public:
    PixelPatch(HDC target, const RECT& area);
    ~PixelPatch();
    PixelPatch(const PixelPatch&) = delete;
    PixelPatch& operator=(const PixelPatch&) = delete;

    bool IsValid() const { return m_pixels != nullptr; }
    // Pixel at target coordinates (x, y) inside the area, 0x00RRGGBB.
    DWORD& At(int x, int y) { return m_pixels[(size_t)(y - m_area.top) * m_pitch + (x - m_area.left)]; }
    // Writes the buffer back into the target.
    void Commit();

private:
    HDC m_target;
    RECT m_area;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_pixels = nullptr;
    int m_pitch = 0;
};

// (source x alpha + under x (255 - alpha)) / 256 per channel.
DWORD BlendPixel(DWORD source, DWORD under, int alpha);

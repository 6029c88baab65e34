// xBmpDC: an off-screen drawing buffer, a memory DC with its own compatible bitmap, for flicker-free
// drawing of cells and controls and for concentric-rectangle gradients.
#pragma once

#include "platform/user/User.h"

class xBmpDC {
public:
    xBmpDC() = default;
    virtual ~xBmpDC();
    xBmpDC(const xBmpDC&) = delete;
    xBmpDC& operator=(const xBmpDC&) = delete;

    // Releases what it held, then makes a memory DC and a bitmap of the size compatible with the reference.
    BOOL Create(int width, int height, HDC reference);
    // As Create, with the window's client size and the window's DC as reference; remembers the window.
    BOOL CreateForWindow(HWND window);
    // Selects the original objects back and deletes bitmap and DC.
    void Release();
    // Selects the object; the first call after creation remembers what it replaced for Release.
    HGDIOBJ SelectObject(HGDIOBJ object);
    // Concentric rectangles from `from` (outermost) towards `to`, each one pixel inside the last; the
    // rectangle defaults to the remembered window's client area, steps 0 to half its smaller side.
    BOOL FillGradient(COLORREF from, COLORREF to, const RECT* rect, int steps);

    HDC GetDC() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    HBITMAP GetBitmap() const { return m_hBitmap; }

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HWND m_hWnd = nullptr;
    HGDIOBJ m_hFirstReplaced = nullptr;
    HGDIOBJ m_hInitialBitmap = nullptr;
};

/*
 * Pairs a memory DC with a compatible bitmap and keeps the objects they displace, because GDI
 * wants the originals selected back before anything is deleted. Both creation methods start by
 * releasing the previous buffer, so one object can be reused for different sizes. Drawing goes
 * through SelectObject and FillGradient until Release takes everything apart.
 */
#include "foundation/wnd/xBmpDC.h"

xBmpDC::~xBmpDC() {
    Release();
}

BOOL xBmpDC::Create(int width, int height, HDC reference) {
    Release();
    m_hDC = CreateCompatibleDC(reference);
    m_hBitmap = CreateCompatibleBitmap(reference, width, height);
    m_hInitialBitmap = ::SelectObject(m_hDC, m_hBitmap);
    return TRUE;
}

BOOL xBmpDC::CreateForWindow(HWND window) {
    Release();
    RECT client = {};
    GetClientRect(window, &client);
    HDC reference = GetWindowDC(window);
    Create(client.right - client.left, client.bottom - client.top, reference);
    ReleaseDC(window, reference);
    // Set only now, because Create runs Release, which clears the window.
    m_hWnd = window;
    return TRUE;
}

void xBmpDC::Release() {
    // The DC handle doubles as the sign that a buffer exists, so a repeated Release only resets
    // the fields.
    if (m_hDC) {
        ::SelectObject(m_hDC, m_hInitialBitmap);
        if (m_hFirstReplaced)
            ::SelectObject(m_hDC, m_hFirstReplaced);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hDC);
    }
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hWnd = nullptr;
    m_hFirstReplaced = nullptr;
    m_hInitialBitmap = nullptr;
}

HGDIOBJ xBmpDC::SelectObject(HGDIOBJ object) {
    HGDIOBJ replaced = ::SelectObject(m_hDC, object);
    if (!m_hFirstReplaced)
        m_hFirstReplaced = replaced;
    return replaced;
}

BOOL xBmpDC::FillGradient(COLORREF from, COLORREF to, const RECT* rect, int steps) {
    RECT r = {};
    // A null rectangle needs the window remembered by CreateForWindow; after a plain Create there
    // is none.
    if (rect)
        r = *rect;
    else
        GetClientRect(m_hWnd, &r);
    // A 100 by 40 rectangle gets 40 / 2 = 20 steps.
    if (steps == 0) {
        int w = r.right - r.left, h = r.bottom - r.top;
        steps = (w < h ? w : h) / 2;
    }
    auto channel = [](COLORREF c, int shift) { return double((c >> shift) & 0xFF); };
    for (int i = 0; i < steps; ++i) {
        // The last two factors cancel out to about 1, so t is i / steps. With 4 steps it is 0,
        // 0.25, 0.5 and 0.75: the first fill is exactly `from`, and `to` is approached but not
        // reached.
        double t = i * (1.0 / steps) * 255 * 0.00392156862745098;
        int part[3];
        for (int k = 0; k < 3; ++k) {
            double a = channel(from, 8 * k), b = channel(to, 8 * k);
            part[k] = int(t * (b - a) + a) & 0xFF;
        }
        HBRUSH brush = CreateSolidBrush(RGB(part[0], part[1], part[2]));
        // Each fill covers the whole remaining area; the next, smaller one leaves a one-pixel ring
        // of it visible.
        FillRect(m_hDC, &r, brush);
        DeleteObject(brush);
        InflateRect(&r, -1, -1);
    }
    return TRUE;
}

// Placing a picture in a box, drawing it there and resampling it through a DIB section.
#include "foundation/wnd/xDib.h"

#include <cstring>

namespace {

// Zero stands for an empty shape; an empty picture thus compares below a real box and gets a
// fitted width of 0.
double AspectRatio(double width, double height) {
    return width > 0 && height > 0 ? width / height : 0;
}

} // namespace

BOOL xDib::Draw(HDC hdc, int x, int y, int width, int height, int mode, RECT* out) {
    RECT dest = {x, y, x + width, y + height};
    if (mode == kDibFitOnBlack && hdc) {
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(hdc, &dest, black);
    }
    int fittedWidth = width;
    int fittedHeight = height;
    if (mode != kDibStretch) {
        double source = AspectRatio(m_header.biWidth, m_header.biHeight);
        double box = AspectRatio(width, height);
        // A picture narrower in shape than the box is limited by the height, a wider one by the
        // width: 200 x 100 centred in a 100 x 100 box has ratios 2 and 1 and becomes 100 x 50, 25
        // pixels down.
        if (source < box) {
            fittedWidth = int(source * height);
            dest.left = x + (width - fittedWidth) / 2;
            dest.right = dest.left + fittedWidth;
        } else if (source != 0) {
            fittedHeight = int(width / source);
            dest.top = y + (height - fittedHeight) / 2;
            dest.bottom = dest.top + fittedHeight;
        }
        if (mode == kDibFitTopLeft)
            dest = RECT{x, y, fittedWidth, fittedHeight}; // a position and a size, as callers read it
    }
    // The rectangle is reported before the DC is needed, so a call with a null DC only measures;
    // Resize uses that.
    if (out)
        *out = dest;
    if (!hdc)
        return out != nullptr;
    int left = dest.left, top = dest.top;
    int w = mode == kDibFitTopLeft ? fittedWidth : dest.right - dest.left;
    int h = mode == kDibFitTopLeft ? fittedHeight : dest.bottom - dest.top;
    // HALFTONE averages source pixels when shrinking; the caller's own mode is put back after the
    // drawing.
    int previous = SetStretchBltMode(hdc, HALFTONE);
    int lines = StretchDIBits(hdc, left, top, w, h, 0, 0, m_header.biWidth, m_header.biHeight, m_bits.get(), m_pInfo,
                              DIB_RGB_COLORS, SRCCOPY);
    if (previous != HALFTONE)
        SetStretchBltMode(hdc, previous);
    return lines > 0;
}

BOOL xDib::Resize(int width, int height, int mode, iDib** out) {
    // A centred fit would leave bars inside the new picture; the top-left fit lets the new picture
    // take exactly the fitted size.
    if (mode == kDibFitCentred)
        mode = kDibFitTopLeft;
    if (mode == kDibFitTopLeft) {
        RECT fitted;
        Draw(nullptr, 0, 0, width, height, mode, &fitted);
        width = fitted.right;
        height = fitted.bottom;
    }
    auto* resized = new xDib;
    resized->Create(width, height, m_header.biBitCount, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(dc, resized->m_pInfo, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    Draw(dc, 0, 0, width, height, mode, nullptr);
    // The section must be out of the DC before GetDIBits reads it and before it is deleted.
    SelectObject(dc, old);
    if (resized->m_bits)
        GetDIBits(dc, section, 0, UINT(height > 0 ? height : 0), resized->m_bits.get(), resized->m_pInfo,
                  DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(section);
    if (out) {
        *out = resized;
    } else {
        // Create frees this picture's rows and copies the new ones, which still belong to resized,
        // so resized is deleted only afterwards.
        Create(resized->m_header.biWidth, resized->m_header.biHeight, resized->m_header.biBitCount,
               resized->m_bits.get());
        resized->Delete();
    }
    return TRUE;
}

// A 32-bit top-down DIB section in a memory DC, with direct pixel access, for comparing pixels.
#pragma once

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

struct TestCanvas {
    TestCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<DWORD*>(bits);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bmp);
        Fill(fill);
    }
    ~TestCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    void Fill(COLORREF c) {
        for (int i = 0; i < w * h; ++i)
            px[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    // The colour at (x, y) as a COLORREF, alpha dropped.
    COLORREF At(int x, int y) const {
        DWORD p = px[y * w + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The number of pixels in a rectangle that differ from a colour.
    int CountNot(COLORREF c, RECT rc) const {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += At(x, y) != c;
        return n;
    }
    // The bounding box of pixels that differ from a colour; empty when there are none.
    RECT InkBox(COLORREF background) const {
        RECT box{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    int w, h;
    HBITMAP bmp;
    HDC dc;
    HGDIOBJ old;
    DWORD* px;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

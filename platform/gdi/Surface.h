// What the window system needs from drawing beyond the documented calls: backing bitmaps of
// top-level windows, DCs that draw into them for one window (origin and visible region), direct
// pixel access for the display driver, and PNG output.
#pragma once

#include "platform/gdi/Gdi.h"

// A view of a 32-bit BGRA pixel buffer, rows top-down; pixel (x, y) is pixels[y * pitch + x], a
// little-endian 0xAARRGGBB value. Valid while the bitmap it came from lives and is not resized.
struct GdiSurface {
    DWORD* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // in pixels
};

// A 32-bit top-down bitmap (what CreateCompatibleBitmap of a screen DC gives), filled with black.
HBITMAP CreateSurfaceBitmap(int width, int height);

// The pixels of a 32-bit bitmap (surface bitmaps, compatible bitmaps, 32-bit DIB sections); false
// for other depths. A bottom-up DIB section is described with its top row first and a negative
// pitch is never used: such sections are refused too.
bool GetSurface(HBITMAP bitmap, GdiSurface* surface);

// A DC drawing into `surface` for one window: logical (0, 0) lies at `origin` of the surface (the
// window's client or window area within its top-level window) and nothing outside `visible` (in
// surface coordinates; null = the whole surface) is touched, whatever the program selects as clip
// region. SelectClipRgn on it takes regions relative to `origin`, as for any window DC. The
// region is copied. The DC is freed with DeleteDC (ReleaseDC/EndPaint call that).
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN visible);

// Replaces the visible region and origin of a DC made by CreateSurfaceDC (e.g. after a move).
BOOL SetSurfaceDCVisible(HDC hdc, POINT origin, HRGN visible);

// The bitmap selected into a DC (memory DCs and surface DCs); null for an invalid DC.
HBITMAP GetDCBitmap(HDC hdc);

// Whether anything may have been drawn through the DC since it was made: false for a DC only
// measured with, or asked about its clip.
BOOL SurfaceDCDrawn(HDC hdc);

// Keeps DeleteObject from destroying an object, like a stock object (system colour brushes).
HGDIOBJ MakeGdiObjectPermanent(HGDIOBJ object);

// Writes a bitmap of any depth as an 8-bit RGB PNG file at a Linux path (tests, screenshots).
// Returns false when the bitmap is invalid or the file cannot be written.
bool WriteBitmapPng(HBITMAP bitmap, const char* linuxPath);
bool WriteSurfacePng(const GdiSurface& surface, const char* linuxPath);

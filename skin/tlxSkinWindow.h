// Skinned windows: binding a dialog replaces its window procedure, takes over its children, and gives
// it a composite background (the skin's background tiled so that every window shows one continuous
// picture anchored at the main window, with group and control frames blended in from the foreground).
// Skinned children ask their skinned parent for their background with two private messages.
#pragma once

#include "foundation/xMap.h"
#include "platform/imaging/CxImage.h"
#include "platform/user/User.h"

#include <string>

// wParam: a device context; lParam: the asking child. 1 = painted, 0 = not painted.
#define WM_SKIN_PAINTBACKGROUND 0x8101
// wParam: a POINT* accumulator or 0; lParam: 0. The nearest holder's composite (CxImage*) or 0.
#define WM_SKIN_GETBACKGROUND 0x8102

struct tlxSkinWindow {
    xMap<HWND, HWND, HWND, HWND> groupBoxes;
    xMap<HWND, HWND, HWND, HWND> frames;
    HWND window = nullptr;
    CxImage composite;
    BYTE ownBackground = 0;
    BYTE child = 0;
    POINT origin{0, 0};
    WNDPROC oldProc = nullptr;

    // What the composite was last drawn from in full (empty when its pixels may hold older ones).
    std::string builtFrom;

    bool IsHolder() const { return !child || ownBackground; }
    void Rebuild();
    // evenIfUnchanged false: no rebuild when the composite was drawn in full from the same inputs.
    bool RebuildAndRedraw(bool evenIfUnchanged = true);
    // What a rebuild draws from besides the skin (whose change rebuilds every window): the size, the
    // anchor, and each frame's place, style and caption.
    std::string DrawnFrom();
    void PaintBackground(HDC hdc);
};

// Program-wide switch: while 0, rebuilding keeps a composite's old background pixels.
extern BYTE g_skinDrawBackground;

void SkinBindWindow(HWND window, int ownBackground);
// The record of a bound window; null when it is not bound (or was destroyed).
tlxSkinWindow* FindSkinWindow(HWND window);
// Every bound window rebuilds its background and is redrawn (a skin change).
void SkinRebuildAllWindows();
// The main window's client origin minus the window's client origin, both on screen.
POINT SkinOriginOffset(HWND window);
// The window all backgrounds are anchored at: the one set here, else the application's main window, else
// the window's top-level ancestor.
void SkinSetMainWindow(HWND window);
HWND SkinMainWindow(HWND window);
// Rebuilds moved backgrounds when any window of the thread changed position.
LRESULT CALLBACK SkinRepaintHook(int code, WPARAM wParam, LPARAM lParam);

// Asks the parent of `child` to paint the background behind it into `hdc`; fills the client rectangle
// with the button-face colour when the parent does not. Used by every skinned control.
void SkinPaintParentBackground(HWND child, HDC hdc);

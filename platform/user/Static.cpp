// The static class: text with alignment and ellipses, icons and bitmaps, filled and framed rectangles,
// etched lines and owner-drawn statics.
#include "platform/user/ControlSupport.h"

namespace tlx::user {

namespace {

// Keeps a font and an image handle per control and draws the control from them and from the style
// bits. StaticProc fetches that state for each message, stores what the messages bring and passes
// painting on to Paint, which branches on the type held in the low style bits. Shapes and
// owner-drawn controls finish early there, while images and text first get a background. The
// handles stay the property of whoever supplied them as far as this code goes: it deletes neither.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

// The type is a number in the low style bits, not a flag, so it must be masked out before a
// comparison; bits such as SS_NOTIFY or SS_CENTERIMAGE would otherwise spoil it.
UINT TypeOf(HWND h) {
    return static_cast<UINT>(GetWindowLong(h, GWL_STYLE)) & SS_TYPEMASK;
}

void DrawImage(HWND h, HDC hdc, RECT rc, StaticState* s) {
    if (!s->image)
        return;
    LONG style = GetWindowLong(h, GWL_STYLE);
    if (TypeOf(h) == SS_ICON) {
        ICONINFO ii{};
        // This size stays in force when the icon has no colour bitmap or its details cannot be
        // read.
        int cx = 32, cy = 32;
        if (GetIconInfo(static_cast<HICON>(s->image), &ii)) {
            BITMAP bm{};
            if (ii.hbmColor && GetObject(ii.hbmColor, sizeof bm, &bm)) {
                cx = bm.bmWidth;
                cy = bm.bmHeight;
            }
            // GetIconInfo creates both bitmaps for the caller, so each paint has to delete them or
            // it would leak GDI objects.
            if (ii.hbmColor)
                DeleteObject(ii.hbmColor);
            if (ii.hbmMask)
                DeleteObject(ii.hbmMask);
        }
        // Centring in a client area from 0 to 100 puts a 32 pixel icon at (0 + 100 - 32) / 2 = 34.
        // An image larger than the area starts at a negative offset and is cut on both sides.
        int x = (style & SS_CENTERIMAGE) ? (rc.left + rc.right - cx) / 2 : rc.left;
        int y = (style & SS_CENTERIMAGE) ? (rc.top + rc.bottom - cy) / 2 : rc.top;
        DrawIconEx(hdc, x, y, static_cast<HICON>(s->image), cx, cy, 0, nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    GetObject(s->image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, s->image);
    int x = (style & SS_CENTERIMAGE) ? (rc.left + rc.right - bm.bmWidth) / 2 : rc.left;
    int y = (style & SS_CENTERIMAGE) ? (rc.top + rc.bottom - bm.bmHeight) / 2 : rc.top;
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The old bitmap goes back first, so that the control's image is no longer selected when the
    // memory DC is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void Paint(HWND h, StaticState* s, HDC given) {
    PaintScope p(h, s->font, given);
    HDC hdc = p.dc();
    RECT rc = p.client();
    LONG style = GetWindowLong(h, GWL_STYLE);
    UINT type = style & SS_TYPEMASK;
    switch (type) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, 0, h, hdc, rc, 0};
        if (!IsWindowEnabled(h))
            dis.itemState |= ODS_DISABLED;
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    case SS_BLACKRECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW));
        return;
    case SS_GRAYRECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    case SS_WHITERECT:
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return;
    case SS_BLACKFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW));
        return;
    case SS_GRAYFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    case SS_WHITEFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return;
    case SS_ETCHEDHORZ:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_TOP);
        return;
    case SS_ETCHEDVERT:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_LEFT);
        return;
    case SS_ETCHEDFRAME:
        DrawEdge(hdc, &rc, EDGE_ETCHED, BF_RECT);
        return;
    }
    // Only images, text and types the first switch does not name get here; the others have already
    // painted and returned.
    HBRUSH brush = ParentBrush(h, hdc, WM_CTLCOLORSTATIC);
    FillRect(hdc, &rc, brush);
    if (style & SS_SUNKEN) {
        // BF_ADJUST shrinks rc by the edge, which keeps the image or text drawn next inside it.
        DrawEdge(hdc, &rc, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    if (type == SS_ICON || type == SS_BITMAP) {
        DrawImage(h, hdc, rc, s);
        return;
    }
    UINT format = DT_EXPANDTABS;
    switch (type) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        format |= DT_LEFT | DT_SINGLELINE;
        break;
    default:
        format |= DT_LEFT | DT_WORDBREAK;
    }
    // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping is dropped for
    // vertically centred text.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
        format |= DT_END_ELLIPSIS | DT_SINGLELINE;
        break;
    case SS_PATHELLIPSIS:
        format |= DT_PATH_ELLIPSIS | DT_SINGLELINE;
        break;
    case SS_WORDELLIPSIS:
        format |= DT_WORD_ELLIPSIS | DT_SINGLELINE;
        break;
    }
    SetBkMode(hdc, TRANSPARENT);
    // Set after the parent's brush was obtained, so the grey wins over a text colour chosen
    // before.
    if (!IsWindowEnabled(h))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = WindowTextOf(h);
    DrawText(hdc, text.c_str(), -1, &rc, format);
}

HANDLE LoadImageFor(HWND h, LPCSTR name) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(h, GWLP_HINSTANCE));
    UINT type = TypeOf(h);
    if (type == SS_ICON)
        return LoadIcon(instance, name);
    if (type == SS_BITMAP)
        return LoadBitmap(instance, name);
    return nullptr;
}

} // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<StaticState> s(h, msg);
    if (!s)
        return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        UINT type = TypeOf(h);
        // IS_INTRESOURCE is tested before the name is read, because an integer resource id is no
        // pointer and must not be dereferenced.
        if ((type == SS_ICON || type == SS_BITMAP) && cs->lpszName && (IS_INTRESOURCE(cs->lpszName) || *cs->lpszName))
            s->image = LoadImageFor(h, cs->lpszName);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    case WM_NCHITTEST:
        // Without SS_NOTIFY the control lets the mouse through to the window beneath it, for
        // example a parent that handles the click itself.
        if (!(GetWindowLong(h, GWL_STYLE) & SS_NOTIFY))
            return HTTRANSPARENT;
        break;
    case WM_LBUTTONDOWN:
        if (GetWindowLong(h, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (GetWindowLong(h, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(h, STN_DBLCLK);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the repaint then reads it back through
        // WindowTextOf.
        LRESULT r = DefWindowProc(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case STM_SETICON:
    case STM_SETIMAGE: {
        HANDLE old = s->image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle is
        // returned, so the caller can free it.
        s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    }
    return ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
}

} // namespace tlx::user

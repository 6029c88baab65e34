// Bound windows: their records, the skinned window procedure, the background messages and the hook.
#include "skin/tlxSkinWindow.h"

#include "platform/mfc/wnd/AfxWin.h"
#include "skin/SkinChildren.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinSettings.h"

// Keeps one record per bound window and routes the window's messages through a replacement
// procedure. A holder, which is a top-level window or one with its own background, owns a
// composite picture; any other bound window passes background requests up to its parent until a
// holder answers. Binding stores the record's flags, visits the children and then builds the
// composite, which size changes, skin changes and the repaint hook renew later. Painting itself
// just copies or tiles the finished composite.
BYTE g_skinDrawBackground = 1;

namespace {

xMap<HWND, HWND, tlxSkinWindow, const tlxSkinWindow&>& Records() {
    static xMap<HWND, HWND, tlxSkinWindow, const tlxSkinWindow&> records;
    return records;
}

HWND g_mainWindow = nullptr;

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT OnPaintBackgroundRequest(tlxSkinWindow& r, HWND hwnd, HDC hdc, HWND asking) {
    // The asking window is passed on unchanged, so the holder maps its position directly, however
    // many levels lie between.
    if (!r.IsHolder())
        return SendMessage(GetParent(hwnd), WM_SKIN_PAINTBACKGROUND, (WPARAM)hdc, (LPARAM)asking);
    // Answering 0 makes SkinPaintParentBackground fall back to the plain button-face colour.
    if (!r.composite.IsValid() || !asking)
        return 0;
    POINT at{0, 0};
    MapWindowPoints(asking, hwnd, &at, 1);
    RECT client;
    GetClientRect(asking, &client);
    // For a child at (30, 40) the offsets are -30 and -40, so the composite's pixel (30, 40) lands
    // on the child's (0, 0).
    r.composite.Tile(hdc, client, -at.x, -at.y);
    return 1;
}

LRESULT OnBackgroundRequest(tlxSkinWindow& r, HWND hwnd, POINT* accumulator, LPARAM lParam) {
    if (lParam != 0)
        return 0;
    if (!r.IsHolder()) {
        // Each level that is not a holder adds its own place in its parent, so the sum ends in the
        // holder's client coordinates. The accumulator may be null when just the picture is
        // wanted.
        if (accumulator) {
            POINT at{0, 0};
            MapWindowPoints(hwnd, GetParent(hwnd), &at, 1);
            accumulator->x += at.x;
            accumulator->y += at.y;
        }
        return SendMessage(GetParent(hwnd), WM_SKIN_GETBACKGROUND, (WPARAM)accumulator, 0);
    }
    // The pointer leads into the holder's record and is good only as long as that record exists.
    return r.composite.IsValid() ? (LRESULT)&r.composite : 0;
}

LRESULT CALLBACK SkinWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    tlxSkinWindow* r = FindSkinWindow(hwnd);
    if (!r)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Copied out first, because WM_NCDESTROY removes the record and the call at the end still
    // needs the procedure.
    const WNDPROC old = r->oldProc;
    switch (msg) {
    case WM_SIZE:
        r->Rebuild();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint sends any pending erase, which draws the background below; the pair also
        // validates the update region before the former procedure sees the message.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        break;
    }
    case WM_ERASEBKGND:
        r->PaintBackground((HDC)wParam);
        return 1;
    case WM_UPDATEUISTATE:
        return 1;
    case WM_MEASUREITEM:
        if (lParam)
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        break;
    case WM_SKIN_PAINTBACKGROUND:
        return OnPaintBackgroundRequest(*r, hwnd, (HDC)wParam, (HWND)lParam);
    case WM_SKIN_GETBACKGROUND:
        return OnBackgroundRequest(*r, hwnd, (POINT*)wParam, lParam);
    case WM_NCDESTROY:
        // The record goes with the window, so a later window never inherits its procedure.
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)old);
        Records().RemoveKey(hwnd);
        break;
    }
    return CallWindowProc(old, hwnd, msg, wParam, lParam);
}

void VisitChildren(tlxSkinWindow& r, HWND window) {
    // Taking over a child may change the sibling order; a window met twice ends the walk instead
    // of looping forever.
    xMap<HWND, HWND, BYTE, BYTE> visited;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (visited.Find(child))
            break;
        visited[child] = 1;
        SkinTakeOverChild(r, child);
    }
}

// Fills a w x h mask with the frame levels, as a greyscale picture.
void DrawFrameMask(CxImage& mask, int w, int h, bool caption) {
    HDC dc = mask.GetDC();
    auto fill = [dc](RECT rc, int level) {
        HBRUSH b = CreateSolidBrush(RGB(level, level, level));
        FillRect(dc, &rc, b);
        DeleteObject(b);
    };
    // The whole area gets the border level and the inner fills leave a one-pixel ring of it. With
    // a caption and a height of 60, rows 1 to 14 are the caption strip and rows 15 to 58 the body.
    fill(RECT{0, 0, w, h}, g_skinSettings.borderAlpha);
    fill(RECT{1, caption ? 15 : 1, w - 1, h - 1}, g_skinSettings.backgroundAlpha);
    if (caption)
        fill(RECT{1, 1, w - 1, 15}, g_skinSettings.captionBackgroundAlpha);
}

void DrawGroupCaption(CxImage& mask, HWND group, int w) {
    HDC dc = mask.GetDC();
    LOGFONT lf{};
    // Without a skin font the structure stays zeroed and GDI picks a default face; the weight is
    // forced either way.
    if (GetSkinFont())
        GetObject(GetSkinFont(), sizeof lf, &lf);
    lf.lfWeight = FW_EXTRABOLD;
    HFONT bold = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, bold);
    SetBkMode(dc, TRANSPARENT);
    // White is the mask's highest level, 255.
    SetTextColor(dc, RGB(255, 255, 255));
    char text[256] = {};
    GetWindowText(group, text, sizeof text);
    const LONG style = GetWindowLong(group, GWL_STYLE);
    RECT strip{1, 1, w - 1, 15};
    DrawText(dc, text, -1, &strip,
             DT_SINGLELINE | DT_VCENTER | ((style & 1) ? DT_CENTER : 0) |
                 ((style & 0x8000) ? DT_PATH_ELLIPSIS : DT_WORD_ELLIPSIS));
    // A font cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bold);
}

// The foreground blended into the composite over a child's rectangle through a frame mask.
void DrawFrame(tlxSkinWindow& r, HWND control, bool caption) {
    RECT client;
    GetClientRect(control, &client);
    const int w = client.right, h = client.bottom;
    CxImage mask;
    // An empty control or a failed mask leaves the composite as it is.
    if (w < 1 || h < 1 || !mask.Create(w, h))
        return;
    DrawFrameMask(mask, w, h, caption);
    if (caption)
        DrawGroupCaption(mask, control, w);
    // Done after the caption is drawn, so that its letters become levels too.
    mask.GrayScale();
    POINT at{0, 0};
    MapWindowPoints(control, r.window, &at, 1);
    const RECT area{at.x, at.y, at.x + w, at.y + h};
    // The origin is the main window's corner as seen from this window; subtracting the control's
    // place gives it as seen from the control. With origin (-20, -30) and a control at (10, 15)
    // the offsets are (-30, -45), so the foreground runs on evenly from one frame to the next.
    TheSkinManager().Foreground().TileInto(r.composite, area, r.origin.x - at.x, r.origin.y - at.y, &mask);
}

} // namespace

tlxSkinWindow* FindSkinWindow(HWND window) {
    return Records().Find(window);
}

void SkinSetMainWindow(HWND window) {
    g_mainWindow = window;
}

HWND SkinMainWindow(HWND window) {
    // A stored window that has since been destroyed is passed over.
    if (g_mainWindow && IsWindow(g_mainWindow))
        return g_mainWindow;
    CWnd* app = AfxGetMainWnd();
    return app && app->m_hWnd ? app->m_hWnd : GetAncestor(window, GA_ROOT);
}

POINT SkinOriginOffset(HWND window) {
    HWND main = SkinMainWindow(window);
    POINT m{0, 0}, w{0, 0};
    ClientToScreen(main, &m);
    ClientToScreen(window, &w);
    // With the main window's client area at (100, 100) on screen and this one's at (120, 130), the
    // result is (-20, -30). For the main window itself it is (0, 0).
    return POINT{m.x - w.x, m.y - w.y};
}

void tlxSkinWindow::Rebuild() {
    if (!IsHolder())
        return;
    // Stored before the size test, so the hook does not take a window without area for one that
    // keeps moving.
    origin = SkinOriginOffset(window);
    RECT client;
    GetClientRect(window, &client);
    if (client.right < 1 || client.bottom < 1)
        return;
    bool fresh = false;
    // The picture is made anew only when the size differs; otherwise its pixels and device context
    // settings stay.
    if (composite.GetWidth() != client.right || composite.GetHeight() != client.bottom) {
        if (!composite.Create(client.right, client.bottom))
            return;
        HDC dc = composite.GetDC();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, g_skinSettings.textColor);
        if (GetSkinFont())
            SelectObject(dc, GetSkinFont());
        fresh = true;
    }
    // A new composite has no old pixels to keep, so it is always tiled.
    CxImage& background = TheSkinManager().Background();
    const bool whole = (g_skinDrawBackground || fresh) && background.IsValid();
    if (whole)
        background.TileInto(composite, RECT{0, 0, client.right, client.bottom}, origin.x, origin.y);
    // Left empty when the background was not tiled: the frames are then blended over older pixels,
    // so the result cannot be told from the inputs and the next request must rebuild.
    builtFrom = whole ? DrawnFrom() : std::string();
    // The order matters: the front picture goes over the background, and the group frames are
    // blended over both.
    if (ownBackground)
        TheSkinManager().ModuleFront().MixInto(composite, 0, 0, 300, 200);
    for (int i = 0; i < groupBoxes.GetCount(); ++i)
        DrawFrame(*this, groupBoxes.GetKeyAt(i), true);
    if (!ownBackground)
        for (int i = 0; i < frames.GetCount(); ++i)
            DrawFrame(*this, frames.GetKeyAt(i), false);
}

std::string tlxSkinWindow::DrawnFrom() {
    std::string key;
    // The values go in as raw bytes, since the key is only ever compared for equality.
    auto add = [&key](long v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    RECT client;
    GetClientRect(window, &client);
    const POINT at = SkinOriginOffset(window);
    for (long v : {(long)client.right, (long)client.bottom, (long)at.x, (long)at.y, (long)ownBackground})
        add(v);
    auto place = [&](HWND control, bool caption) {
        RECT r;
        GetClientRect(control, &r);
        MapWindowPoints(control, window, reinterpret_cast<POINT*>(&r), 2);
        for (long v : {(long)r.left, (long)r.top, (long)r.right, (long)r.bottom, (long)caption})
            add(v);
        if (!caption)
            return;
        char text[256] = {};
        GetWindowText(control, text, sizeof text);
        add(GetWindowLong(control, GWL_STYLE));
        // The closing zero keeps the end of one caption apart from the values that follow it.
        key.append(text).push_back('\0');
    };
    for (int i = 0; i < groupBoxes.GetCount(); ++i)
        place(groupBoxes.GetKeyAt(i), true);
    for (int i = 0; i < frames.GetCount(); ++i)
        place(frames.GetKeyAt(i), false);
    return key;
}

bool tlxSkinWindow::RebuildAndRedraw(bool evenIfUnchanged) {
    // With the background switch on, a rebuild from unchanged inputs gives the same pixels again.
    if (evenIfUnchanged || !g_skinDrawBackground || builtFrom.empty() || builtFrom != DrawnFrom())
        Rebuild();
    RECT client;
    GetClientRect(window, &client);
    // This only invalidates; the drawing comes with the next erase and paint, even when the
    // composite was left alone.
    RedrawWindow(window, &client, nullptr, RDW_ERASE | RDW_INVALIDATE);
    return true;
}

void tlxSkinWindow::PaintBackground(HDC hdc) {
    RECT client;
    GetClientRect(window, &client);
    if (IsHolder()) {
        if (composite.IsValid())
            BitBlt(hdc, 0, 0, client.right, client.bottom, composite.GetDC(), 0, 0, SRCCOPY);
        return;
    }
    // Starts with this window's place in its parent; parents that are not holders add theirs on
    // the way up.
    POINT accumulator{0, 0};
    MapWindowPoints(window, GetParent(window), &accumulator, 1);
    auto* back = (CxImage*)SendMessage(GetParent(window), WM_SKIN_GETBACKGROUND, (WPARAM)&accumulator, 0);
    if (back)
        back->Tile(hdc, client, -accumulator.x, -accumulator.y);
}

void SkinBindWindow(HWND window, int ownBackground) {
    if (!IsWindow(window))
        return;
    bool created = false;
    tlxSkinWindow& r = Records().GetOrAddAssoc(window, &created)->value;
    r.window = window;
    r.ownBackground = ownBackground ? 1 : 0;
    r.child = (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? 1 : 0;
    SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | WS_CLIPCHILDREN);
    // Done only for a new record. On a second binding the current procedure is already
    // SkinWindowProc, and storing it as the former one would make it call itself without end.
    if (created)
        r.oldProc = (WNDPROC)SetWindowLongPtr(window, GWLP_WNDPROC, (LONG_PTR)SkinWindowProc);
    VisitChildren(r, window);
    // The frames of the children just remembered show at once, not at the next size change.
    r.RebuildAndRedraw();
}

void SkinRebuildAllWindows() {
    auto& records = Records();
    for (int i = 0; i < records.GetCount(); ++i)
        records.GetAt(i).RebuildAndRedraw();
}

LRESULT CALLBACK SkinRepaintHook(int code, WPARAM wParam, LPARAM lParam) {
    // A rebuild sends messages that pass through this hook again; the flag keeps a nested position
    // change from starting another round.
    static bool busy = false;
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && msg && msg->message == WM_WINDOWPOSCHANGED && !busy) {
        busy = true;
        auto& records = Records();
        for (int i = 0; i < records.GetCount(); ++i) {
            tlxSkinWindow& r = records.GetAt(i);
            const POINT now = SkinOriginOffset(r.window);
            // The main window's offset is (0, 0) wherever it stands, so this test never catches it
            // and the branch below handles it.
            if (now.x != r.origin.x || now.y != r.origin.y)
                r.RebuildAndRedraw();
            else if (r.window == SkinMainWindow(r.window))
                // Rebuilding from what it was drawn from would give the same pixels again: only a change
                // is worth the work (windows move often while a window is laid out).
                r.RebuildAndRedraw(false);
        }
        busy = false;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void SkinPaintParentBackground(HWND child, HDC hdc) {
    if (SendMessage(GetParent(child), WM_SKIN_PAINTBACKGROUND, (WPARAM)hdc, (LPARAM)child))
        return;
    RECT client;
    GetClientRect(child, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
}

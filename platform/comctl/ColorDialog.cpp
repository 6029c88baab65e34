// The colour dialog: 48 basic and 16 custom colours to click, and, opened fully, a hue and saturation
// plane, a luminance bar and the six values to type, with the chosen colour shown solid.
#include "platform/comctl/CommDlg.h"
#include "platform/comctl/DialogFrame.h"

#include <cmath>
#include <mutex>

namespace tlx::comctl::dialogs {

namespace {

enum : int {
    kBasic = 0x2D0,
    kCustom = 0x2D1,
    kDefine = 0x2CF,
    kPlane = 0x2C6,
    kLum = 0x2BE,
    kSample = 0x2C5,
    kHue = 0x2BF,
    kSat = 0x2C0,
    kLumEdit = 0x2C1,
    kRed = 0x2C2,
    kGreen = 0x2C3,
    kBlue = 0x2C4,
    kAdd = 0x2C8,
};

// Hue is a circle on which 240 would be 0 again, so hues are kept within 0 to 239, while the other
// two reach 240.
constexpr int kScale = 240; // hue, saturation and luminance run from 0 to 240 as on the platform

// A cell's index in the grid is its index here. RGB(64, 0, 64) stands at both 38 and 46; Init
// marks the first match.
const COLORREF kBasicColours[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// The order h, l, s matters to the brace initializers; the dialog shows saturation before
// luminance.
struct Hls {
    int h = 0, l = 0, s = 0;
};

// Luminance is the middle between the largest and the smallest channel, saturation their distance
// relative to the largest possible at that luminance. Hue starts from the sector of the largest
// channel and is shifted by the difference of the other two. RGB(255, 128, 0) has l 0.5, s 1 and h
// about 0.084, which gives h 20, l 120, s 240.
Hls ToHls(COLORREF c) {
    double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // Equal channels make a grey: d would be 0 in the divisions below, so h and s stay 0.
    if (mx != mn) {
        double d = mx - mn;
        s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
        h /= 6;
        if (h < 0)
            h += 1;
    }
    // The remainder catches hues that round up to the full circle: RGB(255, 0, 1) gives 239.84,
    // rounded to 240 and stored as 0.
    return Hls{static_cast<int>(std::lround(h * kScale)) % kScale, static_cast<int>(std::lround(l * kScale)),
               static_cast<int>(std::lround(s * kScale))};
}

// The inverse of ToHls, up to rounding. p and q are the lowest and highest channel values for this
// luminance and saturation, and the three channels read the same curve a third of the circle
// apart. h 30, l 120, s 240 gives p 0 and q 1, so red is 1, green 0.75 and blue 0: RGB(255, 191,
// 0).
COLORREF FromHls(Hls v) {
    double h = v.h / static_cast<double>(kScale), l = v.l / static_cast<double>(kScale),
           s = v.s / static_cast<double>(kScale);
    // Over the circle the curve rises for a sixth, stays at q up to one half, falls until two
    // thirds and is p for the rest. The first two tests bring h + 1/3 and h - 1/3 back into 0 to
    // 1.
    auto channel = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double r = l, g = l, b = l;
    if (s > 0) {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = channel(p, q, h + 1.0 / 3);
        g = channel(p, q, h);
        b = channel(p, q, h - 1.0 / 3);
    }
    auto byte = [](double x) { return static_cast<BYTE>(std::clamp(std::lround(x * 255), 0L, 255L)); };
    return RGB(byte(r), byte(g), byte(b));
}

// A grid of colour cells (basic and custom colours): a click selects a cell and tells the dialog.
struct Cells {
    // Points into the owner's array; the grid keeps no copy. The array must therefore outlive the
    // window, and a changed colour shows at the next repaint.
    const COLORREF* colours = nullptr;
    int count = 0;
    int columns = 8;
    int selected = -1;
    bool focus = false;
};
constexpr UINT kSetCells = WM_USER + 1;   // wParam count, lParam colours
constexpr UINT kSelectCell = WM_USER + 2; // wParam index, or kAskCell; answers the index
// Has to stay above the largest cell count, or asking would select a cell.
constexpr WPARAM kAskCell = 0xFFFF;

// Splits the client area into equal cells and leaves 2 pixels free on each side for the selection
// frame. A client of 160 by 120 with 48 cells has 6 rows of 20 by 20 pixels, and cell 9 gets the
// rectangle 22, 22, 38, 38.
RECT CellRect(HWND h, const Cells& c, int i) {
    RECT r;
    GetClientRect(h, &r);
    // Rounds up, so a partly filled last row counts; the minimum of 1 avoids a division by 0 while
    // the grid has no cells.
    int rows = std::max(1, (c.count + c.columns - 1) / c.columns);
    int w = r.right / c.columns, ht = r.bottom / rows;
    int x = (i % c.columns) * w, y = (i / c.columns) * ht;
    return RECT{x + 2, y + 2, x + w - 2, y + ht - 2};
}

// Clicks and arrow keys change the selection and send STN_CLICKED to the parent, which then asks
// for the cell with kSelectCell. A selection made by kSelectCell sends nothing, so the dialog can
// set one without triggering its own handler.
LRESULT CALLBACK CellsProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<Cells> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    Cells& c = *ref;
    switch (msg) {
    case kSetCells:
        c.count = static_cast<int>(wParam);
        c.colours = reinterpret_cast<const COLORREF*>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case kSelectCell:
        if (wParam < static_cast<WPARAM>(c.count)) // anything larger only asks
            c.selected = static_cast<int>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return c.selected;
    case WM_GETDLGCODE:
        // Without this the dialog manager would use the arrow keys to move the focus between
        // controls.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        c.focus = msg == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (int i = 0; i < c.count; ++i) {
            RECT r = CellRect(h, c, i);
            // Takes in the free border, so that neighbouring cells meet and a click between two
            // colours still counts.
            InflateRect(&r, 2, 2);
            if (PtInRect(&r, p)) {
                c.selected = i;
                InvalidateRect(h, nullptr, TRUE);
                tlx::user::NotifyParent(h, STN_CLICKED);
                break;
            }
        }
        return 0;
    }
    case WM_KEYDOWN: {
        int step = wParam == VK_LEFT    ? -1
                   : wParam == VK_RIGHT ? 1
                   : wParam == VK_UP    ? -c.columns
                   : wParam == VK_DOWN  ? c.columns
                                        : 0;
        int next = c.selected + step;
        // A step outside the grid is ignored: from cell 5, up would be -3 and the selection stays.
        // Left and right run on across rows, from 7 to 8.
        if (step && next >= 0 && next < c.count) {
            c.selected = next;
            InvalidateRect(h, nullptr, TRUE);
            tlx::user::NotifyParent(h, STN_CLICKED);
        }
        return 0;
    }
    }
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) {
        tlx::user::PaintScope p(h, nullptr, dc);
        RECT client = p.client();
        FillRect(p.dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
        for (int i = 0; i < c.count; ++i) {
            RECT r = CellRect(h, c, i);
            if (i == c.selected) {
                // The frame lies in the border CellRect left free, so it does not cover the
                // colour.
                RECT f = r;
                InflateRect(&f, 2, 2);
                FrameRect(p.dc(), &f, GetSysColorBrush(COLOR_WINDOWTEXT));
                if (c.focus)
                    DrawFocusRect(p.dc(), &f);
            }
            DrawEdge(p.dc(), &r, EDGE_SUNKEN, BF_RECT);
            RECT in = r;
            InflateRect(&in, -2, -2);
            FillSolid(p.dc(), in, c.colours[i]);
        }
    });
}

// The hue and saturation plane (style 0) or the luminance bar (style 1) of the fully open dialog.
struct Plane {
    // The whole colour, not just the part this control sets: the bar changes l but needs h and s
    // to paint its shades.
    Hls value;
};
constexpr UINT kSetHls = WM_USER + 3; // lParam Hls*
constexpr UINT kGetHls = WM_USER + 4; // lParam Hls*

// The dialog pushes a colour in with kSetHls, which sends no notification. The mouse changes it
// and sends STN_CLICKED, upon which the dialog fetches it with kGetHls.
LRESULT CALLBACK PlaneProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    StateRef<Plane> ref(h, msg);
    if (!ref)
        return DefWindowProc(h, msg, wParam, lParam);
    Plane& pl = *ref;
    bool bar = GetWindowLong(h, GWL_STYLE) & 1;
    switch (msg) {
    case kSetHls:
        pl.value = *reinterpret_cast<const Hls*>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case kGetHls:
        *reinterpret_cast<Hls*>(lParam) = pl.value;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (msg == WM_MOUSEMOVE && !(wParam & MK_LBUTTON))
            return 0;
        // Capture keeps a drag going outside the window; the coordinates that arrive then,
        // negative ones too, are clamped to the edge below.
        if (msg == WM_LBUTTONDOWN)
            SetCapture(h);
        RECT r;
        GetClientRect(h, &r);
        int x = std::clamp(GET_X_LPARAM(lParam), 0, static_cast<int>(r.right) - 1);
        int y = std::clamp(GET_Y_LPARAM(lParam), 0, static_cast<int>(r.bottom) - 1);
        if (bar) {
            // The top is the maximum: in a bar 101 pixels high, y 25 gives 240 - 60 = 180. The
            // marker turns this round when painting: (240 - 180) * 100 / 240 = 25.
            pl.value.l = kScale - y * kScale / std::max(1, static_cast<int>(r.bottom) - 1);
        } else {
            pl.value.h = x * (kScale - 1) / std::max(1, static_cast<int>(r.right) - 1);
            pl.value.s = kScale - y * kScale / std::max(1, static_cast<int>(r.bottom) - 1);
        }
        InvalidateRect(h, nullptr, FALSE);
        tlx::user::NotifyParent(h, STN_CLICKED);
        return 0;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == h)
            ReleaseCapture();
        return 0;
    }
    return tlx::user::ControlDefProc(h, msg, wParam, lParam, [&](HDC dc) {
        tlx::user::PaintScope p(h, nullptr, dc);
        RECT r = p.client();
        int w = std::max<int>(1, r.right), ht = std::max<int>(1, r.bottom);
        // Drawn in bands, enough for the eye and cheap to paint.
        for (int y = 0; y < ht; y += 2) {
            // The bar varies with y alone, so one cell of full width per band is enough.
            for (int x = 0; x < (bar ? 1 : w); x += 2) {
                Hls v = pl.value;
                if (bar) {
                    v.l = kScale - y * kScale / std::max(1, ht - 1);
                } else {
                    v.h = x * (kScale - 1) / std::max(1, w - 1);
                    v.s = kScale - y * kScale / std::max(1, ht - 1);
                    // The plane is painted at middle luminance, where the colours are purest,
                    // whatever the bar is set to.
                    v.l = kScale / 2;
                }
                RECT cell{x, y, bar ? w : x + 2, y + 2};
                FillSolid(p.dc(), cell, FromHls(v));
            }
        }
        // The marker: a cross on the plane, a line on the bar.
        if (bar) {
            int y = (kScale - pl.value.l) * (ht - 1) / kScale;
            RECT m{0, y, w, y + 1};
            // Black on the light half and white on the dark half, so that the line stands out.
            FillSolid(p.dc(), m, pl.value.l > kScale / 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        } else {
            int x = pl.value.h * (w - 1) / (kScale - 1), y = (kScale - pl.value.s) * (ht - 1) / kScale;
            RECT hz{x - 6, y, x + 7, y + 1}, vt{x, y - 6, x + 1, y + 7};
            FillSolid(p.dc(), hz, RGB(0, 0, 0));
            FillSolid(p.dc(), vt, RGB(0, 0, 0));
        }
        DrawEdge(p.dc(), &r, EDGE_SUNKEN, BF_RECT);
    });
}

void RegisterClasses() {
    // The classes belong to the process, so they are registered once, however often the dialog
    // opens.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Class {
            const char* name;
            WNDPROC proc;
        };
        for (const Class& k : {Class{"TlxColourCells", CellsProc}, Class{"TlxColourPlane", PlaneProc}}) {
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = k.proc;
            wc.cbWndExtra = sizeof(void*);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = k.name;
            tlx::user::RegisterSystemClass(wc);
        }
    });
}

// State of one open dialog, reached through DWLP_USER. `current` and `hls` hold the same colour in
// two forms; `hls` is stored as well because a grey has no hue or saturation that could be
// recovered from its RGB value.
struct ColourDialog {
    CHOOSECOLOR* cc = nullptr;
    COLORREF custom[16]{};
    COLORREF current = RGB(0, 0, 0);
    Hls hls;
    bool full = false;
    // Set while the code itself fills the fields, so that their EN_CHANGE is not taken for typing.
    bool updating = false;
    int customSlot = 0;
};

// Brings the fields, the plane, the bar and the sample in line with the state. With `fromHls` the
// stored hue and saturation are kept; otherwise they are derived from `current`. Dragging the bar
// to 0 gives black, and deriving from that would throw the hue away.
void Show(HWND dlg, ColourDialog& d, bool fromHls) {
    if (!fromHls)
        d.hls = ToHls(d.current);
    d.updating = true;
    if (d.full) {
        const std::pair<int, int> values[] = {{kHue, d.hls.h},
                                              {kSat, d.hls.s},
                                              {kLumEdit, d.hls.l},
                                              {kRed, GetRValue(d.current)},
                                              {kGreen, GetGValue(d.current)},
                                              {kBlue, GetBValue(d.current)}};
        for (auto [id, v] : values)
            SetDlgItemInt(dlg, id, static_cast<UINT>(v), FALSE);
        SendDlgItemMessage(dlg, kPlane, kSetHls, 0, reinterpret_cast<LPARAM>(&d.hls));
        SendDlgItemMessage(dlg, kLum, kSetHls, 0, reinterpret_cast<LPARAM>(&d.hls));
        InvalidateRect(GetDlgItem(dlg, kSample), nullptr, FALSE);
    }
    d.updating = false;
}

// Widens the dialog and adds the right-hand controls. A second call does nothing, and `full` is
// set early because the Show at the end skips these controls without it.
void OpenFully(HWND dlg, ColourDialog& d) {
    if (d.full)
        return;
    d.full = true;
    RECT r{0, 0, 318, 196};
    MapDialogRect(dlg, &r);
    RECT w, c;
    GetWindowRect(dlg, &w);
    GetClientRect(dlg, &c);
    // The wanted client width plus the frame, which is window minus client: 636 wanted, with a
    // window of 314 and a client of 308, gives 642. The height is kept.
    SetWindowPos(dlg, nullptr, 0, 0, r.right + (w.right - w.left - c.right), w.bottom - w.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    AddControl(dlg, "TlxColourPlane", "", kPlane, 0, 160, 7, 120, 100);
    AddControl(dlg, "TlxColourPlane", "", kLum, 1, 286, 7, 10, 100);
    AddControl(dlg, "Static", "", kSample, SS_OWNERDRAW, 160, 112, 50, 30);
    struct Field {
        int id;
        const char* en;
        const char* de;
        int x, y;
    };
    const Field fields[] = {{kHue, "Hu&e:", "&Farbt.:", 214, 112},    {kSat, "&Sat:", "&Sätt.:", 214, 126},
                            {kLumEdit, "&Lum:", "&Hell.:", 214, 140}, {kRed, "&Red:", "&Rot:", 262, 112},
                            {kGreen, "&Green:", "&Grün:", 262, 126},  {kBlue, "Bl&ue:", "Bla&u:", 262, 140}};
    // Each label is added just before its field, since the Alt mnemonic of a label moves the focus
    // to the next control that can take it.
    for (const Field& f : fields) {
        AddControl(dlg, "Static", Say(f.en, f.de), -1, SS_RIGHT, f.x, f.y + 2, 26, 9);
        AddControl(dlg, "Edit", "", f.id, WS_BORDER | ES_NUMBER | WS_TABSTOP, f.x + 28, f.y, 20, 12);
    }
    AddControl(dlg, "Button", Say("&Add to Custom Colors", "Farben &hinzufügen"), kAdd, BS_PUSHBUTTON | WS_TABSTOP, 160,
               160, 150, 14);
    EnableWindow(GetDlgItem(dlg, kDefine), FALSE);
    Show(dlg, d, false);
}

// Builds the small form, then applies the caller's flags. The grids must get their colours before
// a cell is selected, because kSelectCell checks the index against the count.
void Init(HWND dlg, ColourDialog& d) {
    SetWindowText(dlg, Say("Color", "Farbe"));
    AddControl(dlg, "Static", Say("&Basic colors:", "&Grundfarben:"), -1, 0, 7, 7, 140, 9);
    HWND basic = AddControl(dlg, "TlxColourCells", "", kBasic, WS_TABSTOP, 7, 17, 140, 84);
    SendMessage(basic, kSetCells, 48, reinterpret_cast<LPARAM>(kBasicColours));
    AddControl(dlg, "Static", Say("&Custom colors:", "Benut&zerdefinierte Farben:"), -1, 0, 7, 106, 140, 9);
    HWND custom = AddControl(dlg, "TlxColourCells", "", kCustom, WS_TABSTOP, 7, 116, 140, 28);
    SendMessage(custom, kSetCells, 16, reinterpret_cast<LPARAM>(d.custom));
    HWND define = AddControl(dlg, "Button", Say("&Define Custom Colors >>", "Farben &definieren >>"), kDefine,
                             BS_PUSHBUTTON | WS_TABSTOP, 7, 150, 140, 14);
    AddControl(dlg, "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 175, 66, 14);
    AddControl(dlg, "Button", Say("Cancel", "Abbrechen"), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 81, 175, 66, 14);
    if (d.cc->Flags & CC_PREVENTFULLOPEN)
        EnableWindow(define, FALSE);
    if (d.cc->Flags & CC_RGBINIT) {
        // Drops the top byte, which would otherwise spoil the comparison with the palette.
        d.current = d.cc->rgbResult & 0xFFFFFF;
        for (int i = 0; i < 48; ++i)
            if (kBasicColours[i] == d.current) {
                SendMessage(basic, kSelectCell, static_cast<WPARAM>(i), 0);
                break;
            }
    }
    // Marks slot 0, where customSlot starts, as the target of the first added colour.
    SendMessage(custom, kSelectCell, 0, 0);
    if ((d.cc->Flags & CC_FULLOPEN) && !(d.cc->Flags & CC_PREVENTFULLOPEN))
        OpenFully(dlg, d);
    Show(dlg, d, false);
    SetFocus(basic);
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<ColourDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before Init runs: the fields Init may fill send EN_CHANGE back to this procedure,
        // and that case reads `d`.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        Init(dlg, *reinterpret_cast<ColourDialog*>(lParam));
        // FALSE keeps the focus Init has set; TRUE would let the dialog manager choose.
        return FALSE;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis->CtlID != static_cast<UINT>(kSample))
            break;
        FillSolid(dis->hDC, dis->rcItem, d->current);
        DrawEdge(dis->hDC, &dis->rcItem, EDGE_SUNKEN, BF_RECT);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            // Only OK writes to the caller's record; Cancel leaves its colour and its custom
            // colours as they were.
            d->cc->rgbResult = d->current;
            if (d->cc->lpCustColors)
                std::copy(std::begin(d->custom), std::end(d->custom), d->cc->lpCustColors);
            SetExtendedError(0);
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            SetExtendedError(0);
            EndDialog(dlg, 0);
            return TRUE;
        case kDefine:
            OpenFully(dlg, *d);
            return TRUE;
        case kBasic:
        case kCustom: {
            int cell = static_cast<int>(SendDlgItemMessage(dlg, id, kSelectCell, kAskCell, 0));
            // A clicked custom cell becomes the target of the next kAdd.
            if (id == kCustom)
                d->customSlot = std::max(0, cell);
            if (cell >= 0) {
                d->current = id == kBasic ? kBasicColours[cell] : d->custom[cell];
                Show(dlg, *d, false);
            }
            return TRUE;
        }
        case kPlane:
        case kLum: {
            Hls v;
            SendDlgItemMessage(dlg, id, kGetHls, 0, reinterpret_cast<LPARAM>(&v));
            // Takes over just the parts this control sets. Show then passes the joined colour to
            // both, so that the bar takes on a new hue from the plane.
            if (id == kPlane) {
                d->hls.h = v.h;
                d->hls.s = v.s;
            } else {
                d->hls.l = v.l;
            }
            d->current = FromHls(d->hls);
            Show(dlg, *d, true);
            return TRUE;
        }
        case kHue:
        case kSat:
        case kLumEdit:
        case kRed:
        case kGreen:
        case kBlue: {
            if (code != EN_CHANGE || d->updating)
                return TRUE;
            auto value = [&](int which, int top) {
                // An empty field counts as 0 and too large a number as the top value: 300 in the
                // red field means 255, while the field goes on showing 300.
                return std::clamp(static_cast<int>(GetDlgItemInt(dlg, which, nullptr, FALSE)), 0, top);
            };
            if (id == kRed || id == kGreen || id == kBlue) {
                d->current = RGB(value(kRed, 255), value(kGreen, 255), value(kBlue, 255));
                d->hls = ToHls(d->current);
            } else {
                // The typed value is kept as it is and not derived back from RGB, which would lose
                // the hue of a grey.
                d->hls = Hls{value(kHue, kScale - 1), value(kLumEdit, kScale), value(kSat, kScale)};
                d->current = FromHls(d->hls);
            }
            // Show the others without touching the field being typed in.
            d->updating = true;
            // Both arrays use the same order. Rewriting the typed field would disturb the entry,
            // for example by putting 0 into a field just emptied.
            const int ids[] = {kHue, kSat, kLumEdit, kRed, kGreen, kBlue};
            const int vals[] = {
                d->hls.h, d->hls.s, d->hls.l, GetRValue(d->current), GetGValue(d->current), GetBValue(d->current)};
            for (int i = 0; i < 6; ++i)
                if (ids[i] != id)
                    SetDlgItemInt(dlg, ids[i], static_cast<UINT>(vals[i]), FALSE);
            SendDlgItemMessage(dlg, kPlane, kSetHls, 0, reinterpret_cast<LPARAM>(&d->hls));
            SendDlgItemMessage(dlg, kLum, kSetHls, 0, reinterpret_cast<LPARAM>(&d->hls));
            InvalidateRect(GetDlgItem(dlg, kSample), nullptr, FALSE);
            d->updating = false;
            return TRUE;
        }
        case kAdd:
            d->custom[d->customSlot] = d->current;
            // Additions run through the 16 slots and start over: after 15 comes 0.
            d->customSlot = (d->customSlot + 1) % 16;
            // Moves the mark to the next slot. The repaint this causes also shows the colour just
            // stored, as the grid reads d->custom directly.
            SendDlgItemMessage(dlg, kCustom, kSelectCell, static_cast<WPARAM>(d->customSlot), 0);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

} // namespace tlx::comctl::dialogs

BOOL ChooseColor(LPCHOOSECOLOR cc) {
    using namespace tlx::comctl::dialogs;
    if (!RecordFits(cc, cc ? cc->lStructSize : 0, sizeof(CHOOSECOLOR)))
        return FALSE;
    RegisterClasses();
    // Must live until RunDialog returns: the dialog holds its address, and the custom grid points
    // into its array.
    ColourDialog d;
    d.cc = cc;
    if (cc->lpCustColors)
        std::copy(cc->lpCustColors, cc->lpCustColors + 16, d.custom);
    else
        std::fill(std::begin(d.custom), std::end(d.custom), RGB(255, 255, 255));
    // Opens at the small width, which OpenFully may extend to 318. The result 1 comes from OK, so
    // Cancel gives FALSE.
    return RunDialog(cc->hwndOwner, 154, 196, Proc, reinterpret_cast<LPARAM>(&d)) == 1;
}

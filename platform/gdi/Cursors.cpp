// The standard cursors (IDC_*) and icons (IDI_*): small pictures drawn once, on first use, and shared.
#include "platform/gdi/Pictures.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace tlx::gdi {

namespace {

// Draws the predefined cursors and icons with ordinary GDI calls into a 32 by 32 bitmap and
// converts the result to pixels with alpha. StandardPicture is the way in: it checks the id, looks
// in a cache and has DrawStandard make the picture on a miss. DrawStandard prepares the DC, lets
// one of the two picture functions draw and set the hot spot, then turns the untouched key colour
// into transparency. The size constant is shared by the bitmap, the badge and the copy loop, while
// the cursor coordinates are written out for 32 pixels.
constexpr int kSize = 32;

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A round badge in the warning's colour with its sign; the hot spot is the centre.
void DrawIconPicture(HDC dc, LPCSTR id, IconObj& icon) {
    // Ids are compared as pointers, not as text. IDI_ERROR and IDI_WARNING are the same values as
    // IDI_HAND and IDI_EXCLAMATION, the spellings IsStandard lists.
    bool error = id == IDI_ERROR, warning = id == IDI_WARNING;
    HBRUSH badge = CreateSolidBrush(error ? RGB(200, 30, 30) : warning ? RGB(240, 200, 0) : RGB(30, 90, 200));
    SelectObject(dc, badge);
    Ellipse(dc, 1, 1, kSize - 1, kSize - 1);
    // The badge brush must leave the DC before it is deleted, so a stock brush takes its place.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(badge);
    const char* sign = error ? "X" : id == IDI_QUESTION ? "?" : warning ? "!" : id == IDI_INFORMATION ? "i" : "";
    // Without this the text would paint its background box over the badge.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HFONT f = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, f);
    RECT all{0, 0, kSize, kSize};
    DrawText(dc, sign, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    DeleteObject(f);
    icon.hot = {kSize / 2, kSize / 2};
}

// The cursors drawn as a few black lines, with the hot spot in the middle.
struct LineCursor {
    LPCSTR id;
    // How many entries of lines are used; the rest stay zero and must not be drawn.
    int count;
    struct {
        int x0, y0, x1, y1;
    } lines[5];
};

// Black outlines filled white; cursors without a picture of their own take the arrow.
void DrawCursorPicture(HDC dc, LPCSTR id, IconObj& icon) {
    // Outlines come from the black pen that DrawStandard has already selected. The hot spot set
    // next holds unless a branch below replaces it.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    icon.hot = {15, 15};
    static const LineCursor kLineCursors[] = {
        {IDC_IBEAM, 3, {{12, 4, 19, 4}, {15, 4, 15, 27}, {12, 27, 19, 27}}},
        {IDC_CROSS, 2, {{15, 2, 15, 30}, {1, 15, 29, 15}}},
        {IDC_SIZENS, 5, {{15, 2, 15, 29}, {11, 6, 15, 2}, {19, 6, 15, 2}, {11, 25, 15, 29}, {19, 25, 15, 29}}},
        {IDC_SIZEWE, 5, {{2, 15, 29, 15}, {6, 11, 2, 15}, {6, 19, 2, 15}, {25, 11, 29, 15}, {25, 19, 29, 15}}},
        {IDC_SIZENWSE, 5, {{4, 4, 27, 27}, {4, 4, 10, 4}, {4, 4, 4, 10}, {27, 27, 21, 27}, {27, 27, 27, 21}}},
        {IDC_SIZENESW, 5, {{27, 4, 4, 27}, {27, 4, 21, 4}, {27, 4, 27, 10}, {4, 27, 10, 27}, {4, 27, 4, 21}}},
        {IDC_SIZEALL, 2, {{15, 2, 15, 29}, {2, 15, 29, 15}}},
    };
    for (const LineCursor& c : kLineCursors)
        if (id == c.id) {
            for (int k = 0; k < c.count; ++k)
                Line(dc, c.lines[k].x0, c.lines[k].y0, c.lines[k].x1, c.lines[k].y1);
            return;
        }
    // The null brush keeps the inside of the ring in the key colour, so it ends up transparent
    // around the red bar.
    if (id == IDC_NO) {
        HPEN red = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
        SelectObject(dc, red);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 4, 4, 28, 28);
        Line(dc, 8, 8, 24, 24);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(red);
    } else if (id == IDC_HAND) { // a pointing hand, the finger tip as hot spot
        POINT hand[] = {{6, 0},   {9, 0},   {9, 9},  {12, 8}, {15, 9}, {18, 10}, {21, 12},
                        {21, 21}, {18, 27}, {8, 27}, {2, 17}, {2, 14}, {4, 13},  {6, 15}};
        Polygon(dc, hand, 14);
        icon.hot = {7, 0};
    } else if (id == IDC_WAIT) { // an hourglass
        POINT glass[] = {{6, 2}, {25, 2}, {25, 5}, {17, 15}, {25, 26}, {25, 29}, {6, 29}, {6, 26}, {14, 15}, {6, 5}};
        Polygon(dc, glass, 10);
    } else {
        // IDC_UPARROW, IDC_APPSTARTING and IDC_HELP arrive here together with IDC_ARROW; the hot
        // spot moves to the tip at the top left.
        POINT arrow[] = {{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}};
        Polygon(dc, arrow, 7);
        icon.hot = {0, 0};
    }
}

std::shared_ptr<IconObj> DrawStandard(bool isIcon, LPCSTR id) {
    BITMAPINFO bmi{};
    // The negative height asks for top-down rows, and 32 bits per pixel leave no row padding, so
    // the loop below can walk the bitmap as one array in picture order.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    const COLORREF key = RGB(255, 0, 255); // what stays this colour is transparent
    RECT all{0, 0, kSize, kSize};
    HBRUSH keyBrush = CreateSolidBrush(key);
    FillRect(dc, &all, keyBrush);
    DeleteObject(keyBrush);
    auto icon = std::make_shared<IconObj>();
    icon->isIcon = isIcon;
    icon->shared = true;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (isIcon)
        DrawIconPicture(dc, id, *icon);
    else
        DrawCursorPicture(dc, id, *icon);
    // Drawing has to be finished before the bitmap memory is read directly.
    GdiFlush();
    icon->width = icon->height = kSize;
    icon->pixels.resize(kSize * kSize);
    const DWORD* px = static_cast<const DWORD*>(bits);
    DWORD keyPixel = ColorToPixel(key);
    // Key pixels become 0, fully transparent; others get full alpha, so white 0x00FFFFFF becomes
    // 0xFFFFFFFF. The copy must come before DeleteObject, because bits belongs to the bitmap.
    for (int i = 0; i < kSize * kSize; ++i)
        icon->pixels[i] = (px[i] & 0xFFFFFF) == keyPixel ? 0 : (px[i] | 0xFF000000);
    SelectObject(dc, oldBmp);
    DeleteDC(dc);
    DeleteObject(bmp);
    return icon;
}

// Compares pointer values only, so a text name is never dereferenced and simply fails to match.
bool IsStandard(bool isIcon, LPCSTR name) {
    static const LPCSTR kIcons[] = {IDI_APPLICATION, IDI_HAND,     IDI_QUESTION,
                                    IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO};
    static const LPCSTR kCursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                                      IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                                      IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
    auto in = [name](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
    return isIcon ? in(kIcons) : in(kCursors);
}

} // namespace

HICON StandardPicture(bool isIcon, LPCSTR name) {
    if (!IsStandard(isIcon, name))
        return nullptr;
    // Held over lookup and drawing, so two threads cannot both draw the same picture. The drawing
    // calls take the lock again, which therefore has to be re-entrant.
    GDI_LOCK;
    // The kind is part of the key because icon and cursor ids overlap: IDI_APPLICATION and
    // IDC_ARROW have the same value.
    static std::map<std::pair<bool, LPCSTR>, HICON> cache;
    // A missing entry is inserted as null and filled through the reference; if it stays null, the
    // next call tries again.
    HICON& h = cache[{isIcon, name}];
    if (!h)
        h = AddIcon(DrawStandard(isIcon, name));
    return h;
}

} // namespace tlx::gdi

// The menu bar of a top-level window: a strip below the caption with the menu's items side by side; a click
// on an item opens its popup under it (or, for an item without one, sends its command); F10, and Alt with
// an item's marked letter, open one from the keyboard.
#include "platform/user/MenuBar.h"
#include "platform/user/Menus.h"

#include <cctype>
#include <string>
#include <vector>

namespace tlx::user {

namespace {

constexpr int kItemPadding = 6; // on each side of an item's text

HMENU BarMenu(const Window* w) {
    auto menu = reinterpret_cast<HMENU>(w->id);
    return !(w->style & WS_CHILD) && IsMenuHandle(menu) ? menu : nullptr;
}

std::string ItemText(HMENU menu, int i) {
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The items' rectangles in window coordinates, in menu order.
std::vector<RECT> Layout(HMENU menu, const RECT& bar) {
    std::vector<RECT> out;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int x = bar.left;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        RECT r{0, 0, 0, 0};
        std::string text = ItemText(menu, i);
        DrawText(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
        int width = (r.right - r.left) + 2 * kItemPadding;
        out.push_back(RECT{x, bar.top, x + width, bar.bottom});
        x += width;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

} // namespace

bool MenuBarRect(const Window* w, RECT* bar) {
    if (!BarMenu(w))
        return false;
    RECT in = NonClientInsets(w->style, w->exStyle, false);
    int edge = (w->exStyle & WS_EX_CLIENTEDGE) ? 2 : (w->exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    int top = in.top - edge; // the frame and the caption; the client edge lies below the bar
    *bar = RECT{in.left - edge, top, (w->rect.right - w->rect.left) - (in.right - edge),
                top + GetSystemMetrics(SM_CYMENU)};
    return true;
}

void DrawMenuBarArea(const Window* w, HDC hdc) {
    RECT bar;
    if (!MenuBarRect(w, &bar))
        return;
    HMENU menu = BarMenu(w);
    FillRect(hdc, &bar, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    std::vector<RECT> items = Layout(menu, bar);
    for (size_t i = 0; i < items.size(); ++i) {
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        SetTextColor(hdc, GetSysColor((state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        RECT r = RectIntersect(items[i], bar);
        std::string text = ItemText(menu, static_cast<int>(i));
        DrawText(hdc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(hdc, old);
}

bool InMenuBar(const Window* w, POINT window) {
    RECT bar;
    return MenuBarRect(w, &bar) && RectHas(bar, window);
}

namespace {

// The bar's items of hwnd laid out in window coordinates, with the window; none without a menu bar.
std::vector<RECT> BarItems(HWND hwnd, Window** out) {
    Window* w = Find(hwnd);
    RECT bar;
    if (!w || !MenuBarRect(w, &bar))
        return {};
    *out = w;
    return Layout(BarMenu(w), bar);
}

// Opens item i of the bar: its popup under it, or its command for an item without one.
void OpenItem(HWND hwnd, size_t i) {
    Window* w = nullptr;
    std::vector<RECT> items = BarItems(hwnd, &w);
    if (i >= items.size())
        return;
    HMENU menu = BarMenu(w);
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & (MF_GRAYED | MF_DISABLED))
        return;
    POINT origin = WindowOrigin(w);
    RECT item = RectOffset(items[i], origin.x, origin.y);
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (!IsWindow(hwnd) || !IsMenu(menu))
        return;
    if (HMENU popup = GetSubMenu(menu, static_cast<int>(i))) {
        TPMPARAMS params{sizeof(TPMPARAMS), item};
        TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_VERTICAL, item.left, item.bottom,
                         hwnd, &params);
    } else {
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, static_cast<int>(i)), 0), 0);
    }
}

// The character an item's text marks with '&' ("&&" is a plain ampersand), lower case; 0 when none.
char Mnemonic(const std::string& text) {
    for (size_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != '&')
            continue;
        if (text[k + 1] != '&')
            return static_cast<char>(tolower(static_cast<unsigned char>(text[k + 1])));
        ++k;
    }
    return 0;
}

} // namespace

void TrackMenuBar(HWND hwnd, POINT screen) {
    Window* w = nullptr;
    std::vector<RECT> items = BarItems(hwnd, &w);
    if (items.empty())
        return;
    POINT origin = WindowOrigin(w);
    POINT at{screen.x - origin.x, screen.y - origin.y};
    for (size_t i = 0; i < items.size(); ++i)
        if (RectHas(items[i], at)) {
            OpenItem(hwnd, i);
            return;
        }
}

bool MenuBarKey(HWND top, UINT key) {
    Window* w = Find(top);
    if (!w || !BarMenu(w))
        return false;
    if (key == VK_F10) {
        OpenItem(top, 0);
        return true;
    }
    HMENU menu = BarMenu(w);
    char wanted = static_cast<char>(tolower(static_cast<int>(key & 0xFF)));
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        if (Mnemonic(ItemText(menu, i)) == wanted) {
            OpenItem(top, static_cast<size_t>(i));
            return true;
        }
    return false;
}

} // namespace tlx::user

// Menus: handles and items, MENU and MENUEX templates, and popup menus tracked in a modal loop.
#include "platform/user/ControlSupport.h"
#include "platform/user/Menus.h"
#include "platform/user/TemplateReader.h"
#include "platform/win32/Resource.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace tlx::user {

namespace {

// Keeps menus in a table keyed by handle, builds them from calls or binary templates, and runs
// popup menus in their own message loop. The public functions turn a handle into a Menu with
// MenuOf or into an item with FindItem, then read or edit it in place. While a popup is open,
// g_tracking points to its stack of Levels, one window per open menu with the deepest last.
// RunTracking feeds messages to the mouse and key handlers, which highlight, open, close or choose
// until done is set; TrackPopupMenuEx then tears down and reports the choice.
struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    // Owned by this item as far as DestroyMenu, DeleteMenu and ModifyMenu go: they destroy it
    // along with the item. RemoveMenu merely detaches it.
    HMENU sub = nullptr;
    // May hold a label and an accelerator separated by a tab, with & before the mnemonic letter.
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

std::recursive_mutex g_menuLock;
// Held by pointer, so a Menu stays at the same address when the table grows.
std::unordered_map<uintptr_t, std::unique_ptr<Menu>> g_menus;
uintptr_t g_nextMenu = 0x30010;

// The lock covers just the lookup. The returned pointer is good until the menu is destroyed, so
// code that sends messages in between has to look the handle up again, as OpenLevel does.
Menu* MenuOf(HMENU h) {
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    auto it = g_menus.find(reinterpret_cast<uintptr_t>(h));
    if (it == g_menus.end()) {
        SetError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

HMENU NewMenu(bool popup) {
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    auto h = g_nextMenu;
    // Handles count up (0x30010, 0x30014 and so on) and are not taken back, so the handle of a
    // destroyed menu fails the lookup instead of naming a newer menu.
    g_nextMenu += 4;
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    g_menus[h] = std::move(m);
    return reinterpret_cast<HMENU>(h);
}

// Finds an item by position or by command (searching submenus for a command, as documented).
MenuItem* FindItem(HMENU h, UINT item, UINT flags, Menu** owner = nullptr, int* index = nullptr) {
    Menu* m = MenuOf(h);
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = static_cast<int>(item);
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Items with a submenu are passed over in this loop, so a plain command wins over a
        // submenu of this menu that carries the same id.
        if (!it.sub && it.id == item) {
            if (owner)
                *owner = m;
            if (index)
                *index = static_cast<int>(i);
            return &it;
        }
        if (it.sub)
            if (MenuItem* found = FindItem(it.sub, item, flags, owner, index))
                return found;
    }
    // The second pass lets a submenu be addressed by its own id when no command matched.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].sub && m->items[i].id == item) {
            if (owner)
                *owner = m;
            if (index)
                *index = static_cast<int>(i);
            return &m->items[i];
        }
    return nullptr;
}

// Splits the combined MF_ flags into type and state. The text argument has three meanings: a value
// for the owner with MF_OWNERDRAW, a bitmap handle with MF_BITMAP, and otherwise a string, which
// is copied.
MenuItem ItemFromFlags(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuItem it;
    it.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(idOrPopup);
        // A submenu's id is the low 32 bits of its handle, so FindItem can find it by that value
        // in its second pass.
        it.id = static_cast<UINT>(idOrPopup);
    } else {
        it.id = static_cast<UINT>(idOrPopup);
    }
    if (flags & (MF_OWNERDRAW))
        it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (flags & MF_BITMAP)
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    else if (!(flags & MF_SEPARATOR) && text)
        it.text = text;
    return it;
}

// ---- Templates ---------------------------------------------------------------------------------------------------

bool ReadItems(TemplateReader& r, HMENU menu, int depth) {
    // Bounds the recursion, whatever nesting the data claims.
    if (depth > 32)
        return false;
    for (;;) {
        WORD flags = r.Word();
        if (!r.ok())
            return false;
        // A popup entry has no id field: its text follows the flags directly, and then come the
        // items of its submenu.
        if (flags & MF_POPUP) {
            std::string text = r.String();
            HMENU sub = CreatePopupMenu();
            if (!ReadItems(r, sub, depth + 1)) {
                // The submenu is not attached to its parent yet, so destroying the parent would
                // not reach it.
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, (flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else {
            WORD id = r.Word();
            std::string text = r.String();
            // MF_END has the same bit value as MF_HILITE, so left in place it would mark the last
            // item as highlighted.
            UINT f = flags & ~MF_END;
            // A separator is written as an entry with id 0 and no text.
            if (id == 0 && text.empty())
                f |= MF_SEPARATOR;
            AppendMenu(menu, f, id, text.c_str());
        }
        if (flags & MF_END)
            return r.ok();
    }
}

// The MENUEX counterpart of ReadItems, with the same depth limit and the same cleanup. Each entry
// starts on a 4-byte boundary and has separate type, state and id fields.
bool ReadItemsEx(TemplateReader& r, HMENU menu, int depth) {
    if (depth > 32)
        return false;
    for (;;) {
        r.Align(4);
        DWORD type = r.Dword();
        DWORD state = r.Dword();
        DWORD id = r.Dword();
        WORD resInfo = r.Word();
        std::string text = r.String();
        r.Align(4);
        if (!r.ok())
            return false;
        MENUITEMINFO mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        mii.fType = type;
        mii.fState = state;
        mii.wID = id;
        // Points into the local string, which is enough because InsertMenuItem copies the text
        // before this turn of the loop ends.
        mii.dwTypeData = text.data();
        // This bit announces a submenu, whose items follow at once in the data. They have to be
        // read before the next entry, and therefore before this item is inserted.
        if (resInfo & 0x01) {
            r.Dword(); // help id
            HMENU sub = CreatePopupMenu();
            if (!ReadItemsEx(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
        }
        // The current count as position puts the item at the end.
        InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &mii);
        // This bit marks the last entry of the menu.
        if (resInfo & 0x80)
            return r.ok();
    }
}

// Version 1 selects the MENUEX layout and any other value the older one. In both, the second word
// tells how many bytes to skip before the first item.
HMENU ParseMenu(const BYTE* data, const BYTE* end) {
    TemplateReader r(data, end);
    WORD version = r.Word();
    WORD offset = r.Word();
    HMENU menu = CreateMenu();
    bool ok;
    if (version == 1) {
        r.Skip(offset);
        ok = ReadItemsEx(r, menu, 0);
    } else {
        r.Skip(offset);
        ok = ReadItems(r, menu, 0);
    }
    if (!ok) {
        // Frees the half-built menu with every submenu attached so far.
        DestroyMenu(menu);
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

// ---- Tracking ----------------------------------------------------------------------------------------------------

constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 8;
// Width kept free on both sides of the text: check marks go on the left and submenu arrows on the
// right.
constexpr int kCheckArea = 20;

// One open menu window. rects runs parallel to the menu's items as Measure found them, so an index
// into one is an index into the other; hilite is such an index, or -1 for none.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    int hilite = -1;
    std::vector<RECT> rects; // item rectangles in the window's client coordinates
};

// The state of one TrackPopupMenuEx call. levels[0] is the menu that was asked for, and each later
// level is a submenu of the one before. chosen stays 0 when the menu is cancelled.
struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    UINT chosen = 0;
    bool done = false;
};

// Points to a local variable of the running TrackPopupMenuEx call and is null while no menu is
// open. A nested call puts the outer value back when it ends.
Tracking* g_tracking = nullptr;

Level* LevelOfWindow(HWND h) {
    if (!g_tracking)
        return nullptr;
    for (Level& l : g_tracking->levels)
        if (l.wnd == h)
            return &l;
    return nullptr;
}

HFONT MenuFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Without a tab, find gives npos and substr returns the whole text.
std::string Label(const std::string& text) {
    return text.substr(0, text.find('\t'));
}
std::string Accelerator(const std::string& text) {
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Lays the items out from top to bottom and returns the window size. Heights of 19, 8 and 19 give
// tops of 2, 21 and 29 and a total height of 51. It uses the screen's device context because the
// window does not exist yet.
SIZE Measure(HWND owner, Menu* m, std::vector<RECT>* rects) {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, MenuFont());
    int width = 80, labelWidth = 0, accelWidth = 0;
    std::vector<int> heights;
    for (MenuItem& it : m->items) {
        int h = kItemHeight;
        if (it.type & MFT_SEPARATOR) {
            h = kSeparatorHeight;
        } else if (it.type & MFT_OWNERDRAW) {
            // The height is filled in beforehand, so an owner that does not answer gets a normal
            // row. The width it gives is widened by the two side areas.
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, kItemHeight, it.data};
            SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            h = static_cast<int>(mis.itemHeight);
            width = std::max(width, static_cast<int>(mis.itemWidth) + kCheckArea * 2);
        } else {
            RECT r{0, 0, 0, 0};
            std::string label = Label(it.text);
            // Measured with prefix handling, so & takes no room, as in PaintMenu. The accelerator
            // is measured and drawn with & as an ordinary character.
            DrawText(hdc, label.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
            labelWidth = std::max<int>(labelWidth, r.right);
            std::string accel = Accelerator(it.text);
            if (!accel.empty()) {
                RECT a{0, 0, 0, 0};
                DrawText(hdc, accel.c_str(), -1, &a, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
                accelWidth = std::max<int>(accelWidth, a.right);
            }
        }
        heights.push_back(h);
    }
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    // The widest label and the widest accelerator are added even when they come from different
    // items, which keeps the two columns apart. A label of 100 and an accelerator of 40 give 20 +
    // 100 + 64 + 20 = 204.
    width = std::max(width, kCheckArea + labelWidth + (accelWidth ? accelWidth + 24 : 0) + kCheckArea);
    rects->clear();
    int y = 2;
    for (int h : heights) {
        rects->push_back(RECT{2, y, width + 2, y + h});
        y += h;
    }
    return SIZE{width + 6, y + 3}; // with the raised frame
}

// Moves the highlight, repaints and tells the owner with WM_MENUSELECT. Returning early for the
// same item keeps mouse movement within one row from sending repeated messages. The index must be
// -1 or a valid item.
void Select(Level& l, int index) {
    if (l.hilite == index)
        return;
    l.hilite = index;
    InvalidateRect(l.wnd, nullptr, TRUE);
    Menu* m = MenuOf(l.menu);
    if (!m || !g_tracking || (g_tracking->flags & TPM_NONOTIFY))
        return;
    if (index < 0) {
        return;
    }
    const MenuItem& it = m->items[index];
    UINT f = (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (it.sub ? MF_POPUP : 0) | MF_HILITE |
             (it.type & (MF_SEPARATOR | MF_OWNERDRAW));
    // An item with a submenu is reported by its position, any other by its id; MF_POPUP in the
    // flags tells the owner which it got.
    SendMessage(g_tracking->owner, WM_MENUSELECT, MAKEWPARAM(it.sub ? index : static_cast<int>(it.id), f),
                reinterpret_cast<LPARAM>(l.menu));
}

// Decides what can be chosen. Step and the mouse can still highlight a disabled item, and Choose
// then refuses it.
bool Selectable(const MenuItem& it) {
    return !(it.type & MFT_SEPARATOR) && !(it.state & (MF_GRAYED | MF_DISABLED));
}

// Measures a menu, finds a place for it on the screen and pushes its window as the deepest level.
// The push can move the levels in memory, so a Level reference taken before this call must not be
// used after it.
void OpenLevel(HMENU menu, int x, int y, const RECT* exclude, UINT flags, int indexInParent) {
    Tracking& t = *g_tracking;
    Menu* m = MenuOf(menu);
    if (!m)
        return;
    if (!(t.flags & TPM_NONOTIFY)) {
        // Sent before measuring, so the owner can still add, change or disable items.
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, FALSE));
        // The handler may have destroyed the menu, so the old pointer cannot be relied on.
        if (!(m = MenuOf(menu)))
            return;
    }
    Level l;
    l.menu = menu;
    SIZE size = Measure(t.owner, m, &l.rects);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    RECT r{x, y, x + size.cx, y + size.cy};
    // Keep clear of the exclusion rectangle: below or above it (vertical), else beside it.
    if (exclude && !IsRectEmpty(exclude)) {
        RECT i;
        // Nothing moves unless the menu really overlaps the rectangle.
        if (IntersectRect(&i, &r, exclude)) {
            RECT below{r.left, exclude->bottom, r.right, exclude->bottom + size.cy};
            RECT above{r.left, exclude->top - size.cy, r.right, exclude->top};
            RECT right{exclude->right, r.top, exclude->right + size.cx, r.bottom};
            RECT left{exclude->left - size.cx, r.top, exclude->left, r.bottom};
            auto fits = [&](const RECT& c) { return c.left >= 0 && c.top >= 0 && c.right <= sw && c.bottom <= sh; };
            const RECT* order[4];
            if (flags & TPM_VERTICAL) {
                order[0] = &below, order[1] = &above, order[2] = &right, order[3] = &left;
            } else {
                order[0] = &right, order[1] = &left, order[2] = &below, order[3] = &above;
            }
            // Takes the first place that lies wholly on the screen. On a screen 440 wide, a
            // submenu 150 wide beside a parent at 200 to 410 would end at 560 on the right, so it
            // goes to 50 to 200 on the left. If none fits, the overlapping place stays.
            for (const RECT* c : order)
                if (fits(*c)) {
                    r = *c;
                    break;
                }
        }
    }
    // Pushes the menu back onto the screen. Left and top are corrected last, so a menu larger than
    // the screen still shows its upper left corner.
    if (r.right > sw)
        OffsetRect(&r, sw - r.right, 0);
    if (r.bottom > sh)
        OffsetRect(&r, 0, sh - r.bottom);
    if (r.left < 0)
        OffsetRect(&r, -r.left, 0);
    if (r.top < 0)
        OffsetRect(&r, 0, -r.top);
    t.levels.push_back(l);
    // Created without being shown. The level learns its window first, so that PaintMenu can find
    // the level once the window appears.
    HWND w = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "#32768", "", WS_POPUP, r.left, r.top,
                            size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
    t.levels.back().wnd = w;
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// keep is the number of levels that stay open, so 0 closes everything. The deepest goes first.
void CloseLevelsAbove(size_t keep) {
    Tracking& t = *g_tracking;
    while (t.levels.size() > keep) {
        // Copied and removed before the window is destroyed, so code run by the messages below no
        // longer finds this level in the stack.
        Level l = t.levels.back();
        t.levels.pop_back();
        if (IsWindow(l.wnd))
            DestroyWindow(l.wnd);
        if (!(t.flags & TPM_NONOTIFY))
            SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
    }
}

// Opens the submenu of the highlighted item after closing whatever was open deeper. It does
// nothing more when the item has no submenu or is disabled.
void OpenSubmenu(size_t levelIndex) {
    Tracking& t = *g_tracking;
    CloseLevelsAbove(levelIndex + 1);
    Level& l = t.levels[levelIndex];
    Menu* m = MenuOf(l.menu);
    if (!m || l.hilite < 0 || !m->items[l.hilite].sub || !Selectable(m->items[l.hilite]))
        return;
    RECT item = l.rects[l.hilite];
    POINT p{item.right, item.top};
    ClientToScreen(l.wnd, &p);
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    // The whole parent window is kept clear. The item's right edge lies 4 pixels inside the
    // parent's, so the two overlap at first and OpenLevel moves the submenu flush against the
    // parent's side.
    RECT exclude{wr.left, wr.top, wr.right, wr.bottom};
    // Two pixels up, because Measure puts the first item at y = 2; the submenu's first item then
    // lines up with the one it belongs to.
    OpenLevel(m->items[l.hilite].sub, p.x, p.y - 2, &exclude, TPM_HORIZONTAL, l.hilite);
}

// Acts on the highlighted item. A command ends the loop with its id, a submenu opens with its
// first selectable item highlighted, and a disabled item or separator leaves everything as it is.
void Choose(size_t levelIndex) {
    Tracking& t = *g_tracking;
    Level& l = t.levels[levelIndex];
    Menu* m = MenuOf(l.menu);
    if (!m || l.hilite < 0)
        return;
    const MenuItem& it = m->items[l.hilite];
    if (!Selectable(it))
        return;
    if (it.sub) {
        OpenSubmenu(levelIndex);
        // Fetched from the stack again, since opening the submenu may have moved the levels.
        Level& sub = t.levels.back();
        Menu* sm = MenuOf(sub.menu);
        for (size_t i = 0; sm && i < sm->items.size(); ++i)
            if (Selectable(sm->items[i])) {
                Select(sub, static_cast<int>(i));
                break;
            }
        return;
    }
    t.chosen = it.id;
    t.done = true;
}

// Moves the highlight up or down, wrapping at the ends and passing over separators. It makes at
// most n tries, so a menu of nothing but separators ends the loop with no change.
void Step(Level& l, int dir) {
    Menu* m = MenuOf(l.menu);
    int n = m ? static_cast<int>(m->items.size()) : 0;
    if (!n)
        return;
    int i = l.hilite;
    for (int k = 0; k < n; ++k) {
        // With no highlight, going down starts at 0 and going up at n - 1: for n = 5, (-1 + 1 + 5)
        // % 5 is 0 and (0 - 1 + 5) % 5 is 4.
        i = ((i < 0 ? (dir > 0 ? -1 : 0) : i) + dir + n) % n;
        if (!(m->items[i].type & MFT_SEPARATOR)) {
            Select(l, i);
            return;
        }
    }
}

// Finds the level and item under the mouse and moves the highlight there, opening a submenu at
// once. Releasing a button over an item chooses it, so both click-and-click and press, drag and
// release work.
bool HandleMouse(const MSG& msg) {
    Tracking& t = *g_tracking;
    POINT screen;
    // Client-area messages carry coordinates relative to their window, the non-client ones carry
    // screen coordinates; both become screen coordinates here.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        screen = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(msg.hwnd, &screen);
    } else {
        screen = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    }
    int levelIndex = -1, item = -1;
    // Searched from the deepest level, because a submenu may cover part of its parent.
    for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0 && levelIndex < 0; --i) {
        RECT wr;
        GetWindowRect(t.levels[i].wnd, &wr);
        if (!PtInRect(&wr, screen))
            continue;
        levelIndex = i;
        POINT c = screen;
        ScreenToClient(t.levels[i].wnd, &c);
        for (size_t k = 0; k < t.levels[i].rects.size(); ++k)
            if (PtInRect(&t.levels[i].rects[k], c))
                item = static_cast<int>(k);
    }
    UINT m = msg.message;
    bool down = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN;
    bool up = m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP;
    if (levelIndex < 0) {
        if (down)
            t.done = true; // a click elsewhere cancels
        return true;
    }
    Level& l = t.levels[levelIndex];
    // Coming back to the item whose submenu is open changes nothing, so that submenu stays. A
    // frame edge, where item is -1, keeps the highlight too.
    if (item != l.hilite && item >= 0) {
        Select(l, item);
        CloseLevelsAbove(static_cast<size_t>(levelIndex) + 1);
        Menu* menu = MenuOf(l.menu);
        if (menu && menu->items[item].sub)
            OpenSubmenu(static_cast<size_t>(levelIndex));
    }
    if (up && item >= 0)
        Choose(static_cast<size_t>(levelIndex));
    return true;
}

// Keys act on the deepest open level.
void HandleKey(const MSG& msg) {
    Tracking& t = *g_tracking;
    Level& l = t.levels.back();
    size_t depth = t.levels.size() - 1;
    // Handled apart from the key codes, since wParam is a character here and the numbers overlap:
    // '&' is 0x26, the same as VK_UP.
    if (msg.message == WM_CHAR) {
        Menu* m = MenuOf(l.menu);
        for (size_t i = 0; m && i < m->items.size(); ++i) {
            const std::string& text = m->items[i].text;
            size_t amp = text.find('&');
            // Compares the letter after the first & without regard to case. The first match ends
            // the search, even if that item is disabled and Choose refuses it.
            if (amp != std::string::npos && amp + 1 < text.size() &&
                tolower(static_cast<unsigned char>(text[amp + 1])) == tolower(static_cast<int>(msg.wParam))) {
                Select(l, static_cast<int>(i));
                Choose(depth);
                return;
            }
        }
        return;
    }
    switch (msg.wParam) {
    case VK_UP:
        Step(l, -1);
        break;
    case VK_DOWN:
        Step(l, 1);
        break;
    case VK_RIGHT: {
        Menu* m = MenuOf(l.menu);
        if (m && l.hilite >= 0 && m->items[l.hilite].sub)
            Choose(depth);
        break;
    }
    case VK_LEFT:
    case VK_ESCAPE:
        // depth is also the number of levels above the deepest, so this closes just the last one.
        // On the first level the whole menu is cancelled.
        if (depth > 0)
            CloseLevelsAbove(depth);
        else
            t.done = true;
        break;
    case VK_RETURN:
        Choose(depth);
        break;
    case VK_MENU:
        t.done = true;
        break;
    }
}

// One message taken from the queue while a menu is open: the mouse and keys drive the menu, key releases
// are dropped, and everything else goes on to its window.
void RouteTrackingMessage(MSG& msg) {
    UINT m = msg.message;
    // The wheel is left out here and goes on to its window with the other messages.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL) ||
        (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK)) {
        HandleMouse(msg);
    } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_CHAR) {
        // A letter becomes a character for the items' mnemonics; keys the menu acts on leave none behind.
        bool navigation = msg.wParam == VK_UP || msg.wParam == VK_DOWN || msg.wParam == VK_LEFT ||
                          msg.wParam == VK_RIGHT || msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN ||
                          msg.wParam == VK_MENU;
        if (m != WM_CHAR && !navigation)
            TranslateMessage(&msg);
        HandleKey(msg);
    } else if (m == WM_SYSCHAR) { // Alt held with the letter
        // Rewritten so that HandleKey treats Alt with a letter like the letter alone.
        msg.message = WM_CHAR;
        HandleKey(msg);
    } else if (m != WM_KEYUP && m != WM_SYSKEYUP) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Runs the menu's loop until an item is chosen, the menu is cancelled, or the menu window loses the
// capture. False when the loop met WM_QUIT, which `msg` then holds.
bool RunTracking(const Tracking& t, HWND captureWnd, HWND owner, MSG& msg) {
    while (!t.done) {
        // Checked before waiting for each message, so losing the capture or the owner's window
        // ends the loop without a choice.
        if (GetCapture() != captureWnd || !IsWindow(owner))
            break;
        if (!GetMessage(&msg, nullptr, 0, 0))
            return false;
        RouteTrackingMessage(msg);
    }
    return true;
}

// BeginPaint and EndPaint run even when the window belongs to no open level; then just the
// background and frame are drawn.
void PaintMenu(HWND h) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    Level* l = LevelOfWindow(h);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_MENU));
    RECT frame = rc;
    DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    Menu* m = l ? MenuOf(l->menu) : nullptr;
    if (m) {
        HGDIOBJ old = SelectObject(hdc, MenuFont());
        SetBkMode(hdc, TRANSPARENT);
        for (size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& it = m->items[i];
            RECT r = l->rects[i];
            // Stretched from the measured width to the inside of the frame, so the highlight fills
            // the row.
            r.right = rc.right - 3;
            bool hot = static_cast<int>(i) == l->hilite;
            bool grayed = it.state & (MF_GRAYED | MF_DISABLED);
            if (it.type & MFT_SEPARATOR) {
                RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
                DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            if (it.type & MFT_OWNERDRAW) {
                // For menus the window field of this structure carries the menu handle.
                DRAWITEMSTRUCT dis{ODT_MENU, 0, it.id,  ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(l->menu),
                                   hdc,      r, it.data};
                if (hot)
                    dis.itemState |= ODS_SELECTED;
                if (grayed)
                    dis.itemState |= ODS_GRAYED | ODS_DISABLED;
                if (it.state & MF_CHECKED)
                    dis.itemState |= ODS_CHECKED;
                SendMessage(g_tracking->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
                continue;
            }
            if (hot)
                FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            if (it.state & MF_CHECKED) {
                // A 13-pixel square centred in the row: a row from 21 to 40 puts it at 24 to 37.
                RECT c{r.left + 3, (r.top + r.bottom - 13) / 2, r.left + 16, (r.top + r.bottom - 13) / 2 + 13};
                DrawFrameControl(hdc, &c, DFC_MENU, (it.type & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
            }
            RECT t{r.left + kCheckArea, r.top, r.right - kCheckArea, r.bottom};
            std::string label = Label(it.text);
            DrawText(hdc, label.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            std::string accel = Accelerator(it.text);
            if (!accel.empty())
                DrawText(hdc, accel.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
            if (it.sub) {
                RECT a{r.right - 16, (r.top + r.bottom - 13) / 2, r.right - 3, (r.top + r.bottom - 13) / 2 + 13};
                DrawFrameControl(hdc, &a, DFC_MENU, DFCS_MENUARROW);
            }
        }
        SelectObject(hdc, old);
    }
    EndPaint(h, &ps);
}

} // namespace

LRESULT CALLBACK MenuWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Reports the background as done, because PaintMenu fills it.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintMenu(h);
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

// Like MenuOf, but a missing handle sets no error.
bool IsMenuHandle(HMENU h) {
    std::lock_guard<std::recursive_mutex> g(g_menuLock);
    return h && g_menus.count(reinterpret_cast<uintptr_t>(h));
}

} // namespace tlx::user

using namespace tlx::user;

HMENU CreateMenu() {
    return NewMenu(false);
}
HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL IsMenu(HMENU menu) {
    return IsMenuHandle(menu) ? TRUE : FALSE;
}

// Destroys the menu and, one after another, its submenus. Each entry leaves the table before its
// submenus are visited, so a menu that contains itself ends in a failed lookup instead of endless
// recursion.
BOOL DestroyMenu(HMENU menu) {
    std::unique_ptr<Menu> m;
    {
        std::lock_guard<std::recursive_mutex> g(g_menuLock);
        auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
        if (it == g_menus.end()) {
            SetError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        m = std::move(it->second);
        g_menus.erase(it);
    }
    for (MenuItem& it : m->items)
        if (it.sub)
            DestroyMenu(it.sub);
    return TRUE;
}

// Inserts before the item named by position. By command that item may be in a submenu, and the new
// one then goes there as well. A position of -1, one past the end, or an id not found appends to
// the given menu.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR item) {
    Menu* m = MenuOf(menu);
    if (!m)
        return FALSE;
    if ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(idOrPopup))) {
        SetError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem it = ItemFromFlags(flags, idOrPopup, item);
    Menu* owner = m;
    int index = static_cast<int>(m->items.size());
    if (position != static_cast<UINT>(-1)) {
        if (flags & MF_BYPOSITION)
            index = std::min<int>(static_cast<int>(position), index);
        else if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &index))
            index = static_cast<int>(m->items.size()), owner = m;
    }
    owner->items.insert(owner->items.begin() + index, std::move(it));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR item) {
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrPopup, item);
}

// Replaces the item completely: state, data and bitmap come from the new arguments, not from the
// old item.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR item) {
    MenuItem* it = FindItem(menu, position, flags);
    if (!it)
        return FALSE;
    HMENU oldSub = it->sub;
    *it = ItemFromFlags(flags, idOrPopup, item);
    // The old submenu goes with the old item, unless the caller passed the same handle again.
    if (oldSub && oldSub != it->sub)
        DestroyMenu(oldSub);
    return TRUE;
}

// Takes the item out but leaves its submenu alive for the caller, in contrast to DeleteMenu.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    int index = -1;
    if (!FindItem(menu, position, flags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + index);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    int index = -1;
    MenuItem* it = FindItem(menu, position, flags, &owner, &index);
    if (!it)
        return FALSE;
    // Read before the erase, after which the item pointer is no longer valid.
    HMENU sub = it->sub;
    owner->items.erase(owner->items.begin() + index);
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

// One argument carries both the way to look the item up and the new check state. Returns the old
// state, or -1 if there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* it = FindItem(menu, item, check);
    if (!it)
        return static_cast<DWORD>(-1);
    DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* it = FindItem(menu, item, enable);
    if (!it)
        return -1;
    BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither enables the item.
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Checks one item of the range and unchecks the others, skipping ids that do not exist. With first
// 10, last 12 and check 11, items 10 and 12 lose their marks and 11 gets the bullet.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    bool found = false;
    for (UINT i = first; i <= last; ++i)
        if (MenuItem* it = FindItem(menu, i, flags)) {
            found = true;
            if (i == check) {
                it->state |= MF_CHECKED;
                it->type |= MFT_RADIOCHECK;
            } else {
                it->state &= ~MF_CHECKED;
            }
        }
    return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Menu* m = MenuOf(menu);
    if (!m)
        return FALSE;
    // The old default is cleared first, so -1 or an item that is not found leaves this menu's own
    // items without one.
    for (MenuItem& it : m->items)
        it.state &= ~MF_DEFAULT;
    if (item == static_cast<UINT>(-1))
        return TRUE;
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it)
        return FALSE;
    it->state |= MF_DEFAULT;
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = MenuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[position];
    // A submenu has no command id to give, so it answers -1, just as a bad position does.
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = MenuOf(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return nullptr;
    return m->items[position].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT state = it->state | it->type;
    // For a submenu the item count goes above the low byte: 3 items in a grayed submenu give 0x300
    // | 0x01 | 0x10 = 0x311.
    if (it->sub)
        state = (static_cast<UINT>(GetMenuItemCount(it->sub)) << 8) | (state & 0xFF) | MF_POPUP;
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it)
        return 0;
    // Without a usable buffer the call reports the text's length.
    if (!buffer || size <= 0)
        return static_cast<int>(it->text.size());
    return static_cast<int>(CopyToBuffer(it->text, buffer, static_cast<size_t>(size)));
}

// Fills in just the fields named in fMask. MIIM_TYPE is the older form that asks for type and text
// together.
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info) {
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it || !info)
        return FALSE;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = it->type;
    if (info->fMask & MIIM_STATE)
        info->fState = it->state;
    if (info->fMask & MIIM_ID)
        info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it->sub;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = it->data;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = it->bitmap;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        CopyToBuffer(it->text, info->dwTypeData, info->cch);
        // On entry cch is the size of the buffer, so it may be overwritten only after the copy. It
        // returns the full length, which shows the caller whether the text was cut.
        info->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

namespace {
// Copies the fields named in fMask and leaves the rest, so SetMenuItemInfo makes partial changes
// and InsertMenuItem starts from a default item.
void ApplyInfo(MenuItem* it, LPCMENUITEMINFO info) {
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        it->type = info->fType;
    if (info->fMask & MIIM_STATE)
        it->state = info->fState;
    if (info->fMask & MIIM_ID)
        it->id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        it->sub = info->hSubMenu;
    if (info->fMask & MIIM_DATA)
        it->data = info->dwItemData;
    if (info->fMask & MIIM_BITMAP)
        it->bitmap = info->hbmpItem;
    // With MIIM_TYPE, dwTypeData is a string only for text items; for separators, bitmaps and
    // owner-drawn items it must not be read as one.
    if ((info->fMask & MIIM_STRING) ||
        ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))))
        it->text = info->dwTypeData ? info->dwTypeData : "";
}
} // namespace

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it || !info)
        return FALSE;
    ApplyInfo(it, info);
    return TRUE;
}

// Follows InsertMenu: the new item goes before the one named, perhaps in a submenu, and an unknown
// id appends to the given menu.
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
    Menu* m = MenuOf(menu);
    if (!m || !info)
        return FALSE;
    MenuItem it;
    ApplyInfo(&it, info);
    Menu* owner = m;
    int index = static_cast<int>(m->items.size());
    if (byPosition)
        index = std::min<int>(static_cast<int>(item), index);
    else if (!FindItem(menu, item, MF_BYCOMMAND, &owner, &index))
        owner = m, index = static_cast<int>(m->items.size());
    owner->items.insert(owner->items.begin() + index, std::move(it));
    return TRUE;
}

// The menu of a top-level window is kept in its id field. A child window keeps its control id
// there, so children answer null before the value can be mistaken for a handle.
HMENU GetMenu(HWND hwnd) {
    LONG_PTR id = GetWindowLongPtr(hwnd, GWLP_ID);
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
        return nullptr;
    auto m = reinterpret_cast<HMENU>(id);
    // A menu destroyed in the meantime, or a plain number in that field, gives null.
    return IsMenu(m) ? m : nullptr;
}

// A null menu takes the current one away. The old menu is not destroyed, so it stays with the
// caller.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) || (menu && !IsMenu(menu)))
        return FALSE;
    SetWindowLongPtr(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
    // Nothing moves or changes size; SWP_FRAMECHANGED has the window work out its frame again now
    // that the menu differs.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

HMENU GetSystemMenu(HWND, BOOL) {
    return nullptr;
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
    if (!menuTemplate)
        return nullptr;
    // A bare pointer comes with no size, so no end is passed. LoadMenu knows the resource's size
    // and passes one.
    return ParseMenu(static_cast<const BYTE*>(menuTemplate), nullptr);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    auto module = reinterpret_cast<HMODULE>(instance);
    HRSRC res = FindResource(module, name, RT_MENU);
    if (!res)
        return nullptr;
    auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    if (!p)
        return nullptr;
    return ParseMenu(p, p + SizeofResource(module, res));
}

// Shows the menu and returns only when it is closed. The result is the chosen id with
// TPM_RETURNCMD (0 if cancelled); otherwise it is TRUE and the choice goes to the owner as
// WM_COMMAND.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    if (!IsMenu(menu) || !IsWindow(owner)) {
        SetError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // A second menu while one is open needs TPM_RECURSE.
    if (g_tracking && !(flags & TPM_RECURSE)) {
        SetError(1401);
        return FALSE;
    }
    Tracking t;
    t.owner = owner;
    t.flags = flags;
    Tracking* outer = g_tracking;
    // Set before the first message and before OpenLevel, which both work on the current tracking
    // state.
    g_tracking = &t;
    if (!(flags & TPM_NONOTIFY))
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    OpenLevel(menu, x, y, params ? &params->rcExclude : nullptr, flags, 0);
    if (t.levels.empty() || !IsWindow(t.levels[0].wnd)) {
        g_tracking = outer;
        return FALSE;
    }
    // Kept in a local variable because the levels come and go. This first window holds the capture
    // throughout, so mouse messages arrive wherever the pointer is.
    HWND captureWnd = t.levels[0].wnd;
    SetCapture(captureWnd);
    MSG msg;
    bool quit = !RunTracking(t, captureWnd, owner, msg);
    // Read before the levels close, since the messages sent then could reach EndMenu, which sets
    // chosen to 0.
    UINT chosen = t.done ? t.chosen : 0;
    CloseLevelsAbove(0);
    // Released only if still held; another window may have taken the capture, which is one way the
    // loop ends.
    if (GetCapture() == captureWnd)
        ReleaseCapture();
    // Restored after CloseLevelsAbove, which still needs this call's state.
    g_tracking = outer;
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner)) {
        // Flags of 0xFFFF with no menu tell the owner that the menu has closed.
        SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // The loop took WM_QUIT out of the queue, so it is posted again with its exit code for the
    // outer message loop.
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the command runs after this call has returned. With TPM_NONOTIFY
    // the choice is not reported this way.
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Cancels the innermost open menu. The loop notices when it next checks done; with no menu open
// nothing happens.
BOOL EndMenu() {
    if (g_tracking)
        g_tracking->done = true, g_tracking->chosen = 0;
    return TRUE;
}

// Answers only for menus open at the moment, because item places exist just in their levels.
BOOL GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect) {
    if (!g_tracking || !rect)
        return FALSE;
    for (Level& l : g_tracking->levels)
        if (l.menu == menu && item < l.rects.size()) {
            *rect = l.rects[item];
            // Treats the rectangle as two points and turns them into screen coordinates.
            MapWindowPoints(l.wnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
            return TRUE;
        }
    return FALSE;
}

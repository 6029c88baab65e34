// Zone windows: binding, items, state requests and drawing into the back buffer.
#include "skin/tlxZoneWnd.h"

#include "platform/win32/Resource.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinWindow.h"

#include <algorithm>

namespace {

// Turns a control into a panel of zones, each an item with a command, a state, a text and perhaps
// a position, all drawn into one back buffer. SetElement sizes the window to the element's picture
// and links commands to items; UpdateItems then asks the command handlers for each item's state
// and redraws when something changed. Erase and paint copy from the buffer, and CatchUp first
// makes it if that was put off while the window was hidden. Records are kept per window handle,
// and an entry without a window counts as unbound.
xMap<HWND, HWND, tlxZoneWnd, const tlxZoneWnd&>& ZoneWindows() {
    static xMap<HWND, HWND, tlxZoneWnd, const tlxZoneWnd&> windows;
    return windows;
}

// Records what a state handler answers for one zone item.
class ZoneCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check != 0; }
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR text) override {
        // Tells a handler that set an empty text from one that set none; UpdateItems keeps the
        // item's text in the second case.
        textSet = true;
        this->text = text ? text : "";
    }
    // An item whose handler says nothing counts as enabled and unchecked.
    bool enabled = true, checked = false, textSet = false;
    CString text;
};

int ClampPosition(long long value) {
    // Positions are percentages: -5 becomes 0 and 250 becomes 100.
    return (int)std::clamp<long long>(value, 0, 100);
}

} // namespace

tlxZoneWnd& ZoneWndFor(HWND control) {
    bool created = false;
    tlxZoneWnd& zone = ZoneWindows().GetOrAddAssoc(control, &created)->value;
    // Covers a new entry as well as one whose earlier binding was refused.
    if (!zone.m_hWnd)
        zone.Bind(control);
    return zone;
}

tlxZoneWnd* FindZoneWnd(HWND control) {
    tlxZoneWnd* zone = ZoneWindows().Find(control);
    return zone && zone->m_hWnd ? zone : nullptr;
}

void RefreshZoneWindows() {
    auto& windows = ZoneWindows();
    for (int i = 0; i < windows.GetCount(); ++i) {
        tlxZoneWnd& zone = windows.GetAt(i);
        // Setting the same element again takes over its present size, zones and pictures, then
        // redraws.
        if (zone.m_hWnd && zone.GetElement())
            zone.SetElement(zone.GetElement());
    }
}

tlxZoneWnd::tlxZoneWnd() {
    // These are shared system cursors, so the destructor has nothing to free for them.
    m_hand = LoadCursor(nullptr, IDC_HAND);
    m_arrow = LoadCursor(nullptr, IDC_ARROW);
    m_cursor = m_arrow;
}

tlxZoneWnd::~tlxZoneWnd() {
    if (m_font)
        DeleteObject(m_font);
}

bool tlxZoneWnd::Bind(HWND control) {
    if (!IsWindow(control))
        return false;
    SkinReleaseControl(control);
    if (!SubclassWindow(control))
        return false;
    ::SetWindowLong(control, GWL_STYLE, (::GetWindowLong(control, GWL_STYLE) & ~0xF) | 0x0B);
    m_tooltip.Create(control, 5);
    return true;
}

void tlxZoneWnd::SetElement(tlxSkinElement* element) {
    m_element = element;
    // Only items whose zone occurs in the element's map are entered again, so position messages
    // cannot reach the others. The map points into m_items and owns nothing.
    m_byCommand.RemoveAll();
    if (element) {
        xArray<int, int> zones;
        element->GetZoneValues(zones);
        for (int i = 0; i < zones.GetSize(); ++i)
            if (tlxZoneEntry* item = m_items.Find(zones[i]))
                m_byCommand[item->command] = item;
    }
    // Without a window the element and the command links are still stored.
    if (!m_hWnd)
        return;
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    // SetWindowPos takes a child's place in its parent's client coordinates, not in screen ones.
    POINT at{r.left, r.top};
    ::ScreenToClient(::GetParent(m_hWnd), &at);
    const SIZE size = element ? element->GetSize(tlxSkinElement::NORMAL) : SIZE{r.right - r.left, r.bottom - r.top};
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // A new element is drawn at once, whether or not the size changed.
    RebuildBackBuffer();
    DrawAllItems();
    SyncTabStop();
}

tlxZoneEntry& tlxZoneWnd::ItemFor(int zone, int command, int kind, int repeat) {
    // A zone that already has an item is reused: its command, kind and tooltip are replaced, while
    // its position and state stay.
    tlxZoneEntry& item = m_items[zone];
    item.zone = zone;
    item.command = command;
    item.kind = kind;
    item.repeat = repeat;
    char text[512] = {};
    // The tooltip is the string resource with the command's number; without one it stays empty.
    LoadString(nullptr, (UINT)command, text, sizeof text);
    item.tooltip = text;
    // With the element already set, the command link is made here; otherwise SetElement makes it
    // later, so items and element may come in either order.
    if (m_element) {
        xArray<int, int> zones;
        m_element->GetZoneValues(zones);
        for (int i = 0; i < zones.GetSize(); ++i)
            if (zones[i] == zone)
                m_byCommand[command] = &item;
    }
    return item;
}

void tlxZoneWnd::AddItem(int zone, int command, int kind, int, int repeat) {
    ItemFor(zone, command, kind, repeat);
    SyncTabStop();
}

void tlxZoneWnd::AddItemEx(const tlxZoneItem* record) {
    if (!record)
        return;
    tlxZoneEntry& item = ItemFor(record->zone, record->command, record->kind, record->repeat);
    item.text = record->text;
    item.textColor = record->textColor;
    item.disabledTextColor = record->disabledTextColor;
    item.textFormat = record->textFormat;
    SyncTabStop();
}

void tlxZoneWnd::SetFont(const LOGFONT* font, COLORREF, COLORREF) {
    if (!font)
        return;
    // The stock font takes the old font's place in the buffer's device context first, because a
    // selected font cannot be deleted. Text already drawn keeps its old look until the items are
    // drawn again.
    if (m_back.IsValid())
        SelectObject(m_back.GetDC(), GetStockObject(DEFAULT_GUI_FONT));
    if (m_font)
        DeleteObject(m_font);
    m_font = CreateFontIndirect(font);
    if (m_back.IsValid())
        SelectObject(m_back.GetDC(), m_font);
}

void tlxZoneWnd::RebuildBackBuffer() {
    if (!m_element || !m_hWnd)
        return;
    // A window inside a hidden child window (a page not shown) makes its picture when it is painted:
    // the pages the user has not opened cost nothing at the start. The windows of a top-level window
    // not shown yet are drawn at once, so that its first picture on the screen is whole.
    if (InsideHiddenChild(m_hWnd)) {
        // While this is set the drawing methods do nothing; CatchUp later draws everything from
        // the stored items.
        m_backStale = true;
        return;
    }
    MakeBackBuffer();
}

bool tlxZoneWnd::InsideHiddenChild(HWND hwnd) {
    // The walk tests each child window's own visible bit and ends at the first window that is not
    // a child, so a hidden top-level window does not count.
    for (; hwnd && (::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD); hwnd = ::GetParent(hwnd))
        if (!(::GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE))
            return true;
    return false;
}

void tlxZoneWnd::MakeBackBuffer() {
    m_backStale = false;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A client area of zero still gets a picture of one pixel.
    if (!m_back.Create(std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)))
        return;
    HDC dc = m_back.GetDC();
    if (m_font)
        SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    // The parent's background goes in first and the element's picture over it. The items are not
    // drawn here; the callers do that next.
    SkinPaintParentBackground(m_hWnd, dc);
    m_element->Draw(dc, tlxSkinElement::NORMAL, client, false);
}

RECT tlxZoneWnd::ZoneRect(int zone) {
    const tlxSkinZone z = m_element->GetZoneRect(zone);
    return RECT{z.left, z.top, z.right, z.bottom};
}

CxImage* tlxZoneWnd::ParentBackground(POINT& offset) {
    POINT accumulator{0, 0};
    HWND parent = ::GetParent(m_hWnd);
    auto* back = (CxImage*)::SendMessage(parent, WM_SKIN_GETBACKGROUND, (WPARAM)&accumulator, 0);
    POINT at{0, 0};
    ::MapWindowPoints(m_hWnd, parent, &at, 1);
    // The sum is this window's place in the holder's composite: at (8, 4) in a plain panel that
    // itself lies at (20, 50), it is (28, 54).
    offset = POINT{accumulator.x + at.x, accumulator.y + at.y};
    return back;
}

// The rectangle comes from the caller and not from the item, so that a progress zone can be drawn
// in two pieces with different states.
void tlxZoneWnd::DrawZonePart(tlxZoneEntry& item, int state, RECT rect, CxImage* back, POINT offset) {
    tlxZoneDrawParams p;
    p.zone = item.zone;
    p.dc = m_back.GetDC();
    p.state = state;
    p.rect = rect;
    p.disabled = item.disabled;
    p.background = back;
    p.backgroundX = offset.x;
    p.backgroundY = offset.y;
    m_element->DrawZone(p);
}

void tlxZoneWnd::DrawText(tlxZoneEntry& item) {
    if (item.text.IsEmpty())
        return;
    RECT r = ZoneRect(item.zone);
    HDC dc = m_back.GetDC();
    SetTextColor(dc, item.disabled ? item.disabledTextColor : item.textColor);
    ::DrawText(dc, item.text, -1, &r, item.textFormat);
}

void tlxZoneWnd::CatchUp() {
    if (!m_backStale || !m_element || !m_hWnd)
        return;
    MakeBackBuffer();
    // DrawItems does not invalidate, which matters here: this runs during erase and paint, and
    // invalidating would ask for yet another paint.
    DrawItems();
}

CxImage& tlxZoneWnd::BackBuffer() {
    CatchUp();
    return m_back;
}

void tlxZoneWnd::DrawItem(tlxZoneEntry& item, int state, bool invalidate) {
    if (!m_element || m_backStale || !m_back.IsValid() || !m_element->HasZoneMap())
        return;
    POINT offset;
    CxImage* back = ParentBackground(offset);
    const RECT zone = ZoneRect(item.zone);
    DrawZonePart(item, state, zone, back, offset);
    if (item.kind == ZONE_SLIDER) {
        const SIZE pos = m_element->GetSize(tlxSkinElement::POS);
        const int width = zone.right - zone.left, height = zone.bottom - zone.top;
        // Centres the thumb: in a zone 20 high a thumb of 12 starts 4 below the top.
        const int top = zone.top + (height - pos.cy) / 2;
        // In a zone 200 wide, position 25 puts the thumb's left edge 50 to the right of the
        // zone's. The wide type keeps the product from overflowing.
        const int left = zone.left + (int)((long long)width * item.position / 100);
        m_element->Draw(m_back.GetDC(), tlxSkinElement::POS, RECT{left, top, left + pos.cx, top + pos.cy}, false);
    }
    DrawText(item);
    // No erase is asked for; WM_PAINT then copies the changed part from the buffer.
    if (invalidate)
        ::InvalidateRect(m_hWnd, &zone, FALSE);
}

void tlxZoneWnd::DrawAllItems() {
    if (!m_element || m_backStale || !m_back.IsValid())
        return;
    DrawItems();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void tlxZoneWnd::DrawItems() {
    if (!m_element || !m_back.IsValid())
        return;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        tlxZoneEntry& item = m_items.GetAt(i);
        if (item.kind == ZONE_PROGRESS) {
            POINT offset;
            CxImage* back = ParentBackground(offset);
            RECT zone = ZoneRect(item.zone), done = zone;
            // In a zone 200 wide, position 25 draws the first 50 columns with the POS picture and
            // the other 150 with NORMAL.
            done.right = zone.left + (LONG)((long long)(zone.right - zone.left) * item.position / 100);
            zone.left = done.right;
            DrawZonePart(item, tlxSkinElement::POS, done, back, offset);
            DrawZonePart(item, tlxSkinElement::NORMAL, zone, back, offset);
            DrawText(item);
        } else {
            DrawItem(item, item.drawnState, false);
        }
    }
}

int tlxZoneWnd::UpdateItems(CCmdTarget* target, BOOL disableIfNoHandler) {
    bool anyDrawn = false;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        tlxZoneEntry& item = m_items.GetAt(i);
        // A handler may answer by sending PBM_SETPOS or TBM_SETPOS to this window; the command
        // noted here tells OnPositionMessage which item is meant.
        m_currentCommand = item.command;
        // A copy, because the handler can change the item's position during the update.
        const tlxZoneEntry before = item;
        ZoneCmdUI ui;
        ui.m_nID = (UINT)item.command;
        ui.m_pOther = this;
        if (target)
            ui.DoUpdate(target, disableIfNoHandler);
        item.disabled = !ui.enabled;
        item.checked = ui.checked;
        if (ui.textSet)
            item.text = ui.text;
        const bool changed = before.disabled != item.disabled || before.checked != item.checked ||
                             before.text != item.text || before.position != item.position;
        // The first pass treats every item as changed, so that each gets its drawn state.
        if (!changed && m_drawnOnce)
            continue;
        item.drawnState = item.checked ? tlxSkinElement::DOWN : tlxSkinElement::NORMAL;
        anyDrawn = true;
    }
    // Outside the pass, position messages no longer reach the item updated last.
    m_currentCommand = 0;
    m_drawnOnce = 1;
    SyncTabStop();
    if (anyDrawn)
        DrawAllItems();
    return 1;
}

LRESULT tlxZoneWnd::OnPositionMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    tlxZoneEntry** found = m_byCommand.Find(m_currentCommand);
    if (!found || !*found)
        return 0;
    tlxZoneEntry& item = **found;
    if (message == PBM_SETPOS && item.kind == ZONE_PROGRESS) {
        // A progress message carries the position in wParam, a trackbar one in lParam. Nothing is
        // drawn here: UpdateItems compares the position with its copy and redraws.
        item.position = ClampPosition((long long)wParam);
    } else if (message == TBM_SETPOS && (item.kind == ZONE_PROGRESS || item.kind == ZONE_SLIDER)) {
        item.position = ClampPosition((long long)lParam);
        DrawItem(item, tlxSkinElement::NORMAL);
    }
    return 0;
}

void tlxZoneWnd::ShowTip(const CString& text) {
    m_tipText = text;
    m_tooltip.SetText(text);
}

void tlxZoneWnd::SendCommand(const tlxZoneEntry& item) {
    // The low word is the command and, for a slider, the high word is the position: command 1001
    // at position 40 gives 0x002803E9. Other kinds leave the high word 0, the code of a plain
    // button click.
    WPARAM w = (WPARAM)(item.command & 0xFFFF);
    if (item.kind == ZONE_SLIDER)
        w |= (WPARAM)item.position << 16;
    ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, w, (LPARAM)m_hWnd);
}

LRESULT tlxZoneWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without an element the control behaves as its own class does.
    if (!m_element)
        return CWnd::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND: {
        CatchUp();
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        if (m_back.IsValid())
            BitBlt((HDC)wParam, 0, 0, client.right, client.bottom, m_back.GetDC(), 0, 0, SRCCOPY);
        return 1;
    }
    case WM_PAINT: {
        // Everything is on screen through the erase; painting adds the keyboard's focus.
        CatchUp();
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // Once the erase has been handled fErase is zero. Copying the update area here also covers
        // the areas invalidated without an erase, as the drawing methods do.
        if (!ps.fErase && m_back.IsValid())
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, m_back.GetDC(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        DrawKeyboardFocus(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SIZE: {
        // The base class handles the new size first, then the buffer is made to fit it.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        RebuildBackBuffer();
        DrawAllItems();
        return r;
    }
    case PBM_SETPOS:
    case TBM_SETPOS:
        return OnPositionMessage(message, wParam, lParam);
    case WM_SETCURSOR:
        ::SetCursor(m_cursor);
        // A nonzero answer keeps the default handling from setting another cursor.
        return 1;
    case WM_NCHITTEST: // a panel made from a static text still takes the pointer
        return HTCLIENT;
    case WM_GETDLGCODE:
        return DialogCode(reinterpret_cast<const MSG*>(lParam));
    case WM_KEYDOWN:
        if (OnKey(UINT(wParam)))
            return 0;
        break;
    case WM_KEYUP:
    case WM_CHAR: // Space and Enter were taken at their key: the button underneath never clicks
        if (wParam == VK_SPACE || wParam == VK_RETURN)
            return 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        OnFocusChange(message == WM_SETFOCUS);
        // The control underneath never sees the focus change.
        return 0;
    case WM_NOTIFY:
        if (lParam && reinterpret_cast<NMHDR*>(lParam)->code == TTN_NEEDTEXT)
            return 1;
        break;
    }
    // Other messages arrive here too, with lParam split into coordinates that mean something only
    // for mouse messages. The split is signed, so points left of or above the window stay
    // negative.
    if (OnMouse(message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

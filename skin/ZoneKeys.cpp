// Zone windows from the keyboard: each enabled button and slider is a stop of the dialog's Tab order
// (Tab leaves the window after its last item), the arrows walk the buttons, Space and Enter press the
// one the keyboard is on, and a dotted rectangle shows it while the window has the focus.
#include "skin/tlxZoneWnd.h"

#include <algorithm>

namespace {

bool TakesKeys(const tlxZoneEntry& item) {
    return !item.disabled && (item.kind == ZONE_BUTTON || item.kind == ZONE_SLIDER);
}

} // namespace

std::vector<int> tlxZoneWnd::KeyboardZones() {
    std::vector<std::pair<RECT, int>> found;
    if (!m_element || !m_element->HasZoneMap())
        return {};
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const tlxZoneEntry& item = m_items.GetAt(i);
        const RECT r = ZoneRect(item.zone);
        if (TakesKeys(item) && r.right > r.left && r.bottom > r.top)
            found.emplace_back(r, item.zone);
    }
    // Reading order: rows from the top, left to right within a row.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
    });
    std::vector<int> zones;
    for (const auto& f : found)
        zones.push_back(f.second);
    return zones;
}

int tlxZoneWnd::NextKeyboardZone(bool backwards) {
    const std::vector<int> zones = KeyboardZones();
    const auto at = std::find(zones.begin(), zones.end(), m_focusZone);
    if (at == zones.end())
        return zones.empty() ? 0 : backwards ? zones.back() : zones.front();
    if (backwards)
        return at == zones.begin() ? 0 : *(at - 1);
    return at + 1 == zones.end() ? 0 : *(at + 1);
}

void tlxZoneWnd::MoveKeyboardTo(int zone) {
    if (zone == m_focusZone)
        return;
    const bool focused = m_hWnd && ::GetFocus() == m_hWnd;
    for (int shown : {m_focusZone, zone}) {
        if (!shown || !focused || !m_element)
            continue;
        const RECT r = ZoneRect(shown);
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
    m_focusZone = zone;
    // A slider the keyboard is on takes the arrows, as one clicked does.
    const tlxZoneEntry* item = zone ? m_items.Find(zone) : nullptr;
    m_keyZone = item && item->kind == ZONE_SLIDER ? zone : 0;
}

LRESULT tlxZoneWnd::DialogCode(const MSG* message) {
    LRESULT code = DLGC_WANTARROWS;
    if (!message || message->message != WM_KEYDOWN)
        return code;
    const tlxZoneEntry* item = m_focusZone ? m_items.Find(m_focusZone) : nullptr;
    // Tab stays inside while another item follows; after the last one the dialog moves on.
    if (message->wParam == VK_TAB && NextKeyboardZone(::GetKeyState(VK_SHIFT) < 0) != 0)
        code |= DLGC_WANTTAB;
    if (message->wParam == VK_RETURN && item && TakesKeys(*item) && item->kind == ZONE_BUTTON)
        code |= DLGC_WANTMESSAGE;
    return code;
}

bool tlxZoneWnd::OnKey(UINT key) {
    if (m_keyZone && m_keyZone == m_focusZone && OnSliderKey(key))
        return true;
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        const bool backwards = key == VK_LEFT || key == VK_UP || (key == VK_TAB && ::GetKeyState(VK_SHIFT) < 0);
        if (const int next = NextKeyboardZone(backwards))
            MoveKeyboardTo(next);
        return true;
    }
    case VK_SPACE:
    case VK_RETURN: {
        tlxZoneEntry* item = EnabledItemAt(m_focusZone);
        if (item && item->kind == ZONE_BUTTON)
            SendCommand(*item);
        return true;
    }
    }
    return false;
}

void tlxZoneWnd::OnFocusChange(bool gained) {
    if (gained) {
        // Coming by Tab the first item takes the keyboard, by Shift+Tab the last; else the one it was on.
        const std::vector<int> zones = KeyboardZones();
        const bool byTab = ::GetKeyState(VK_TAB) < 0;
        if (!zones.empty() && (byTab || std::find(zones.begin(), zones.end(), m_focusZone) == zones.end()))
            MoveKeyboardTo(byTab && ::GetKeyState(VK_SHIFT) < 0 ? zones.back() : zones.front());
    }
    if (m_focusZone && m_element) {
        const RECT r = ZoneRect(m_focusZone);
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}

void tlxZoneWnd::DrawKeyboardFocus(HDC dc) {
    if (!m_focusZone || !m_element || ::GetFocus() != m_hWnd || !EnabledItemAt(m_focusZone))
        return;
    RECT r = ZoneRect(m_focusZone);
    ::InflateRect(&r, -1, -1);
    if (r.right > r.left && r.bottom > r.top)
        ::DrawFocusRect(dc, &r);
}

void tlxZoneWnd::SyncTabStop() {
    if (!m_hWnd)
        return;
    const LONG style = ::GetWindowLong(m_hWnd, GWL_STYLE);
    const LONG wanted = KeyboardZones().empty() ? style & ~WS_TABSTOP : style | WS_TABSTOP;
    if (wanted != style)
        ::SetWindowLong(m_hWnd, GWL_STYLE, wanted);
}

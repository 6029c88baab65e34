// Zone windows: hover, press, release, sliders and auto-repeat. A press or drag holds the mouse
// capture, so a release anywhere ends it.
#include "skin/tlxZoneWnd.h"

#include <algorithm>

namespace {

// Turns mouse messages and slider keys into item positions, redraws and commands. OnMouse passes
// each message to a handler, which finds the zone with HitTest and then its item. The handlers
// share m_pressedZone (the zone being held), m_hoverZone (the zone last entered) and m_dragging (a
// slider thumb is held). A press sets the first, OnLButtonUp and EndPress clear it, and the hover
// and timer code read it to decide what may light up or repeat. Zone 0 stands for none.
const UINT_PTR kRepeatTimer = 0;

int RestState(const tlxZoneEntry& item) {
    return item.checked ? tlxSkinElement::DOWN : tlxSkinElement::NORMAL;
}

bool Reacts(const tlxZoneEntry& item) {
    return item.kind == ZONE_BUTTON || item.kind == ZONE_SLIDER;
}

} // namespace

tlxZoneEntry* tlxZoneWnd::EnabledItemAt(int zone) {
    tlxZoneEntry* item = zone ? m_items.Find(zone) : nullptr;
    return item && !item->disabled ? item : nullptr;
}

// Moves the item for a pointer at x and tells whether x was on the thumb, with 16 pixels of
// tolerance on both sides. Take a zone from 100 to 300, position 50 and a thumb 10 wide: edge is
// 200 and the thumb reaches from 184 to 226. There x = 210 gives position 55 and true. Off the
// thumb, x = 260 gives 60 with paging, one step of 10 towards the pointer, and 80 without, the
// place under it; both return false.
bool tlxZoneWnd::SliderHit(tlxZoneEntry& item, int x, bool paging) {
    const RECT zone = ZoneRect(item.zone);
    const double l = zone.left, r = zone.right, span = r - l;
    if (span <= 0)
        return false; // an empty zone has no positions
    const int w = m_element->GetSize(tlxSkinElement::POS).cx;
    const double p = item.position;
    const double edge = l + p * span / 100, under = (x - l) * 100 / span;
    if ((int)(edge - 16) <= x && x <= (int)(edge + w + 16)) {
        item.position = std::clamp((int)under, 0, 100);
        return true;
    }
    if (paging)
        item.position = std::clamp(item.position + (x < edge ? -10 : 10), 0, 100);
    else
        item.position = std::clamp((int)under, 0, 100);
    return false;
}

void tlxZoneWnd::HoverEnter(int zone, tlxZoneEntry& item) {
    if (!Reacts(item))
        return;
    DrawItem(item, item.checked || zone == m_pressedZone ? tlxSkinElement::DOWN : tlxSkinElement::OVER);
    m_hovering = 1;
    if (item.kind != ZONE_BUTTON)
        return;
    m_cursor = m_hand;
    ::SetCursor(m_cursor);
    ShowTip(item.tooltip);
    // Back on the held zone, the item fires at once and restarts the timer that HoverLeave
    // stopped, so repeating pauses while the pointer is elsewhere.
    if (zone == m_pressedZone && item.repeat > 0) {
        SendCommand(item);
        ::SetTimer(m_hWnd, kRepeatTimer, (UINT)item.repeat, nullptr);
    }
}

void tlxZoneWnd::HoverLeave(int, tlxZoneEntry& item) {
    if (!Reacts(item))
        return;
    // RestState keeps a checked item down after the pointer has left.
    DrawItem(item, RestState(item));
    m_hovering = 0;
    m_cursor = m_arrow;
    ::SetCursor(m_cursor);
    ShowTip("");
    if (item.repeat > 0)
        ::KillTimer(m_hWnd, kRepeatTimer);
}

void tlxZoneWnd::OnMouseMove(POINT pt) {
    const int z = m_element->HitTest(pt);
    if (z != m_hoverZone) {
        if (tlxZoneEntry* old = m_items.Find(m_hoverZone))
            HoverLeave(m_hoverZone, *old);
        m_hoverZone = 0;
        // While a zone is held, no other zone may light up. Those, and disabled items, fall to the
        // branch below and show only their tooltip.
        if (tlxZoneEntry* item = (!m_pressedZone || z == m_pressedZone) ? EnabledItemAt(z) : nullptr) {
            HoverEnter(z, *item);
            m_hoverZone = z;
        } else if (tlxZoneEntry* other = z ? m_items.Find(z) : nullptr) {
            ShowTip(other->tooltip);
            m_hoverZone = z;
        }
    }
    // A dragged thumb follows the pointer wherever it goes while the capture lasts.
    tlxZoneEntry* dragged = m_dragging ? m_items.Find(m_pressedZone) : nullptr;
    if (dragged && dragged->kind == ZONE_SLIDER) {
        const RECT zone = ZoneRect(dragged->zone);
        const int span = zone.right - zone.left;
        // In a zone from 100 to 300 a pointer at 250 gives 75; beyond either end the clamp holds 0
        // or 100.
        if (span > 0)
            dragged->position = std::clamp((int)((pt.x - zone.left) * 100.0 / span), 0, 100);
        SendCommand(*dragged);
        DrawItem(*dragged, tlxSkinElement::DOWN);
        return;
    }
    tlxZoneEntry* item = z ? m_items.Find(z) : nullptr;
    if (item && item->kind == ZONE_SLIDER) {
        // SliderHit writes the position, so it gets a copy: hovering picks the cursor and must not
        // move the slider.
        tlxZoneEntry probe = *item;
        m_cursor = SliderHit(probe, pt.x, false) ? m_hand : m_arrow;
        ::SetCursor(m_cursor);
    }
}

void tlxZoneWnd::OnLButtonDown(POINT pt) {
    const int z = m_element->HitTest(pt);
    tlxZoneEntry* item = EnabledItemAt(z);
    if (!item)
        return;
    m_pressedZone = z;
    ::SetCapture(m_hWnd);
    if (item->kind == ZONE_SLIDER) {
        // The clicked slider takes the keys from now on.
        MoveKeyboardTo(z);
        ::SetFocus(m_hWnd);
        // A click beside the thumb pages by 10 and starts no drag.
        const bool onThumb = SliderHit(*item, pt.x, true);
        SendCommand(*item);
        if (onThumb) {
            m_dragging = 1;
            m_cursor = m_hand;
            ::SetCursor(m_cursor);
        }
    }
    DrawItem(*item, tlxSkinElement::DOWN);
    // A repeating item fires on the press itself, then on each timer tick.
    if (item->repeat > 0) {
        SendCommand(*item);
        ::SetTimer(m_hWnd, kRepeatTimer, (UINT)item->repeat, nullptr);
    }
}

void tlxZoneWnd::OnLButtonUp(POINT pt) {
    m_dragging = 0;
    const int pressed = m_pressedZone;
    ::KillTimer(m_hWnd, kRepeatTimer);
    const int z = m_element->HitTest(pt);
    tlxZoneEntry* clicked = EnabledItemAt(z);
    // A click needs press and release on the same zone. Repeating items are left out, as they have
    // fired already while held.
    if (clicked && (clicked->repeat > 0 || z != pressed || !pressed))
        clicked = nullptr;
    // The press ends before the zone under the pointer is shown again, so a repeating item does not
    // fire once more at release.
    m_pressedZone = 0;
    // The pointer may have moved on since the message was queued, so the look follows its present
    // place, while the click above was judged by pt.
    POINT now;
    ::GetCursorPos(&now);
    ::ScreenToClient(m_hWnd, &now);
    const int under = m_element->HitTest(now);
    if (tlxZoneEntry* item = under ? m_items.Find(under) : nullptr) {
        if (under == pressed && !item->disabled)
            HoverEnter(under, *item);
        else
            HoverLeave(under, *item);
    }
    // A release away from the pressed zone still takes its pressed look away.
    if (tlxZoneEntry* item = pressed && under != pressed ? m_items.Find(pressed) : nullptr)
        DrawItem(*item, RestState(*item));
    // ReleaseCapture sends WM_CAPTURECHANGED; with m_pressedZone already 0, that message finds no
    // press to end.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The command comes last, with the mouse free: a dialog it runs gets the next clicks.
    if (clicked)
        SendCommand(*clicked);
}

void tlxZoneWnd::OnRButtonDown(POINT pt) {
    const int z = m_element->HitTest(pt);
    tlxZoneEntry* item = EnabledItemAt(z);
    if (!item)
        return;
    m_pressedZone = z;
    if (item->kind != ZONE_SLIDER)
        return;
    ::SetCapture(m_hWnd);
    // Without paging, a right press beside the thumb jumps straight to the pointer.
    if (SliderHit(*item, pt.x, false))
        m_dragging = 1;
    SendCommand(*item);
    DrawItem(*item, tlxSkinElement::DOWN);
}

// Ends a press without a command, for a lost capture or a released right button; the item goes
// back to its resting look.
void tlxZoneWnd::EndPress() {
    m_dragging = 0;
    ::KillTimer(m_hWnd, kRepeatTimer);
    if (tlxZoneEntry* item = m_pressedZone ? m_items.Find(m_pressedZone) : nullptr)
        DrawItem(*item, RestState(*item));
    m_pressedZone = 0;
}

bool tlxZoneWnd::OnMouse(UINT message, WPARAM wParam, POINT pt) {
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(pt);
        // TrackMouseEvent reports one leave only, so m_tracking is cleared on WM_MOUSELEAVE and
        // the next move asks again.
        if (!m_tracking) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            if (::TrackMouseEvent(&tme)) {
                m_tracking = 1;
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnLButtonDown(pt);
        return true;
    case WM_LBUTTONUP:
        OnLButtonUp(pt);
        return true;
    case WM_RBUTTONDOWN:
        OnRButtonDown(pt);
        return true;
    case WM_RBUTTONUP:
        // With the left button still down the press goes on, and only the drag ends.
        if (::GetCapture() == m_hWnd && !(wParam & MK_LBUTTON)) {
            EndPress();
            ::ReleaseCapture();
        }
        m_dragging = 0;
        return true;
    case WM_MOUSELEAVE:
        if (tlxZoneEntry* item = m_items.Find(m_hoverZone))
            HoverLeave(m_hoverZone, *item);
        m_hoverZone = 0;
        m_tracking = 0;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return true;
    case WM_TIMER:
        if (tlxZoneEntry* item = m_pressedZone ? m_items.Find(m_pressedZone) : nullptr)
            SendCommand(*item);
        return true;
    case WM_CAPTURECHANGED:
        if (m_pressedZone)
            EndPress();
        return true;
    }
    return false;
}

// False means the key was not used, and OnKey then tries it for moving between items.
bool tlxZoneWnd::OnSliderKey(UINT key) {
    tlxZoneEntry* item = m_keyZone ? EnabledItemAt(m_keyZone) : nullptr;
    if (!item || item->kind != ZONE_SLIDER)
        return false;
    int position = item->position;
    switch (key) {
    case VK_LEFT:
    case VK_DOWN:
        position -= 1;
        break;
    case VK_RIGHT:
    case VK_UP:
        position += 1;
        break;
    case VK_PRIOR:
        position += 10;
        break;
    case VK_NEXT:
        position -= 10;
        break;
    case VK_HOME:
        position = 0;
        break;
    case VK_END:
        position = 100;
        break;
    default:
        return false;
    }
    // Clamped after the step: Page Up at 95 gives 105, kept as 100. The command is sent even if
    // the position did not change.
    item->position = std::clamp(position, 0, 100);
    SendCommand(*item);
    DrawItem(*item, tlxSkinElement::NORMAL);
    return true;
}

// A zone window: one dialog control turned into a skinned panel drawn from a named element set. Each
// zone of the element's zone map that has an item acts as a push button, a text field, a progress bar
// or a slider; items send WM_COMMAND to the control's parent and take their state from state requests.
#pragma once

#include "foundation/xMap.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "skin/SkinTooltip.h"
#include "skin/iZoneWnd.h"
#include "skin/tlxSkinElement.h"

#include <vector>

// One item of a zone window.
struct tlxZoneEntry {
    int32_t zone = 0;
    int32_t command = 0;
    BYTE disabled = 0;
    BYTE checked = 0;
    int32_t position = 0; // 0..100
    int32_t drawnState = 0;
    int32_t kind = 0;
    int32_t repeat = 0;
    CString text;
    uint32_t textFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    COLORREF textColor = 0;
    COLORREF disabledTextColor = RGB(128, 128, 128);
    CString tooltip;
};

class tlxZoneWnd : public CWnd, public iZoneWnd {
public:
    tlxZoneWnd();
    ~tlxZoneWnd() override;

    // Binds the element (subclassing `control` on first use) and sizes the control to its NORMAL picture.
    void SetElement(tlxSkinElement* element);
    bool Bind(HWND control);
    iZoneWnd* Items() { return this; }
    tlxSkinElement* GetElement() const { return m_element; }
    // Asks `target` for the state of every item and draws the items that changed; returns 1.
    int UpdateItems(CCmdTarget* target, BOOL disableIfNoHandler);

    void AddItem(int zone, int command, int kind, int unused, int repeat) override;
    void AddItemEx(const tlxZoneItem* item) override;
    void SetFont(const LOGFONT* font, COLORREF, COLORREF) override;

    // For tests and drawing: the off-screen picture of the whole control, brought up to date first.
    CxImage& BackBuffer();
    tlxZoneEntry* FindItem(int zone) { return m_items.Find(zone); }
    int GetPressedZone() const { return m_pressedZone; }
    // The item the keyboard is on (0: none); shown with a focus rectangle while the window has the focus.
    int GetFocusZone() const { return m_focusZone; }
    int GetHoverZone() const { return m_hoverZone; }
    // The tooltip text shown for the hovered zone (empty: none).
    const CString& GetTipText() const { return m_tipText; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    tlxZoneEntry& ItemFor(int zone, int command, int kind, int repeat);
    // Makes the picture again, or leaves that for later while the window is out of sight.
    void RebuildBackBuffer();
    void MakeBackBuffer();
    static bool InsideHiddenChild(HWND hwnd);
    // A picture left for later is made, with its items, before it is shown or looked at.
    void CatchUp();
    void DrawItem(tlxZoneEntry& item, int state, bool invalidate = true);
    void DrawAllItems();
    void DrawItems();
    void DrawZonePart(tlxZoneEntry& item, int state, RECT rect, CxImage* back, POINT offset);
    void DrawText(tlxZoneEntry& item);
    void SendCommand(const tlxZoneEntry& item);
    void ShowTip(const CString& text);
    RECT ZoneRect(int zone);
    CxImage* ParentBackground(POINT& offset);
    LRESULT OnPositionMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Mouse and timer handling (ZoneMouse.cpp).
    bool OnMouse(UINT message, WPARAM wParam, POINT pt);
    void OnMouseMove(POINT pt);
    void OnLButtonDown(POINT pt);
    void OnLButtonUp(POINT pt);
    void OnRButtonDown(POINT pt);
    // The keys of the slider the keyboard is on (clicked or reached by Tab): arrows by one, Page Up and Page Down by
    // ten, Home and End to its ends. False when no slider takes them.
    bool OnSliderKey(UINT key);
    void EndPress();
    void HoverEnter(int zone, tlxZoneEntry& item);
    void HoverLeave(int zone, tlxZoneEntry& item);
    bool SliderHit(tlxZoneEntry& item, int x, bool paging);
    tlxZoneEntry* EnabledItemAt(int zone);

    // The keyboard (ZoneKeys.cpp): Tab and the arrows walk the enabled buttons and sliders in reading
    // order, Space and Enter press the button the keyboard is on.
    std::vector<int> KeyboardZones();
    // The zone after (or before) the keyboard's in reading order; 0 at the end.
    int NextKeyboardZone(bool backwards);
    void MoveKeyboardTo(int zone);
    LRESULT DialogCode(const MSG* message);
    bool OnKey(UINT key);
    void OnFocusChange(bool gained);
    void DrawKeyboardFocus(HDC dc);
    // The window is a tab stop while it has an item the keyboard can reach.
    void SyncTabStop();

    tlxSkinElement* m_element = nullptr;
    BYTE m_tracking = 0;
    BYTE m_hovering = 0;
    xMap<int, int, tlxZoneEntry, const tlxZoneEntry&> m_items;
    xMap<int, int, tlxZoneEntry*, tlxZoneEntry*> m_byCommand;
    int m_hoverZone = 0;
    HCURSOR m_hand = nullptr, m_arrow = nullptr, m_cursor = nullptr;
    int m_pressedZone = 0;
    int m_keyZone = 0;   // the slider the keys move
    int m_focusZone = 0; // the item the keyboard is on
    BYTE m_drawnOnce = 0;
    BYTE m_dragging = 0;
    int m_currentCommand = 0;
    CxImage m_back;
    bool m_backStale = false; // the picture is to be made before it is shown
    HFONT m_font = nullptr;
    CString m_tipText;
    SkinTooltip m_tooltip;
};

// The zone window of a control, created on first use; FindZoneWnd gives null when there is none.
tlxZoneWnd& ZoneWndFor(HWND control);
tlxZoneWnd* FindZoneWnd(HWND control);
// Every zone window takes its element again (after the skin's pictures were reloaded).
void RefreshZoneWindows();

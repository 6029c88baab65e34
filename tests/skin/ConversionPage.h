// The conversion page's zone items, added as the main window adds them, and a command owner that
// answers the state requests of zone items from a table.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxZoneWnd.h"

#include <climits>
#include <map>
#include <vector>

namespace skintest {

// Answers state requests by command id: enabled, checked, text and positions sent back to the control.
class Owner : public CCmdTarget {
public:
    struct State {
        bool answer = true, enabled = true, checked = false;
        const char* text = nullptr;
        static constexpr int kNone = INT_MIN;
        int progress = kNone, slider = kNone;
    };
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
        if (code != -1 || !extra)
            return FALSE;
        asked.push_back((int)id);
        auto it = states.find((int)id);
        if (it == states.end() || !it->second.answer)
            return FALSE;
        auto* ui = static_cast<CCmdUI*>(extra);
        const State& s = it->second;
        ui->Enable(s.enabled);
        ui->SetCheck(s.checked ? 1 : 0);
        if (s.text)
            ui->SetText(s.text);
        if (s.progress != State::kNone)
            ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, (WPARAM)s.progress, 0);
        if (s.slider != State::kNone)
            ::SendMessage(ui->m_pOther->m_hWnd, TBM_SETPOS, TRUE, s.slider);
        return TRUE;
    }
    std::map<int, State> states;
    std::vector<int> asked;
};

inline void BindConversionPanel(HWND control) {
    iZoneWnd* items = TheSkinManager().BindElement(control, "convert_panel");
    const int zones[][2] = {{95, 1216},  {116, 1223}, {100, 1504}, {124, 1900}, {162, 1901}, {208, 1902},
                            {229, 1903}, {161, 1928}, {156, 1929}, {50, 1509},  {225, 1511}, {160, 2306},
                            {175, 1155}, {206, 1149}, {225, 1150}, {91, 2318},  {92, 2321},  {86, 1506}};
    for (const auto& z : zones)
        items->AddItem(z[0], z[1], ZONE_BUTTON, 0, 0);
    items->AddItem(165, 1510, ZONE_SLIDER, 0, 0);
}

inline void BindConversionProgress(HWND control) {
    iZoneWnd* bars = TheSkinManager().BindElement(control, "convert_progress");
    const int texts[][2] = {{214, 2300}, {196, 1277}, {164, 1278}, {236, 1279}, {212, 1280}};
    for (const auto& t : texts) {
        tlxZoneItem item;
        item.zone = t[0];
        item.command = t[1];
        item.kind = ZONE_TEXT;
        item.textColor = RGB(204, 204, 204);
        item.disabledTextColor = RGB(170, 170, 170);
        item.textFormat = 0x8025;
        bars->AddItemEx(&item);
    }
    bars->AddItem(247, 1172, ZONE_PROGRESS, 0, 0);
    bars->AddItem(124, 1173, ZONE_PROGRESS, 0, 0);
}

// The state picture (normal, down, over, disabled) whose pixels a zone shows in its zone window's
// picture: the one that matches all of them; -1 when none or more than one does.
inline int ShownState(tlxZoneWnd& window, int zone) {
    tlxSkinElement& element = *window.GetElement();
    const tlxSkinZone r = element.GetZoneRect(zone);
    const CxImage& back = window.BackBuffer();
    int shown = -1;
    for (int state : {tlxSkinElement::NORMAL, tlxSkinElement::DOWN, tlxSkinElement::OVER, tlxSkinElement::DISABLED}) {
        const CxImage* picture = element.GetImage(state, state == tlxSkinElement::DISABLED);
        bool all = picture != nullptr;
        for (int y = r.top; all && y < r.bottom; ++y)
            for (int x = r.left; all && x < r.right; ++x)
                if (element.HitTest(POINT{x, y}) == zone)
                    all = (back.GetPixel(x, y) & 0xFFFFFF) == (picture->GetPixel(x, y) & 0xFFFFFF);
        element.GetImage(state, false); // drawn at full strength again
        if (all)
            shown = shown == -1 ? state : -2;
    }
    return shown < 0 ? -1 : shown;
}

} // namespace skintest

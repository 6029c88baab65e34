// The tooltip a skinned control shows: one tool covering the whole control, its text replaced as the
// pointer moves, mouse messages relayed to it.
#pragma once

#include "platform/gdi/Gdi.h"

class SkinTooltip {
public:
    ~SkinTooltip();
    // Creates the tooltip for `owner` (false when the tooltip class is not registered); `margin` pixels on
    // every side of the text.
    bool Create(HWND owner, int margin);
    void SetText(const char* text);
    void Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
    HWND Handle() const { return m_tip; }

private:
    HWND m_tip = nullptr;
    HWND m_owner = nullptr;
};

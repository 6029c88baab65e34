// Tooltips of the skinned controls through the common tooltip control.
#include "skin/SkinTooltip.h"

#include "skin/SkinMessages.h"

// Runs one tooltip window with a single tool for the owner's client area. Create must succeed
// first: until then SetText and Relay do nothing, and once it has, another Create changes nothing.
// The destructor asks IsWindow because Windows destroys an owned window together with its owner.
SkinTooltip::~SkinTooltip() {
    if (m_tip && IsWindow(m_tip))
        DestroyWindow(m_tip);
}

bool SkinTooltip::Create(HWND owner, int margin) {
    if (m_tip)
        return true;
    m_tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, 0, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    if (!m_tip)
        return false;
    m_owner = owner;
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_TRANSPARENT;
    ti.hwnd = owner;
    GetClientRect(owner, &ti.rect);
    ti.lpszText = const_cast<LPSTR>("");
    SendMessage(m_tip, TTM_ADDTOOL, 0, (LPARAM)&ti);
    RECT margins{margin, margin, margin, margin};
    SendMessage(m_tip, TTM_SETMARGIN, 0, (LPARAM)&margins);
    SendMessage(m_tip, TTM_ACTIVATE, TRUE, 0);
    return true;
}

void SkinTooltip::SetText(const char* text) {
    if (!m_tip)
        return;
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    // The tool is found by its window and id; the id stays 0 here as in Create, so the pair
    // matches.
    ti.hwnd = m_owner;
    ti.lpszText = const_cast<LPSTR>(text ? text : "");
    SendMessage(m_tip, TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

void SkinTooltip::Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_tip)
        return;
    MSG m{owner, message, wParam, lParam, 0, {0, 0}};
    SendMessage(m_tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
}

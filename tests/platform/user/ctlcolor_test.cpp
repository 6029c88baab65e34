// Controls ask their parent for colours while they paint: the parent's brush fills their background and the
// text colour it sets is the one their text is drawn in.
#include "platform/user/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Background and text colours have nothing in common, so the pixel counts in the test can tell
// them apart.
const COLORREF kBack = RGB(0, 128, 0);
const COLORREF kText = RGB(255, 0, 0);
HBRUSH g_brush = nullptr;
std::vector<std::pair<UINT, HWND>> g_asked;

// Answers a colour request by noting who asked, setting both colours on the control's device
// context and returning the brush. Everything else gets default handling.
LRESULT CALLBACK ColourParent(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        g_asked.emplace_back(msg, reinterpret_cast<HWND>(lParam));
        SetTextColor(reinterpret_cast<HDC>(wParam), kText);
        SetBkColor(reinterpret_cast<HDC>(wParam), kBack);
        return reinterpret_cast<LRESULT>(g_brush);
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

TEST(CtlColorTest, ParentsColoursPaintTheControls) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ColourParent;
    wc.lpszClassName = "ColourParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    g_brush = CreateSolidBrush(kBack);
    HWND parent = CreateWindowEx(0, "ColourParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    struct Case {
        const char* cls;
        DWORD style;
        UINT asks;
    };
    // The check box and the read-only edit are expected to ask with WM_CTLCOLORSTATIC, not with a
    // button or edit message.
    const Case cases[] = {
        {"Static", SS_LEFT, WM_CTLCOLORSTATIC},    {"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
        {"Edit", ES_AUTOHSCROLL, WM_CTLCOLOREDIT}, {"Edit", ES_READONLY, WM_CTLCOLORSTATIC},
        {"ListBox", 0, WM_CTLCOLORLISTBOX},
    };
    for (const Case& c : cases) {
        HWND ctl = CreateWindowEx(0, c.cls, "WWWW", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 40, parent,
                                  reinterpret_cast<HMENU>(5), nullptr, nullptr);
        ASSERT_TRUE(ctl) << c.cls;
        // A list box draws its rows, not its window text, so it needs one to have any text to
        // paint.
        if (!strcmp(c.cls, "ListBox"))
            SendMessage(ctl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("WWWW"));
        // Drops requests made while the control was set up, so a match must come from the
        // UpdateWindow below.
        g_asked.clear();
        UpdateWindow(parent);
        EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), std::make_pair(c.asks, ctl)), g_asked.end())
            << c.cls << " " << c.style;
        HDC dc = GetDC(ctl);
        int back = 0, text = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                COLORREF p = GetPixel(dc, x, y);
                // The brush must match exactly, while text may be smoothed into it: a
                // three-quarter mix such as RGB(191, 32, 0) still counts as text, an even mix
                // RGB(127, 64, 0) as neither.
                back += p == kBack;
                text += GetRValue(p) > 160 && GetGValue(p) < 90;
            }
        ReleaseDC(ctl, dc);
        // The bar is 1600 of 4800 pixels, which leaves room for borders, the check mark's box and
        // the letters.
        EXPECT_GT(back, 120 * 40 / 3) << c.cls << " " << c.style; // most of the control shows the parent's brush
        EXPECT_GT(text, 4) << c.cls << " " << c.style;            // and its text is in the parent's colour
        DestroyWindow(ctl);
    }
    // The windows go first, since they paint with the brush and keep the class in use.
    DestroyWindow(parent);
    DeleteObject(g_brush);
    UnregisterClass("ColourParent", nullptr);
}

} // namespace

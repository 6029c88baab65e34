// A shaped, skinned popup window as the program builds one: a region made from a bitmap mask, hit
// testing through it, and a child slider subclassed and painted by its owner through a private message.
#include "platform/user/Controls.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "platform/user/User.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::user;

constexpr UINT kPaintSlider = WM_APP + 20; // wParam: HDC, lParam: the slider
constexpr int kWidth = 100, kHeight = 60;

// The mask: a "T" shape; rows are scanned into runs of opaque pixels as a skin does.
bool Opaque(int x, int y) {
    return y < 30 || (x >= 20 && x < 80);
}

HRGN RegionFromMask() {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth;) {
            if (!Opaque(x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < kWidth && Opaque(x, y))
                ++x;
            HRGN run = CreateRectRgn(start, y, x, y + 1);
            CombineRgn(rgn, rgn, run, RGN_OR);
            DeleteObject(run);
        }
    return rgn;
}

struct Skin {
    int thumb = 5;
    std::vector<UINT> clicks;
    WNDPROC sliderOld = nullptr;
    bool dragging = false;
};
Skin g_skin;

LRESULT CALLBACK SkinProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(reinterpret_cast<HDC>(wParam), &rc, b);
        DeleteObject(b);
        return 1;
    }
    case kPaintSlider: { // the owner paints its slider: a green track and a white thumb
        auto hdc = reinterpret_cast<HDC>(wParam);
        RECT rc;
        GetClientRect(reinterpret_cast<HWND>(lParam), &rc);
        HBRUSH track = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(hdc, &rc, track);
        DeleteObject(track);
        RECT thumb{g_skin.thumb, 0, g_skin.thumb + 6, rc.bottom};
        FillRect(hdc, &thumb, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return 0;
    }
    case WM_LBUTTONDOWN:
        g_skin.clicks.push_back(msg);
        return 0;
    case WM_HSCROLL:
        g_skin.clicks.push_back(msg);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SliderSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        SendMessage(GetParent(hwnd), kPaintSlider, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        g_skin.dragging = true;
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (g_skin.dragging) {
            g_skin.thumb = GET_X_LPARAM(lParam);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (g_skin.dragging) {
            g_skin.dragging = false;
            ReleaseCapture();
            SendMessage(GetParent(hwnd), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, g_skin.thumb),
                        reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    }
    return CallWindowProc(g_skin.sliderOld, hwnd, msg, wParam, lParam);
}

DWORD Pixel(HWND top, int x, int y) {
    std::vector<DWORD> px;
    int w = 0, h = 0;
    GetWindowPixels(top, &px, &w, &h);
    return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

TEST(ShapedWindowTest, RegionShapesHitTestingAndPaintingAndTheOwnerPaintsTheSlider) {
    g_skin = Skin{};
    WNDCLASS wc{};
    wc.lpfnWndProc = SkinProc;
    wc.lpszClassName = "SkinWindow";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SkinSlider";
    ASSERT_TRUE(RegisterClass(&wc));
    const int left = 400, top = 300;
    HWND skin = CreateWindowEx(WS_EX_TOOLWINDOW, "SkinWindow", "", WS_POPUP | WS_CLIPCHILDREN, left, top, kWidth,
                               kHeight, nullptr, nullptr, nullptr, nullptr);
    HWND slider =
        CreateWindowEx(0, "SkinSlider", "", WS_CHILD | WS_VISIBLE, 25, 40, 50, 10, skin, nullptr, nullptr, nullptr);
    g_skin.sliderOld =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(slider, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SliderSubclass)));
    ASSERT_EQ(SetWindowRgn(skin, RegionFromMask(), TRUE), 1);
    ShowWindow(skin, SW_SHOW);
    UpdateWindow(skin);

    // Hit testing goes through the shape: the cut-away corner belongs to no window of ours.
    EXPECT_EQ(WindowFromPoint(POINT{left + 5, top + 45}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{left + 5, top + 5}), skin);
    EXPECT_EQ(WindowFromPoint(POINT{left + 30, top + 45}), slider);
    InputMouseButton(MouseButton::Left, true, POINT{left + 5, top + 45});
    InputMouseButton(MouseButton::Left, false, POINT{left + 5, top + 45});
    InputMouseButton(MouseButton::Left, true, POINT{left + 50, top + 10});
    InputMouseButton(MouseButton::Left, false, POINT{left + 50, top + 10});
    Pump();
    EXPECT_EQ(g_skin.clicks, std::vector<UINT>{WM_LBUTTONDOWN}); // only the click inside the shape

    // Painting is clipped to the shape: outside it the bitmap keeps its initial black.
    EXPECT_EQ(Pixel(skin, 5, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(skin, 5, 45), 0u);
    EXPECT_EQ(Pixel(skin, 45, 45), 0x00FF00u); // the slider's track, drawn by its owner
    EXPECT_EQ(Pixel(skin, 25 + 7, 45), 0xFFFFFFu);

    // Dragging the thumb: the slider holds the capture and its owner repaints it.
    g_skin.clicks.clear();
    InputMouseButton(MouseButton::Left, true, POINT{left + 33, top + 45});
    InputMouseMove(POINT{left + 25 + 30, top + 45});
    InputMouseMove(POINT{left + 90, top + 5}); // outside the slider, still captured
    InputMouseMove(POINT{left + 25 + 30, top + 45});
    InputMouseButton(MouseButton::Left, false, POINT{left + 25 + 30, top + 45});
    Pump();
    EXPECT_EQ(g_skin.thumb, 30);
    EXPECT_EQ(g_skin.clicks, std::vector<UINT>{WM_HSCROLL});
    EXPECT_EQ(Pixel(skin, 25 + 32, 45), 0xFFFFFFu);
    EXPECT_EQ(Pixel(skin, 25 + 7, 45), 0x00FF00u);
    EXPECT_EQ(GetCapture(), nullptr);

    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(skin, copy), ERROR);
    EXPECT_FALSE(PtInRegion(copy, 5, 45));
    DeleteObject(copy);
    DestroyWindow(skin);
    UnregisterClass("SkinWindow", nullptr);
    UnregisterClass("SkinSlider", nullptr);
}

} // namespace

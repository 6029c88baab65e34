// The self-drawn slider: positions from points, the mouse handling and the notifications it sends, and
// the picture it keeps for both orientations.
#include "foundation/wnd/xSliderCtrl.h"

#include "tests/platform/gdi/GdiTestSupport.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The colours the slider's own drawing is expected to use for the bar, the thumb and the rest; the
// picture tests compare pixels with them exactly.
constexpr COLORREF kBar = RGB(150, 150, 250);
constexpr COLORREF kThumb = RGB(150, 250, 150);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A parent that counts the scroll notifications its slider sends.
class Host : public CWnd {
public:
    Host() { CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr); }
    ~Host() override { DestroyWindow(); }
    std::vector<WPARAM> scrolls;
    std::vector<bool> focusedAtScroll; // whether the slider had the focus when it told its parent

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            // A vertical scroll is recorded as 0xFFFF, which is none of the expected codes, so a
            // slider that sends the wrong message fails the comparison.
            scrolls.push_back(message == WM_HSCROLL ? wParam : 0xFFFF);
            // A scroll message from a control carries the control's window in lParam, and the
            // focus has to be read now, since it may have moved by the time the test looks.
            focusedAtScroll.push_back(::GetFocus() == reinterpret_cast<HWND>(lParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Creates the platform's trackbar and subclasses it, so range, position and keys stay with the
// platform's control. Note the order of the last two parameters: max comes before min. Callers
// declare the host first, so the slider object is gone before its parent window.
std::unique_ptr<xSliderCtrl> MakeSlider(Host& host, DWORD style, int w, int h, int max, int min = 0) {
    InitCommonControls();
    HWND bar = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, host.m_hWnd,
                              HMENU(ULONG_PTR(77)), nullptr, nullptr);
    auto slider = std::make_unique<xSliderCtrl>();
    slider->SubclassWindow(bar);
    // Each end on its own: the packed form holds 16 bits per end only.
    slider->SendMessage(TBM_SETRANGEMIN, FALSE, min);
    // Redraws only here, once both ends of the range are set.
    slider->SendMessage(TBM_SETRANGEMAX, TRUE, max);
    return slider;
}

// Has the slider draw into a memory canvas by handing it the canvas's context with WM_ERASEBKGND.
// The canvas starts white, so a pixel the slider leaves out matches neither bar nor black.
struct Picture : TestCanvas {
    explicit Picture(xSliderCtrl& s, int w, int h) : TestCanvas(w, h, RGB(255, 255, 255)) {
        s.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    }
};

TEST(xSliderCtrl, PositionFromPoint) {
    Host host;
    auto wide = MakeSlider(host, 0, 104, 20, 1000);
    auto tall = MakeSlider(host, TBS_VERT, 20, 104, 1000);
    // A length of 4, and the 3 of the next slider, leaves nothing to travel once 2 pixels are
    // taken off at both ends. The expected answer is the minimum, not a division by zero.
    auto narrow = MakeSlider(host, 0, 4, 20, 1000);
    auto flat = MakeSlider(host, TBS_VERT, 20, 3, 1000);
    // A range far from 0, as the bit-rate sliders have.
    auto rate = MakeSlider(host, 0, 104, 20, 1152400, 1150000);
    auto rateTall = MakeSlider(host, TBS_VERT, 20, 104, 1152400, 1150000);
    // Two pixels at both ends are margin, so 104 pixels give a travel of 100: x = 27 is (27 - 2) *
    // 1000 / 100 = 250. Vertical sliders count from the bottom, so y = 27 gives 750. With the
    // range 1150000 to 1152400, x = 52 gives 1150000 + 2400 * 50 / 100 = 1151200. Points beyond
    // the ends are held to the range.
    struct Case {
        xSliderCtrl* slider;
        int x, y, pos;
    } cases[] = {
        {wide.get(), 52, 5, 500},
        {wide.get(), 0, 5, 0},
        {wide.get(), 1, 5, 0},
        {wide.get(), 102, 5, 1000},
        {wide.get(), 300, 5, 1000},
        {wide.get(), 27, 5, 250},
        {tall.get(), 5, 52, 500},
        {tall.get(), 5, 103, 0},
        {tall.get(), 5, 0, 1000},
        {tall.get(), 5, 27, 750},
        {narrow.get(), 3, 5, 0},
        {flat.get(), 5, 2, 0},
        {rate.get(), 52, 5, 1151200},
        {rate.get(), 0, 5, 1150000},
        {rate.get(), 300, 5, 1152400},
        {rateTall.get(), 5, 27, 1151800},
        {rateTall.get(), 5, 103, 1150000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slider->PositionFromPoint(c.x, c.y), c.pos)
            << (c.slider->IsHorizontal() ? "horizontal " : "vertical ") << c.x << "," << c.y;
}

TEST(xSliderCtrl, ClicksAndDragsMoveToThePointAndNotifyTheParent) {
    Host host;
    auto slider = MakeSlider(host, 0, 104, 20, 1000);
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(52, 5));
    EXPECT_EQ(slider->GetPos(), 500);
    // The capture keeps the moves coming when the pointer leaves the slider during a drag.
    EXPECT_EQ(GetCapture(), slider->m_hWnd);
    slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(27, 5));
    EXPECT_EQ(slider->GetPos(), 250);
    slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(27, 5));
    EXPECT_EQ(GetCapture(), nullptr);
    slider->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(90, 5)); // not tracking: nothing moves
    EXPECT_EQ(slider->GetPos(), 250);
    // One notification for the press and one for the move. The release and the later move without
    // tracking add none.
    EXPECT_EQ(host.scrolls, (std::vector<WPARAM>{SB_LINELEFT, SB_LINELEFT}));
    EXPECT_EQ(host.focusedAtScroll, (std::vector<bool>{true, true}))
        << "owners take the position only from a focused slider: the first click counts too";

    host.scrolls.clear();
    auto tall = MakeSlider(host, TBS_VERT, 20, 104, 1000);
    tall->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 27));
    tall->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 27));
    EXPECT_EQ(tall->GetPos(), 750);
    EXPECT_EQ(host.scrolls, (std::vector<WPARAM>{SB_LINELEFT})); // horizontal scroll, as the dialogs expect
}

TEST(xSliderCtrl, KeysMoveThePlatformsWayAndRedraw) {
    Host host;
    auto slider = MakeSlider(host, 0, 104, 20, 100);
    slider->SetLineSize(10);
    slider->SetPos(50);
    // The arrow key is left to the trackbar, which moves by the line size: 50 + 10 = 60. The
    // picture below must show the new position without a further call.
    slider->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(slider->GetPos(), 60);
    Picture p(*slider, 104, 20);
    // 100 * 60 / 100 + 2 = 62, the border between bar and black. One pixel to either side is
    // tested, not the border itself.
    int centre = (104 - 4) * 60 / 100 + 2;
    EXPECT_EQ(p.At(centre - 1, 10), kBar);
    EXPECT_EQ(p.At(centre + 1, 10), kBlack);
}

TEST(xSliderCtrl, BarAndMarkerLieAlongTheSlidersAxis) {
    Host host;
    auto wide = MakeSlider(host, 0, 104, 20, 100);
    wide->SetPos(50);
    {
        Picture p(*wide, 104, 20);
        // At position 50 the border is 100 * 50 / 100 + 2 = 52. RECT ends are exclusive, so the
        // two rectangles meet there and together cover the whole picture.
        EXPECT_EQ(p.CountNot(kBar, RECT{0, 0, 52, 20}), 0);
        EXPECT_EQ(p.CountNot(kBlack, RECT{52, 0, 104, 20}), 0);
    }
    auto rate = MakeSlider(host, 0, 104, 20, 1152400, 1150000); // drawn from the range's minimum
    rate->SetPos(1151200);
    {
        Picture p(*rate, 104, 20);
        EXPECT_EQ(p.CountNot(kBar, RECT{0, 0, 52, 20}), 0);
        EXPECT_EQ(p.CountNot(kBlack, RECT{52, 0, 104, 20}), 0);
    }
    auto tall = MakeSlider(host, TBS_VERT, 20, 104, 100);
    tall->SetPos(25); // the low end is at the bottom
    {
        Picture p(*tall, 20, 104);
        // Position 25 from the bottom is 75 from the top: 100 * 75 / 100 + 2 = 77, black above and
        // bar below.
        int centre = (104 - 4) * 75 / 100 + 2;
        EXPECT_EQ(p.CountNot(kBlack, RECT{0, 0, 20, centre}), 0);
        EXPECT_EQ(p.CountNot(kBar, RECT{0, centre, 20, 104}), 0);
    }
    auto ranged = MakeSlider(host, TBS_VERT | TBS_ENABLESELRANGE, 20, 100, 100);
    // The second number is the size along a vertical slider. It replaces the usual 4 in the
    // travel, which is why the formula below subtracts 6 and adds 3.
    int thumb[2] = {4, 6};
    ranged->SetThumbSize(thumb);
    ranged->SetSelection(20, 60);
    ranged->SetPos(50);
    {
        Picture p(*ranged, 20, 100);
        // 94 * 50 / 100 + 3 = 50, so the thumb covers 47 to 53. The selection 20 to 60 of a
        // 100-pixel height runs from y = 80 up to y = 40, and outside it no bar may appear.
        int centre = (100 - 6) * 50 / 100 + 3;
        EXPECT_EQ(p.CountNot(kThumb, RECT{0, centre - 3, 20, centre + 3}), 0);
        EXPECT_EQ(p.CountNot(kBar, RECT{0, 40, 20, centre - 3}), 0); // selection 20-60 from the bottom
        EXPECT_EQ(p.CountNot(kBlack, RECT{0, 0, 20, 40}), 0);
        EXPECT_EQ(p.CountNot(kBlack, RECT{0, 80, 20, 100}), 0);
    }
}

// A skinned slider replaces the drawing operations; the text is drawn over whatever they drew.
class PaleSlider : public xSliderCtrl {
public:
    // Fills the whole client area with one colour, so whatever differs from white in the picture
    // is the value text.
    void DrawBackground(CDC* dc) override {
        RECT client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, RGB(255, 255, 255));
    }
};

TEST(xSliderCtrl, TheValueTextIsDrawnCentredOverTheSkinsPicture) {
    Host host;
    InitCommonControls();
    HWND bar = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 104, 20, host.m_hWnd, nullptr,
                              nullptr, nullptr);
    PaleSlider slider;
    slider.SubclassWindow(bar);
    slider.SetRange(0, 0); // an empty range: no bar, only the text
    // A printf-style format in which %% stands for one percent sign, so position 0 reads "0 %".
    slider.SetValueTextFormat("%d %%");
    slider.SetPos(0);
    Picture p(slider, 104, 20);
    RECT ink = p.InkBox(RGB(255, 255, 255));
    EXPECT_GT(ink.right, ink.left);
    // The middle of 104 pixels is 52. The limits 30 and 74 lie 22 to either side, which allows for
    // the font's width but not for text set at an edge.
    EXPECT_GT(ink.left, 30);
    EXPECT_LT(ink.right, 74);
}

} // namespace

// Scroll bars: the control's notifications while its thumb is dragged, and window scroll bars clicked in
// the frame.
#include "platform/user/Controls.h"
#include "platform/user/Display.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::user;

// Feeds mouse input at screen points to the windows, pumps the queue and checks what the scroll
// bars made of it. A bar control reports to its parent, whose procedure appends to g_scrolls, so
// the list is cleared before each gesture and read after Pump. A list box acts on its own frame
// bar, so there the checks read its top index, scroll position and style instead.
std::vector<std::pair<WORD, WORD>> g_scrolls; // code, position
LRESULT CALLBACK ScrollParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // The low word is the scroll code; the high word carries a position for the two thumb codes,
    // cut to 16 bits.
    if (msg == WM_HSCROLL)
        g_scrolls.emplace_back(LOWORD(w), HIWORD(w));
    return DefWindowProc(h, msg, w, l);
}

void Pump() {
    MSG m;
    // PeekMessage returns at once when the queue is empty, so the loop ends where GetMessage would
    // block.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

TEST(ScrollTest, DraggingTheThumbReportsTrackPositionAndEnd) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrollParent;
    wc.lpszClassName = "ScrollParent";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND parent = CreateWindowEx(0, "ScrollParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND bar = CreateWindowEx(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 216, 16, parent, nullptr,
                              nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 0, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    g_scrolls.clear();
    // The track is 216 - 2 x 16 = 184 pixels; the 16-pixel thumb starts at 16.
    InputMouseButton(MouseButton::Left, true, POINT{100 + 20, 108});
    InputMouseMove(POINT{100 + 20 + 84, 108});
    InputMouseButton(MouseButton::Left, false, POINT{100 + 20 + 84, 108});
    Pump();
    ASSERT_EQ(g_scrolls.size(), 3u);
    EXPECT_EQ(g_scrolls[0].first, SB_THUMBTRACK);
    EXPECT_EQ(g_scrolls[1].first, SB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[2].first, SB_ENDSCROLL);
    // The thumb can travel 184 - 16 = 168 pixels and was moved 84, half of that, which is 50 in a
    // range of 0 to 100. The tolerance leaves room for rounding pixels to positions.
    EXPECT_NEAR(g_scrolls[1].second, 50, 2);
    // Arrows and the page area.
    g_scrolls.clear();
    // 210 pixels into the bar is within its last 16, 200 to 215, which is the right arrow.
    InputMouseButton(MouseButton::Left, true, POINT{100 + 210, 108});
    InputMouseButton(MouseButton::Left, false, POINT{100 + 210, 108});
    Pump();
    ASSERT_FALSE(g_scrolls.empty());
    EXPECT_EQ(g_scrolls[0].first, SB_LINERIGHT);
    // Positions are clamped to the range less the page.
    si.fMask = SIF_PAGE | SIF_POS;
    si.nPage = 20;
    si.nPos = 200;
    // Without SIF_RANGE in the mask the range stays 0 to 100, so the last position is 100 - 20 + 1
    // = 81. The call returns the position it settled on, not the 200 asked for.
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 81);
    DestroyWindow(parent);
    UnregisterClass("ScrollParent", nullptr);
}

TEST(ScrollTest, AClickOnAListsFrameScrollBarScrollsIt) {
    tlx::test::MessageLog log("ListHost");
    HWND host = log.Create("host", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{100, 300, 300, 500});
    HWND list = CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 0, 0, 150, 100, host,
                               nullptr, nullptr, nullptr);
    // The bar shows only while the items do not fit.
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("only"));
    EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
    for (int i = 0; i < 40; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);
    RECT r;
    GetWindowRect(list, &r);
    POINT down{r.right - 5, r.bottom - 5}; // the down arrow, inside the border
    // The hit test takes screen coordinates and confirms that the click below lands on the bar,
    // not on an item.
    EXPECT_EQ(SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(down.x, down.y)), HTVSCROLL);
    InputMouseButton(MouseButton::Left, true, down);
    InputMouseButton(MouseButton::Left, false, down);
    Pump();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    // One notch towards the user is a negative delta in the high word. It scrolls three lines, so
    // the top index goes from 1 to 4.
    SendMessage(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 4);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
    DestroyWindow(host);
}

} // namespace

// Tooltips: their tools, the delay before a tip shows for relayed mouse messages, the text from the
// tool or from TTN_GETDISPINFO, and what hides the tip again.
#include "tests/platform/comctl/ParentRecorder.h"
#include "tests/support/PumpUntil.h"

#include "platform/user/Display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace tlx::test;

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        tips = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent.hwnd,
                              nullptr, nullptr, nullptr);
        AddTool(1, RECT{0, 0, 100, 50}, const_cast<LPSTR>("Open a file"));
        AddTool(2, RECT{0, 50, 100, 100}, LPSTR_TEXTCALLBACK);
    }
    void TearDown() override { DestroyWindow(tips); }
    TOOLINFO Info(UINT_PTR id, LPSTR text = nullptr) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = parent.hwnd;
        ti.uId = id;
        ti.lpszText = text;
        return ti;
    }
    LRESULT AddTool(UINT_PTR id, RECT r, LPSTR text) {
        TOOLINFO ti = Info(id, text);
        ti.rect = r;
        return SendMessage(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void Relay(UINT msg, POINT p) {
        MSG m{parent.hwnd, msg, 0, MAKELPARAM(p.x, p.y), 0, {0, 0}};
        SendMessage(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        Pump();
    }
    // Relays a move and tells whether the tip stayed hidden for the delay: hidden just after, or shown only
    // once the delay had passed (a busy machine may be that slow to come back).
    bool HiddenForTheDelay(POINT p, std::chrono::milliseconds delay) {
        const auto start = std::chrono::steady_clock::now();
        Relay(WM_MOUSEMOVE, p);
        return Shown() == "(hidden)" || std::chrono::steady_clock::now() - start >= delay;
    }
    std::string Shown() {
        if (!IsWindowVisible(tips))
            return "(hidden)";
        char text[80] = "";
        GetWindowText(tips, text, sizeof text);
        return text;
    }

    ParentRecorder parent;
    HWND tips = nullptr;
};

TEST_F(TooltipTest, KeepsToolsAndAnswersAboutThem) {
    EXPECT_FALSE(AddTool(1, RECT{}, const_cast<LPSTR>("again"))); // the same tool twice
    EXPECT_EQ(SendMessage(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    char text[80] = "";
    TOOLINFO ti = Info(1, text);
    ASSERT_TRUE(SendMessage(tips, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_STREQ(text, "Open a file");
    EXPECT_EQ(ti.rect.bottom, 50);
    TOOLINFO update = Info(1, const_cast<LPSTR>("Save"));
    SendMessage(tips, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&update));
    ti = Info(1, text);
    SendMessage(tips, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, "Save");
    TTHITTESTINFO hit{};
    hit.hwnd = parent.hwnd;
    hit.pt = POINT{10, 70};
    ASSERT_TRUE(SendMessage(tips, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 2u);
    hit.pt = POINT{150, 10};
    EXPECT_FALSE(SendMessage(tips, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    struct Call {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT answer;
    };
    const Call calls[] = {
        {TTM_GETDELAYTIME, TTDT_INITIAL, 0, 500},  {TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000, 0},
        {TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 2000}, {TTM_SETDELAYTIME, TTDT_AUTOMATIC, 100, 0},
        {TTM_GETDELAYTIME, TTDT_RESHOW, 0, 20},    {TTM_SETMAXTIPWIDTH, 0, 200, -1},
        {TTM_GETMAXTIPWIDTH, 0, 0, 200},
    };
    for (const Call& c : calls)
        EXPECT_EQ(SendMessage(tips, c.msg, c.w, c.l), c.answer) << c.msg;
    RECT margin{5, 5, 5, 5}, back{};
    SendMessage(tips, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
    SendMessage(tips, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.left, 5);
    ti = Info(1);
    SendMessage(tips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessage(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(TooltipTest, RelayedMovesShowTheTipAfterTheDelay) {
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 40);
    parent.answer = [](NMHDR* nm, LRESULT*) {
        if (nm->code == TTN_GETDISPINFO)
            snprintf(reinterpret_cast<NMTTDISPINFO*>(nm)->szText, 80, "From the owner");
        return false;
    };
    parent.ignored.clear();
    EXPECT_TRUE(HiddenForTheDelay(POINT{10, 10}, std::chrono::milliseconds(40)));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Shown() == "Open a file"; }, std::chrono::seconds(10)));
    TOOLINFO current{};
    current.cbSize = sizeof current;
    ASSERT_TRUE(SendMessage(tips, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 1u); // the tool shown, described
    RECT r;
    GetWindowRect(tips, &r);
    EXPECT_GT(r.right - r.left, 20);
    // To the callback tool: the tip pops and the reshow delay starts.
    EXPECT_TRUE(HiddenForTheDelay(POINT{10, 70}, std::chrono::milliseconds(100))); // the reshow delay
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Shown() == "From the owner"; }, std::chrono::seconds(10)));
    std::vector<Note> n = parent.Take({TTN_SHOW, TTN_POP, TTN_GETDISPINFO});
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], (Note{TTN_SHOW, 1}));
    EXPECT_EQ(n[1], (Note{TTN_POP, 1}));
    EXPECT_EQ(n[2], (Note{TTN_GETDISPINFO, 2}));
    EXPECT_EQ(n[3], (Note{TTN_SHOW, 2}));
    // A press hides it and keeps it hidden while the pointer stays on the tool.
    Relay(WM_LBUTTONDOWN, POINT{10, 70});
    EXPECT_EQ(Shown(), "(hidden)");
    Relay(WM_MOUSEMOVE, POINT{12, 72});
    std::this_thread::sleep_for(std::chrono::milliseconds(80)); // past the delay, and still nothing shows
    Pump();
    EXPECT_EQ(Shown(), "(hidden)");
    // Inactive tooltips show nothing.
    SendMessage(tips, TTM_ACTIVATE, FALSE, 0);
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    Relay(WM_MOUSEMOVE, POINT{10, 10});
    EXPECT_EQ(Shown(), "(hidden)");
    SendMessage(tips, TTM_ACTIVATE, TRUE, 0);
    Relay(WM_MOUSEMOVE, POINT{10, 10});
    EXPECT_EQ(Shown(), "Open a file");
    Relay(WM_MOUSEMOVE, POINT{150, 10}); // off every tool
    EXPECT_EQ(Shown(), "(hidden)");
}

TEST_F(TooltipTest, TransparentToolsLetThePointerThrough) {
    TOOLINFO ti = Info(3, const_cast<LPSTR>("Skin button"));
    ti.uFlags = TTF_TRANSPARENT;
    ti.rect = RECT{200, 0, 300, 50};
    SendMessage(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    Relay(WM_MOUSEMOVE, POINT{210, 10});
    ASSERT_EQ(Shown(), "Skin button");
    RECT r;
    GetWindowRect(tips, &r);
    EXPECT_EQ(SendMessage(tips, WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTTRANSPARENT);
}

TEST_F(TooltipTest, SubclassedToolsRelayTheirOwnMouseMessages) {
    HWND button = parent.Child("Button", BS_PUSHBUTTON, RECT{150, 150, 250, 180}, 7);
    TOOLINFO ti = Info(reinterpret_cast<UINT_PTR>(button), const_cast<LPSTR>("Burn the disc"));
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ASSERT_TRUE(SendMessage(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    tlx::user::InputMouseMove(ScreenOf(button, POINT{10, 10}));
    Pump();
    EXPECT_EQ(Shown(), "Burn the disc");
    // Without the tool the button has its own procedure back and relays nothing.
    SendMessage(tips, TTM_POP, 0, 0);
    SendMessage(tips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(GetProp(button, "TlxTipWindow"), nullptr);
    tlx::user::InputMouseMove(ScreenOf(button, POINT{20, 12}));
    Pump();
    EXPECT_EQ(Shown(), "(hidden)");
    DestroyWindow(button);
}

// A tip shown beside a dialog (the "?" help of the encoding options) leaves the dialog active, even when
// the screen hands the tip its focus, so that the dialog is not raised over it.
TEST_F(TooltipTest, AShownTipLeavesItsOwnerActive) {
    SetActiveWindow(parent.hwnd);
    TOOLINFO ti = Info(1);
    SendMessage(tips, TTM_TRACKPOSITION, 0, MAKELPARAM(20, 20));
    SendMessage(tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    Pump();
    ASSERT_TRUE(IsWindowVisible(tips));
    tlx::user::InputFocus(tips, true);
    EXPECT_EQ(GetActiveWindow(), parent.hwnd);
    EXPECT_TRUE(GetWindowLong(tips, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

} // namespace

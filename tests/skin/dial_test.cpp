// The dial slider: value and knob geometry, keyboard wrap-around, clicks, drags and the check state,
// with synthesised input and a recording parent; the skinned look rendered to PNG.
#include "SkinTestSupport.h"
#include "platform/user/Render.h"
#include "skin/CRoundSliderCtrl.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace {

struct DialFixture : ::testing::Test {
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(80, 60, 300, 200);
        control = parent->Child("Static", 77, 20, 20, 61, 61); // a plain static: the dial takes the pointer itself
        ASSERT_TRUE(dial.TakeOver(control));
    }
    void TearDown() override {
        dial.UnsubclassWindow();
        parent.reset();
    }
    std::vector<UINT> Scrolls() {
        Pump();
        std::vector<UINT> out;
        out.swap(parent->scrolls);
        return out;
    }
    std::unique_ptr<RecordingParent> parent;
    HWND control = nullptr;
    CRoundSliderCtrl dial;
};

} // namespace

TEST_F(DialFixture, KnobSitsAtTheValuesAngle) {
    SendMessage(control, TBM_SETPOS, TRUE, 90);
    POINT k = dial.KnobCentre();
    EXPECT_GT(k.x, 30 + 10);
    EXPECT_EQ(k.y, 30);
    dial.SetInverted(true);
    k = dial.KnobCentre();
    EXPECT_LT(k.x, 30 - 10);
    EXPECT_EQ(k.y, 30);
    dial.SetInverted(false);
    SendMessage(control, TBM_SETPOS, TRUE, 0);
    k = dial.KnobCentre();
    EXPECT_EQ(k.x, 30);
    EXPECT_LT(k.y, 30 - 10);

    // A reversed range or a zero angle range has no angle of its own, and divides by nothing.
    SendMessage(control, TBM_SETRANGEMIN, FALSE, 10);
    SendMessage(control, TBM_SETRANGEMAX, FALSE, 5);
    k = dial.KnobCentre();
    EXPECT_EQ(k.x, 30);
    dial.SetAngleRange(0);
    dial.SetAngleMode(true);
    MoveTo(control, 50, 30);
    Button(control, 50, 30, true);
    Button(control, 50, 30, false);
    EXPECT_GE(dial.GetPos(), 5);
    EXPECT_LE(dial.GetPos(), 10);
}

TEST_F(DialFixture, KeysMoveByLineAndPageAndWrapAround) {
    SendMessage(control, TBM_SETPOS, TRUE, 3);
    const struct {
        UINT key;
        int expect;
        UINT code;
    } keys[] = {{VK_PRIOR, 353, TB_PAGEUP},
                {VK_NEXT, 3, TB_PAGEDOWN},
                {VK_LEFT, 2, TB_LINEUP},
                {VK_DOWN, 3, TB_LINEDOWN},
                {VK_HOME, 3, 99}};
    for (const auto& k : keys) {
        SendMessage(control, WM_KEYDOWN, k.key, 0);
        SendMessage(control, WM_KEYUP, k.key, 0);
        EXPECT_EQ(dial.GetPos(), k.expect) << k.key;
        const std::vector<UINT> s = Scrolls();
        if (k.code == 99) {
            EXPECT_TRUE(s.empty()) << "Home does nothing";
            continue;
        }
        ASSERT_EQ(s.size(), 2u) << k.key;
        EXPECT_EQ(s[0], k.code | ((UINT)k.expect << 16));
        EXPECT_EQ(s[1] & 0xFFFF, (UINT)TB_ENDTRACK);
    }
}

TEST_F(DialFixture, ClicksRightClicksAndDrags) {
    // A right click flips the check state and tells the parent, whatever the value.
    EXPECT_EQ(SendMessage(control, BM_GETCHECK, 0, 0), BST_CHECKED);
    Button(control, 30, 30, true, tlx::user::MouseButton::Right);
    Button(control, 30, 30, false, tlx::user::MouseButton::Right);
    EXPECT_EQ(SendMessage(control, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_EQ(parent->commands.size(), 1u);
    EXPECT_EQ(parent->commands[0].wParam, 77u);
    parent->commands.clear();

    // Vertical mode: a click without movement posts no position and, without a click command, nothing.
    MoveTo(control, 30, 30);
    Button(control, 30, 30, true);
    Button(control, 30, 30, false);
    EXPECT_TRUE(Scrolls().empty());
    EXPECT_TRUE(parent->commands.empty());
    dial.SetClickCommand(1);
    Button(control, 30, 30, true);
    Button(control, 30, 30, false);
    ASSERT_EQ(parent->commands.size(), 1u);
    EXPECT_EQ(parent->commands[0].wParam, 77u);

    // A vertical drag: up raises the value, tracking as it goes, and ends with the position.
    SendMessage(control, TBM_SETPOS, TRUE, 100);
    Button(control, 30, 30, true);
    EXPECT_EQ(GetCapture(), control);
    MoveTo(control, 30, 10);
    Button(control, 30, 10, false);
    EXPECT_EQ(dial.GetPos(), 100 + 20 * 360 / 200);
    const std::vector<UINT> s = Scrolls();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s.back() & 0xFFFF, (UINT)TB_THUMBPOSITION);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DialFixture, LosingTheCaptureMidDragShowsTheCursorAgain) {
    MoveTo(control, 30, 30);
    const int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    Button(control, 30, 30, true);
    ASSERT_TRUE(dial.IsDragging());
    SetCapture(parent->hwnd); // taken away, as by a message box
    EXPECT_FALSE(dial.IsDragging());
    const int after = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    EXPECT_EQ(after, before);
    ReleaseCapture();
    Button(control, 30, 30, false);
}

TEST(DialSkinned, CreatedByTheSkinManagerInTheSkinsLook) {
    ASSERT_TRUE(TheSkinManager().Init(SkinsFolder().c_str()));
    ASSERT_TRUE(TheSkinManager().LoadSkin("english"));
    RecordingParent parent(80, 60, 200, 90);
    SkinBindWindow(parent.hwnd, 0);
    HWND on = parent.Child("Static", 90, 20, 20, 80, 80, SS_NOTIFY);
    HWND off = parent.Child("Static", 91, 100, 20, 80, 80, SS_NOTIFY);
    for (HWND h : {on, off}) {
        tlxRoundSliderParams p;
        p.window = h;
        p.minimum = 0;
        p.maximum = 100;
        p.dialRadius = 16;
        p.knobRadius = 5;
        p.zeroAngle = 225;
        p.angleRange = 270;
        TheSkinManager().CreateRoundSlider(p);
        SendMessage(h, TBM_SETPOS, TRUE, h == on ? 30 : 80);
    }
    RECT r;
    GetClientRect(on, &r);
    EXPECT_EQ(r.right, 48) << "sized to the picture";
    SendMessage(off, BM_SETCHECK, 0, 0);
    Pump();
    RedrawWindow(parent.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/dial_slider.png";
    EXPECT_TRUE(tlx::user::RenderWindowToPng(parent.hwnd, path.c_str()));
}

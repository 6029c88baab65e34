// Zone windows driven by synthesised pointer input, with a recording parent (the commands of each zone)
// and a recording command owner (the state requests); renders of their states to PNG files.
#include "ConversionPage.h"
#include "SkinTestSupport.h"
#include "platform/user/Render.h"
#include "platform/win32/Locale.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"
#include "skin/tlxZoneWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <map>

using namespace skintest;

namespace {

// The conversion page's panel and progress display, bound as the main window binds them.
struct ZoneFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(TheSkinManager().Init(SkinsFolder().c_str()));
        ASSERT_TRUE(TheSkinManager().LoadSkin("english"));
        parent = std::make_unique<RecordingParent>(40, 30, 780, 200);
        SkinBindWindow(parent->hwnd, 0);
        panel = parent->Child("Button", 1286, 12, 8, 10, 10, BS_PUSHBUTTON);
        progress = parent->Child("Button", 1284, 12, 110, 10, 10, BS_PUSHBUTTON);
        BindConversionPanel(panel);
        BindConversionProgress(progress);
        Pump();
    }
    void TearDown() override { parent.reset(); }

    void Update(HWND control) {
        CCmdUI ui;
        ui.m_nID = (UINT)GetDlgCtrlID(control);
        ui.m_pOther = CWnd::FromHandle(control);
        EXPECT_EQ(TheSkinManager().OnCmdMsg(&owner, ui.m_nID, -1, &ui, nullptr), 0);
        Pump();
    }
    tlxZoneWnd& Zone(HWND control) { return *FindZoneWnd(control); }
    void Click(HWND control, int x, int y) {
        MoveTo(control, x, y);
        Button(control, x, y, true);
        Button(control, x, y, false);
    }
    std::vector<RecordingParent::Command> TakeCommands() {
        std::vector<RecordingParent::Command> out;
        out.swap(parent->commands);
        return out;
    }
    void Render(const char* name) {
        Pump();
        UpdateWindow(parent->hwnd);
        const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + name + ".png";
        EXPECT_TRUE(tlx::user::RenderWindowToPng(parent->hwnd, path.c_str()));
    }

    int Shown(HWND control, int zone) { return ShownState(Zone(control), zone); }
    // Whether the element's `state` picture stands in the control's picture at (left, top).
    bool ShowsAt(HWND control, int state, int left, int top, SIZE size) {
        const CxImage* picture = Zone(control).GetElement()->GetImage(state, false);
        const CxImage& back = Zone(control).BackBuffer();
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x)
                if ((back.GetPixel(left + x, top + y) & 0xFFFFFF) != (picture->GetPixel(x, y) & 0xFFFFFF))
                    return false;
        return true;
    }
    // How far, in percent of its width, a progress zone shows its filled picture along its middle row.
    int FilledUpTo(HWND control, int zone) {
        tlxSkinElement& element = *Zone(control).GetElement();
        const tlxSkinZone r = element.GetZoneRect(zone);
        const CxImage* filled = element.GetImage(tlxSkinElement::POS, false);
        const CxImage& back = Zone(control).BackBuffer();
        const int y = (r.top + r.bottom) / 2;
        int x = r.left;
        while (x < r.right && (back.GetPixel(x, y) & 0xFFFFFF) == (filled->GetPixel(x, y) & 0xFFFFFF))
            ++x;
        return ((x - r.left) * 100 + (r.right - r.left) / 2) / (r.right - r.left);
    }
    // The pixels of a zone written in the text colour.
    int TextPixels(HWND control, int zone) {
        tlxSkinElement& element = *Zone(control).GetElement();
        const tlxSkinZone r = element.GetZoneRect(zone);
        const CxImage& back = Zone(control).BackBuffer();
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += (back.GetPixel(x, y) & 0xFFFFFF) == 0xCCCCCC;
        return count;
    }

    std::unique_ptr<RecordingParent> parent;
    HWND panel = nullptr, progress = nullptr;
    Owner owner;
};

// Zone centres of the generated "convert_panel" (element coordinates).
const POINT kVcd{344, 23}, kSvcd{416, 23}, kDvd{488, 23}, kFile{52, 23}, kMovie{47, 69};

} // namespace

TEST_F(ZoneFixture, PushButtonsSendOnReleaseOverTheZoneTheyWerePressedIn) {
    Click(panel, kVcd.x, kVcd.y);
    auto sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, 1900u);
    EXPECT_EQ(sent[0].lParam, (LPARAM)panel);
    EXPECT_EQ(sent[0].capture, nullptr)
        << "the mouse is free when the command runs, so a dialog it opens gets the clicks";

    // Pressed on one zone, released over another: nothing.
    MoveTo(panel, kVcd.x, kVcd.y);
    Button(panel, kVcd.x, kVcd.y, true);
    EXPECT_EQ(Zone(panel).GetPressedZone(), 124);
    EXPECT_EQ(GetCapture(), panel) << "a press holds the capture";
    MoveTo(panel, kSvcd.x, kSvcd.y);
    Button(panel, kSvcd.x, kSvcd.y, false);
    EXPECT_TRUE(TakeCommands().empty());

    // Released far outside the window: the press still ends, without a command.
    MoveTo(panel, kVcd.x, kVcd.y);
    Button(panel, kVcd.x, kVcd.y, true);
    MoveTo(panel, -30, 400);
    Button(panel, -30, 400, false);
    EXPECT_EQ(Zone(panel).GetPressedZone(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(ZoneFixture, DisabledItemsNeitherHighlightNorSendAndUnansweredOnesStayEnabled) {
    owner.states[1902].enabled = false;
    Update(panel);
    EXPECT_NE(std::find(owner.asked.begin(), owner.asked.end(), 1510), owner.asked.end());
    EXPECT_EQ(Zone(panel).FindItem(208)->disabled, 1);
    EXPECT_EQ(Zone(panel).FindItem(124)->disabled, 0) << "a request nobody answers leaves the item enabled";
    EXPECT_EQ(Zone(panel).FindItem(124)->checked, 0);
    MoveTo(panel, kDvd.x, kDvd.y);
    EXPECT_EQ(Zone(panel).GetHoverZone(), 208);
    Button(panel, kDvd.x, kDvd.y, true);
    Button(panel, kDvd.x, kDvd.y, false);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(Zone(panel).GetPressedZone(), 0);
}

TEST_F(ZoneFixture, RepeatingButtonSendsAtOnceWhileHeldAndNotAtRelease) {
    TheSkinManager().BindElement(panel, "convert_panel")->AddItem(95, 1216, ZONE_BUTTON, 0, 100);
    MoveTo(panel, kFile.x, kFile.y);
    Button(panel, kFile.x, kFile.y, true);
    ASSERT_EQ(parent->commands.size(), 1u) << "sent at once";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (parent->commands.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        Pump();
    }
    ASSERT_EQ(parent->commands.size(), 3u) << "repeated by the timer";
    Button(panel, kFile.x, kFile.y, false);
    for (const auto& c : parent->commands)
        EXPECT_EQ(c.wParam, 1216u);
    EXPECT_EQ(parent->commands.size(), 3u) << "nothing more at release";
}

TEST_F(ZoneFixture, SliderPagesJumpsAndDragsWithThePositionInTheCommand) {
    owner.states[1510].slider = 40;
    Update(panel);
    ASSERT_EQ(Zone(panel).FindItem(165)->position, 40);
    const int y = 69;     // the slider zone spans x 540..704
    Click(panel, 545, y); // left of the thumb: a page down
    auto sent = TakeCommands();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, (WPARAM)((30 << 16) | 1510));
    EXPECT_EQ(Zone(panel).FindItem(165)->position, 30);

    // A right click jumps to the pointer.
    MoveTo(panel, 622, y);
    Button(panel, 622, y, true, tlx::user::MouseButton::Right);
    Button(panel, 622, y, false, tlx::user::MouseButton::Right);
    sent = TakeCommands();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, (WPARAM)((50 << 16) | 1510));

    // A drag on the thumb follows the pointer, holds the capture, and ends at a release anywhere.
    const int thumb = 540 + 164 * 50 / 100 + 4;
    MoveTo(panel, thumb, y);
    Button(panel, thumb, y, true);
    EXPECT_EQ(GetCapture(), panel);
    MoveTo(panel, 900, y); // past the end of the zone and of the control
    EXPECT_EQ(Zone(panel).FindItem(165)->position, 100);
    Button(panel, 900, y, false);
    EXPECT_EQ(GetCapture(), nullptr);
    MoveTo(panel, 560, y);
    EXPECT_EQ(Zone(panel).FindItem(165)->position, 100) << "the drag ended with the release";

    // Positions from outside are kept within 0..100.
    owner.states[1510].slider = 500;
    Update(panel);
    EXPECT_EQ(Zone(panel).FindItem(165)->position, 100);
}

TEST_F(ZoneFixture, ProgressDrawsItsFilledPartAndRedrawsOnlyOnChange) {
    owner.states[1172].progress = 55;
    owner.states[2300].text = "HOLIDAY.MPG";
    Update(progress);
    tlxZoneWnd& z = Zone(progress);
    EXPECT_EQ(z.FindItem(247)->position, 55);
    EXPECT_EQ(z.FindItem(214)->text, CString("HOLIDAY.MPG"));
    // Zone 247 spans x 324..584 at y 5..20: blue filled up to 55 %, the dark trough after.
    CxImage& back = z.BackBuffer();
    const DWORD filled = back.GetPixel(324 + 260 * 50 / 100, 12), empty = back.GetPixel(324 + 260 * 60 / 100, 12);
    EXPECT_GT(filled & 0xFF, 0x90u) << std::hex << filled;
    EXPECT_LT(empty & 0xFF, 0x40u) << std::hex << empty;

    // The same answer again draws nothing: a mark left in the back buffer survives.
    back.SetPixel(400, 12, 0xFF00FF);
    Update(progress);
    EXPECT_EQ(back.GetPixel(400, 12), 0xFF00FFu);
    owner.states[1172].progress = 20;
    Update(progress);
    EXPECT_NE(back.GetPixel(400, 12), 0xFF00FFu);
    EXPECT_LT(back.GetPixel(400, 12) & 0xFF, 0x40u);
}

TEST_F(ZoneFixture, ItemsAreDrawnAgainAfterResizeAndRebinding) {
    owner.states[1900].checked = true;
    Update(panel);
    const DWORD down = Zone(panel).BackBuffer().GetPixel(kVcd.x, kVcd.y - 12);
    const DWORD normal = Zone(panel).BackBuffer().GetPixel(kSvcd.x, kSvcd.y - 12);
    ASSERT_NE(down, normal) << "the checked format shows pressed";
    SetWindowPos(panel, nullptr, 0, 0, 300, 50, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(panel, nullptr, 0, 0, 754, 92, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Zone(panel).BackBuffer().GetPixel(kVcd.x, kVcd.y - 12), down);
    TheSkinManager().BindElement(panel, "convert_panel");
    EXPECT_EQ(Zone(panel).BackBuffer().GetPixel(kVcd.x, kVcd.y - 12), down);
}

// Zone windows on a page not shown yet make their pictures when the page is shown, with their items as
// they stand then: the page shows what windows bound and updated in sight show.
TEST_F(ZoneFixture, WindowsBoundOnAHiddenPageShowWhenShownWhatWindowsBoundInSightShow) {
    owner.states[1900].checked = true;
    owner.states[1929].enabled = false;
    owner.states[1510].slider = 65;
    owner.states[1172].progress = 40;
    owner.states[2300].text = "HOLIDAY.MPG";
    Update(panel);
    Update(progress);
    std::vector<DWORD> inSight, shown;
    int width = 0, height = 0;
    ASSERT_TRUE(tlx::user::GetWindowPixels(parent->hwnd, &inSight, &width, &height));

    RecordingParent later(40, 30, 780, 200);
    SkinBindWindow(later.hwnd, 0);
    const HWND page = later.Child("TlxSkinTestParent", 1, 0, 0, 780, 200);
    ShowWindow(page, SW_HIDE);
    SkinBindWindow(page, 0);
    const auto child = [page](int id, int y) {
        return CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 12, y, 10, 10, page,
                              (HMENU)(INT_PTR)id, nullptr, nullptr);
    };
    const HWND laterPanel = child(1286, 8), laterProgress = child(1284, 110);
    BindConversionPanel(laterPanel);
    BindConversionProgress(laterProgress);
    Update(laterPanel);
    Update(laterProgress);
    ShowWindow(page, SW_SHOW);
    Pump();
    ASSERT_TRUE(tlx::user::GetWindowPixels(later.hwnd, &shown, &width, &height));
    EXPECT_TRUE(shown == inSight) << "the page shown later differs from the windows made in sight";
}

TEST_F(ZoneFixture, RendersHoverPressedSliderAndProgressStates) {
    owner.states[1902].checked = true;
    owner.states[1155].checked = true;
    owner.states[1929].enabled = false;
    owner.states[1510].slider = 65;
    owner.states[1172].progress = 42;
    owner.states[1173].progress = 77;
    owner.states[2300].text = "HOLIDAY_2026.MPG";
    owner.states[1277].text = "00:01:12";
    owner.states[1279].text = "00:02:31";
    owner.states[1278].text = "00:04:40";
    owner.states[1280].text = "00:09:05";
    Update(panel);
    Update(progress);
    MoveTo(panel, kVcd.x, kVcd.y); // hovered
    Render("zone_window_states");
    // Each button zone shows the picture of its state: hovered, checked, disabled, or normal.
    const int vcd = 124, dvd = 208, movie = 175, disabled = 156, svcd = 162, file = 95;
    EXPECT_EQ(Shown(panel, vcd), tlxSkinElement::OVER);
    EXPECT_EQ(Shown(panel, dvd), tlxSkinElement::DOWN);
    EXPECT_EQ(Shown(panel, movie), tlxSkinElement::DOWN);
    EXPECT_EQ(Shown(panel, disabled), tlxSkinElement::DISABLED);
    EXPECT_EQ(Shown(panel, svcd), tlxSkinElement::NORMAL);
    EXPECT_EQ(Shown(panel, file), tlxSkinElement::NORMAL);

    // The slider's thumb stands at 65 % of its zone, and nowhere else.
    tlxSkinElement& element = *Zone(panel).GetElement();
    const tlxSkinZone slider = element.GetZoneRect(165);
    const SIZE thumb = element.GetSize(tlxSkinElement::POS);
    const int thumbLeft = slider.left + (slider.right - slider.left) * 65 / 100;
    const int thumbTop = slider.top + (slider.bottom - slider.top - thumb.cy) / 2;
    EXPECT_TRUE(ShowsAt(panel, tlxSkinElement::POS, thumbLeft, thumbTop, thumb));
    EXPECT_FALSE(
        ShowsAt(panel, tlxSkinElement::POS, slider.left + (slider.right - slider.left) * 30 / 100, thumbTop, thumb));

    // The progress bars are filled up to their positions, the trough after.
    EXPECT_EQ(FilledUpTo(progress, 247), 42);
    EXPECT_EQ(FilledUpTo(progress, 124), 77);
    // Every text is written inside its own zone in its colour.
    for (int zone : {214, 196, 164, 236, 212}) {
        SCOPED_TRACE(zone);
        EXPECT_GT(TextPixels(progress, zone), 20);
    }

    // Pressed on another zone: that one shows down, the one left shows normal again.
    MoveTo(panel, kFile.x, kFile.y);
    Button(panel, kFile.x, kFile.y, true);
    Render("zone_window_pressed");
    EXPECT_EQ(Shown(panel, file), tlxSkinElement::DOWN);
    EXPECT_EQ(Shown(panel, vcd), tlxSkinElement::NORMAL);
    Button(panel, kFile.x, kFile.y, false);
    EXPECT_EQ(Shown(panel, file), tlxSkinElement::OVER);
}

TEST(ZoneWindow, AOnePixelSliderZoneAndPositionsFromOutsideStayInRange) {
    TempFolder dir;
    dir.WriteText("T/skin.ini", "[Module]\n");
    dir.Write("T/one.bmp", Solid(20, 10, 0x303030));
    dir.Write("T/one_POS.bmp", Solid(3, 4, 0xFFFFFF));
    std::vector<BYTE> levels(20 * 10, 0);
    for (int y = 0; y < 10; ++y) {
        levels[y * 20 + 5] = 200; // a slider one pixel wide
        for (int x = 10; x < 18; ++x)
            levels[y * 20 + x] = 90; // a progress bar
    }
    dir.Write("T/one_ZONES.bmp", Grey(20, 10, levels));
    ASSERT_TRUE(TheSkinManager().Init(dir.windows().c_str()));
    ASSERT_TRUE(TheSkinManager().LoadSkin("T"));
    RecordingParent parent(30, 30, 100, 50);
    HWND control = parent.Child("Button", 5, 4, 4, 10, 10);
    iZoneWnd* items = TheSkinManager().BindElement(control, "one");
    items->AddItem(200, 900, ZONE_SLIDER, 0, 0);
    items->AddItem(90, 901, ZONE_PROGRESS, 0, 0);
    Pump();
    MoveTo(control, 5, 5);
    Button(control, 5, 5, true);
    MoveTo(control, 6, 5);
    Button(control, 6, 5, false);
    ASSERT_FALSE(parent.commands.empty());
    const int position = (int)(parent.commands[0].wParam >> 16);
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 100);

    Owner owner;
    owner.states[901].progress = 250;
    owner.states[900].slider = -40;
    CCmdUI ui;
    ui.m_nID = 5;
    ui.m_pOther = CWnd::FromHandle(control);
    TheSkinManager().OnCmdMsg(&owner, 5, -1, &ui, nullptr);
    EXPECT_EQ(FindZoneWnd(control)->FindItem(90)->position, 100);
    EXPECT_EQ(FindZoneWnd(control)->FindItem(200)->position, 0);
}

TEST_F(ZoneFixture, HoveringAButtonShowsItsCommandsString) {
    const LCID before = GetThreadLocale();
    SetThreadLocale(0x0409);
    TheSkinManager().BindElement(panel, "convert_panel")->AddItem(95, 1216, ZONE_BUTTON, 0, 0);
    MoveTo(panel, kFile.x, kFile.y);
    EXPECT_EQ(Zone(panel).GetTipText(), CString("Add Movie File"));
    MoveTo(panel, 3, 3); // the panel's edge, outside every zone
    EXPECT_EQ(Zone(panel).GetTipText(), CString(""));
    SetThreadLocale(before);
}

TEST_F(ZoneFixture, EveryZoneOfThePanelSendsItsCommand) {
    tlxZoneWnd& z = Zone(panel);
    const int zones[][2] = {{95, 1216},  {116, 1223}, {100, 1504}, {124, 1900}, {162, 1901}, {208, 1902},
                            {229, 1903}, {161, 1928}, {156, 1929}, {50, 1509},  {160, 2306}, {175, 1155},
                            {206, 1149}, {225, 1150}, {91, 2318},  {92, 2321},  {86, 1506},  {165, 1510}};
    for (const auto& entry : zones) {
        tlxSkinElement* e = z.GetElement();
        const tlxSkinZone r = e->GetZoneRect(entry[0]);
        Click(panel, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const auto sent = TakeCommands();
        ASSERT_FALSE(sent.empty()) << "zone " << entry[0];
        EXPECT_EQ(LOWORD(sent.back().wParam), entry[1]) << "zone " << entry[0];
    }
}

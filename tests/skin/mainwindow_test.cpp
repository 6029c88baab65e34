// The program's skin on a window laid out like the main window's conversion page: controls placed by
// skinpos.ini, bound to the element sets with the main window's zones, and rendered in both languages.
#include "ConversionPage.h"
#include "SkinTestSupport.h"
#include "platform/user/Render.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"
#include "skin/tlxZoneWnd.h"

#include <array>
#include <initializer_list>

#include <gtest/gtest.h>

using namespace skintest;

namespace {

// GetWindowRect answers in screen coordinates, so both corners are mapped into the client area of
// the control's parent, the RECT being passed as two POINTs. The result can then be compared
// directly with positions stated relative to the parent, as skinpos.ini states them.
RECT PlacedRect(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), (POINT*)&r, 2);
    return r;
}

// Whether the window's picture shows the zone window's own picture where the control lies.
bool ShowsZoneWindow(HWND main, HWND control) {
    // The control must already be bound to an element, because the result of FindZoneWnd is used
    // without a null check. A picture that cannot be read counts as not shown.
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    if (!tlx::user::GetWindowPixels(main, &pixels, &width, &height))
        return false;
    RECT window, at;
    GetWindowRect(main, &window);
    GetWindowRect(control, &at);
    const CxImage& back = FindZoneWnd(control)->BackBuffer();
    for (int y = 0; y < back.GetHeight(); ++y)
        for (int x = 0; x < back.GetWidth(); ++x) {
            // Both rectangles are in screen coordinates, so their difference is the control's
            // place inside the main window's picture. A buffer pixel that falls beyond the right
            // or bottom edge of that picture fails the comparison instead of being skipped. The
            // top byte is masked off, so only the colour counts.
            const int wx = at.left - window.left + x, wy = at.top - window.top + y;
            if (wx >= width || wy >= height ||
                (pixels[size_t(wy) * width + wx] & 0xFFFFFF) != (back.GetPixel(x, y) & 0xFFFFFF))
                return false;
        }
    return true;
}

// The conversion page in one language, rendered to `png`; `panelPicture` gets the pixels of its panel.
void RenderConversionPage(const char* skin, const char* png, std::vector<DWORD>& panelPicture) {
    // The function returns void because a fatal gtest assertion leaves it with a plain return.
    // That ends only this function: the calling test goes on, with whatever the pixel vector held
    // before.
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(SkinsFolder().c_str()));
    ASSERT_TRUE(m.LoadSkin(skin));
    RecordingParent main(0, 0, 778, 568);
    SkinSetMainWindow(main.hwnd);
    HWND tabs = main.Child("Button", 1202, 0, 0, 10, 10, BS_PUSHBUTTON);
    HWND holder = main.Child("Static", 1282, 0, 0, 10, 10);
    SkinBindWindow(main.hwnd, 0);
    CWnd* mainWnd = CWnd::FromHandle(main.hwnd);
    // PlaceControl comes before BindElement here and for the page's controls: the position comes
    // from skinpos.ini, and binding then gives the zone window the size of its picture.
    m.PlaceControl(mainWnd, 1202);
    iZoneWnd* tabItems = m.BindElement(tabs, "tabs");
    // Each item ties a zone level to a command id. States are set by command and read back by
    // zone: checking command 32829 further down must show up as zone 255 being DOWN.
    tabItems->AddItem(127, 32830, ZONE_BUTTON, 0, 0);
    tabItems->AddItem(195, 32831, ZONE_BUTTON, 0, 0);
    tabItems->AddItem(255, 32829, ZONE_BUTTON, 0, 0);
    m.PlaceControl(mainWnd, 1282);
    // The hidden placeholder supplies the page's position and size. The page is a borderless
    // child, so its children are placed relative to this origin: the panel at 12, 334 in the page
    // lies at 13, 378 in the main window.
    const RECT place = PlacedRect(holder);
    EXPECT_EQ(place.left, 1);
    EXPECT_EQ(place.top, 44);
    ShowWindow(holder, SW_HIDE); // as in the main window, the placeholder is never shown

    // The page: a child window over the placeholder, bound like the main window binds its pages.
    HWND page =
        CreateWindowEx(0, "TlxSkinTestParent", "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                       place.right - place.left, place.bottom - place.top, main.hwnd, nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 10, 10, page, (HMENU)1249,
                               nullptr, nullptr);
    HWND control =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1201, nullptr, nullptr);
    HWND progress =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1284, nullptr, nullptr);
    HWND panel =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1286, nullptr, nullptr);
    CWnd* pageWnd = CWnd::FromHandle(page);
    for (int id : {1249, 1201, 1284, 1286})
        m.PlaceControl(pageWnd, id);
    SkinBindWindow(page, 0);
    iZoneWnd* c = m.BindElement(control, "convert_control");
    // Only the first entry spells out std::pair; the other braces take their type from it. At
    // least one entry must name the type, or the list's element type cannot be deduced.
    for (const auto& z : {std::pair{36, 32800}, {225, 32801}, {160, 32802}, {255, 2258}})
        c->AddItem(z.first, z.second, ZONE_BUTTON, 0, 0);
    BindConversionPanel(panel);
    BindConversionProgress(progress);

    // The list is bound to no element and so keeps the height it was placed with. Its bottom edge
    // at 326 ends 8 pixels above the panel's top at 334.
    const RECT panelRect = PlacedRect(panel);
    EXPECT_EQ(panelRect.left, 12);
    EXPECT_EQ(panelRect.top, 334);
    EXPECT_EQ(panelRect.right - panelRect.left, 754) << "a zone window takes its picture's size";
    EXPECT_EQ(PlacedRect(list).bottom, 8 + 318);

    // The current module's tab and the format checked, the progress display filled.
    Owner owner;
    // The owner's states are keyed by command id, not by zone level. They have to be complete
    // before the update loop below, which is what carries them to the zones.
    for (int checked : {32829, 1902, 1155})
        owner.states[checked].checked = true;
    owner.states[1172].progress = 64;
    owner.states[1173].progress = 23;
    owner.states[1510].slider = 50;
    const std::pair<int, const char*> texts[] = {
        {2300, "HOLIDAY_2026.MPG"}, {1277, "00:03:12"}, {1279, "00:01:48"}, {1278, "00:07:40"}, {1280, "00:22:05"}};
    for (const auto& t : texts)
        owner.states[t.first].text = t.second;
    owner.states[1504].enabled = false;
    // The test runs the command update itself: -1 is MFC's CN_UPDATE_COMMAND_UI, and the CCmdUI
    // carries the control's id and window. One call is made for each zone window, after its items
    // were added, since an item added later would miss this pass.
    for (HWND h : {tabs, control, panel, progress}) {
        CCmdUI ui;
        ui.m_nID = (UINT)GetDlgCtrlID(h);
        ui.m_pOther = CWnd::FromHandle(h);
        m.OnCmdMsg(&owner, ui.m_nID, -1, &ui, nullptr);
    }
    // The pointer is moved before the redraw so that the lit format is part of the rendered
    // picture; zone 162 is expected to be OVER further down.
    MoveTo(panel, 416, 23); // hover over SVCD
    RedrawWindow(main.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + png;
    EXPECT_TRUE(tlx::user::RenderWindowToPng(main.hwnd, path.c_str()));

    // The window shows each zone window as drawn, in its states: the module's tab and the checked
    // formats down, the disabled button greyed, the format under the pointer lit.
    for (HWND h : {tabs, control, panel, progress})
        EXPECT_TRUE(ShowsZoneWindow(main.hwnd, h)) << GetDlgCtrlID(h);
    // Zone 255 carries the checked command 32829 and is DOWN, while zone 127 carries 32830, which
    // was left unchecked, and stays NORMAL.
    EXPECT_EQ(ShownState(*FindZoneWnd(tabs), 255), tlxSkinElement::DOWN);
    EXPECT_EQ(ShownState(*FindZoneWnd(tabs), 127), tlxSkinElement::NORMAL);
    EXPECT_EQ(ShownState(*FindZoneWnd(panel), 208), tlxSkinElement::DOWN);
    EXPECT_EQ(ShownState(*FindZoneWnd(panel), 175), tlxSkinElement::DOWN);
    EXPECT_EQ(ShownState(*FindZoneWnd(panel), 100), tlxSkinElement::DISABLED);
    EXPECT_EQ(ShownState(*FindZoneWnd(panel), 162), tlxSkinElement::OVER);
    EXPECT_EQ(ShownState(*FindZoneWnd(panel), 124), tlxSkinElement::NORMAL);
    // This is a reference to the zone window's own buffer, so the pixels are copied out, row by
    // row and without the top byte, before the page and its children are destroyed.
    const CxImage& back = FindZoneWnd(panel)->BackBuffer();
    panelPicture.clear();
    for (int y = 0; y < back.GetHeight(); ++y)
        for (int x = 0; x < back.GetWidth(); ++x)
            panelPicture.push_back(back.GetPixel(x, y) & 0xFFFFFF);
    DestroyWindow(page);
    // The main window belongs to this call, so the skin code must not keep its handle; the next
    // language registers a new one.
    SkinSetMainWindow(nullptr);
}

} // namespace

// The sizes are compared first, so that panels of different dimensions are not mistaken for panels
// with different labels. After that a single differing pixel is enough.
TEST(MainWindowSkin, ConversionPageInEnglishAndGerman) {
    std::vector<DWORD> english, german;
    RenderConversionPage("english", "main_window_english.png", english);
    RenderConversionPage("german", "main_window_german.png", german);
    ASSERT_EQ(english.size(), german.size());
    EXPECT_NE(english, german) << "the panel's labels are in each skin's language";
}

TEST(MainWindowSkin, PlayerPage) {
    // This registers the common control classes; without it the creation of the TRACKBAR_CLASS
    // slider below could fail.
    InitCommonControls();
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(SkinsFolder().c_str()));
    ASSERT_TRUE(m.LoadSkin("english"));
    RecordingParent main(0, 0, 778, 568);
    SkinSetMainWindow(main.hwnd);
    SkinBindWindow(main.hwnd, 0);
    // The page gets fixed coordinates here instead of a placeholder's. Starting at 44 with a
    // height of 524, it ends at 568, the height given to the main window.
    HWND page = CreateWindowEx(0, "TlxSkinTestParent", "", WS_CHILD | WS_VISIBLE, 1, 44, 776, 524, main.hwnd, nullptr,
                               nullptr, nullptr);
    // The controls start as 10 x 10 squares in the corner and get their real place from
    // PlaceControl. A child's id travels in the menu parameter, hence the cast through INT_PTR,
    // which widens it to the size of a handle.
    auto child = [&](const char* cls, int id, DWORD style) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, page, (HMENU)(INT_PTR)id,
                              nullptr, nullptr);
    };
    HWND buttons = child("Button", 1210, 0), audio = child("Button", 1201, 0), tracks = child("Button", 1292, 0);
    HWND panel = child("Static", 1382, WS_CLIPSIBLINGS), slider = child(TRACKBAR_CLASS, 1024, TBS_ENABLESELRANGE);
    HWND video = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 12, 8, 540, 334, page, (HMENU)1204,
                                nullptr, nullptr);
    HWND playlist = child("Static", 1206, SS_NOTIFY);
    CWnd* pageWnd = CWnd::FromHandle(page);
    // Control 1204, the video area, is not in this list and so keeps the rectangle it was created
    // with.
    for (int id : {1210, 1201, 1292, 1382, 1024, 1206})
        m.PlaceControl(pageWnd, id);
    // MAKELONG puts the minimum in the low word and the maximum in the high word. The selection
    // from 0 to 13 ends at the position, and only the last message asks for a redraw.
    SendMessage(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    SendMessage(slider, TBM_SETSEL, FALSE, MAKELONG(0, 13));
    SendMessage(slider, TBM_SETPOS, TRUE, 13);
    // The page is bound before its panel is, so the static 1382 is already skinned as a label when
    // BindElement reaches it. The order matters, because the check on FindZoneWnd below covers
    // exactly this change.
    SkinBindWindow(page, 0);
    // Zone, command and repeat period of each push button, as the main window adds them.
    auto addButtons = [&](HWND control, const char* element, std::initializer_list<std::array<int, 3>> zones) {
        iZoneWnd* items = m.BindElement(control, element);
        for (const auto& z : zones)
            items->AddItem(z[0], z[1], ZONE_BUTTON, 0, z[2]);
    };
    addButtons(buttons, "btn_player",
               {{110, 435, 0},
                {129, 430, 0},
                {119, 32813, 0},
                {44, 2271, 0},
                {53, 2276, 200},
                {62, 2275, 200},
                {72, 2270, 0},
                {81, 416, 0},
                {90, 417, 0},
                {100, 418, 0}});
    addButtons(audio, "audio_control",
               {{66, 2271, 500},
                {127, 2270, 500},
                {96, 2273, 300},
                {255, 1084, 0},
                {37, 2272, 300},
                {36, 32829, 0},
                {225, 32830, 0},
                {160, 32831, 0}});
    addButtons(tracks, "tracks_buttons", {{96, 2253, 0}, {128, 1081, 0}, {164, 2271, 0}, {192, 2270, 0}});
    iZoneWnd* p = m.BindElement(panel, "player_panel");
    const struct {
        int zone, command;
        const char* text;
        COLORREF colour;
        UINT format;
    } texts[] = {{212, 1051, "", RGB(204, 204, 204), 0x25},
                 {169, 1060, "", RGB(204, 204, 204), 0x25},
                 {242, 8011, "POSITION:", RGB(218, 94, 94), 0x26},
                 {115, 8010, "LENGTH:", RGB(218, 94, 94), 0x26}};
    // A text item needs its own caption, colours and format, so it goes through the item structure
    // instead of AddItem. A fresh structure for each row keeps one row's values out of the next.
    for (const auto& x : texts) {
        tlxZoneItem item;
        item.zone = x.zone;
        item.command = x.command;
        item.kind = ZONE_TEXT;
        item.text = x.text;
        item.textColor = x.colour;
        item.disabledTextColor = RGB(94, 94, 218);
        item.textFormat = x.format;
        p->AddItemEx(&item);
    }
    Owner owner;
    owner.states[32830].checked = owner.states[435].checked = true;
    owner.states[1051].text = "00:12:31";
    owner.states[1060].text = "01:34:02";
    // The same command sits on several controls: 2270 belongs to zone 72 of the player buttons,
    // zone 127 of the audio control and zone 192 of the track buttons, so this one state is
    // offered to all three.
    owner.states[2270].enabled = false;
    for (HWND h : {buttons, audio, tracks, panel}) {
        CCmdUI ui;
        ui.m_nID = (UINT)GetDlgCtrlID(h);
        ui.m_pOther = CWnd::FromHandle(h);
        m.OnCmdMsg(&owner, ui.m_nID, -1, &ui, nullptr);
    }
    ASSERT_NE(FindZoneWnd(panel), nullptr) << "a static already skinned as a label becomes a zone window";
    // Zone 212 was added with an empty text and command 1051, so the time can only have come from
    // the owner through the update loop.
    EXPECT_EQ(FindZoneWnd(panel)->FindItem(212)->text, CString("00:12:31"));
    RECT r = PlacedRect(buttons);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.right - r.left, 540);
    EXPECT_EQ(PlacedRect(slider).bottom - PlacedRect(slider).top, 18);
    MoveTo(buttons, 170, 22); // hover over pause
    RedrawWindow(main.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/main_window_player.png";
    EXPECT_TRUE(tlx::user::RenderWindowToPng(main.hwnd, path.c_str()));
    (void)video;
    (void)playlist;
    DestroyWindow(page);
    SkinSetMainWindow(nullptr);
}

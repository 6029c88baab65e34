// Skinned windows and their children: binding, the composite background with group and control frames,
// the background messages through nested child dialogs, the skinned controls, and a rendered dialog.
#include "SkinTestSupport.h"
#include "platform/user/Render.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinSlider.h"
#include "skin/tlxSkinWindow.h"
#include "foundation/wnd/xListCtrl.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace {

// Drives skinned windows with ordinary window messages and checks the pixels, styles, sizes and
// records that result. The fixture loads a skin and creates a fresh parent window. Tests that look
// at skinned controls create them, and set their item values, before SkinBindWindow runs on the
// parent, since that call turns the existing children into skinned ones. Backgrounds are then read
// from each window's composite, and control states through messages or the attached C++ objects.
// The skin manager, the main window and g_skinDrawBackground are global, so TearDown puts the last
// two back for the next test.
struct SkinnedDialog : ::testing::Test {
    void SetUp() override {
        InitCommonControls();
        // A failed assertion here skips the test body, but TearDown still runs, so it has to cope
        // with a null dlg.
        ASSERT_TRUE(TheSkinManager().Init(SkinsFolder().c_str()));
        ASSERT_TRUE(TheSkinManager().LoadSkin("english"));
        dlg = std::make_unique<RecordingParent>(60, 40, 420, 260);
        // Owner-drawn children are drawn through the framework's reflection, as in the program's dialogs.
        frame.SubclassWindow(dlg->hwnd);
        // Backgrounds are anchored at this window, so its position (60, 40) is the zero point for
        // the offsets expected of other windows.
        SkinSetMainWindow(dlg->hwnd);
    }
    void TearDown() override {
        // Detaches the wrapper while the handle is still valid; dlg.reset() comes after it.
        frame.UnsubclassWindow();
        dlg.reset();
        SkinSetMainWindow(nullptr);
        g_skinDrawBackground = 1;
    }
    // Forces the erase and paint of the parent and its children at once, then pumps what is still
    // queued, so the picture shows a settled state. Only the writing of the file is checked, not
    // its contents.
    void Render(const char* name) {
        RedrawWindow(dlg->hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + name + ".png";
        EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg->hwnd, path.c_str()));
    }
    std::unique_ptr<RecordingParent> dlg;
    CWnd frame;
};

// GetClientRect gives left and top as 0, so half of right and bottom is the centre. The pointer
// moves there first, so the control sees it arrive before the press.
void Click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    MoveTo(control, r.right / 2, r.bottom / 2);
    Button(control, r.right / 2, r.bottom / 2, true);
    Button(control, r.right / 2, r.bottom / 2, false);
}

// Plain sum of the three colour bytes, 0 to 765. The order of red and blue does not matter, and
// the top byte is ignored.
DWORD Brightness(DWORD c) {
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
}

} // namespace

TEST_F(SkinnedDialog, GroupBoxesBecomeFramesOfTheCompositeAndEditsGetFrames) {
    HWND group = dlg->Child("Button", 300, 10, 10, 200, 80, BS_GROUPBOX, "Output");
    HWND edit = dlg->Child("Edit", 301, 20, 40, 120, 24, ES_AUTOHSCROLL);
    // Replaces the whole extended style, so the client edge is there for binding to remove.
    SetWindowLong(edit, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    SkinBindWindow(dlg->hwnd, 0);
    tlxSkinWindow* r = FindSkinWindow(dlg->hwnd);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(IsWindowVisible(group));
    EXPECT_NE(r->groupBoxes.Find(group), nullptr);
    EXPECT_NE(r->frames.Find(edit), nullptr);
    EXPECT_EQ(GetWindowLong(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    RECT er;
    GetWindowRect(edit, &er);
    // Binding cuts the height from 24 to 16 and leaves the width at 120.
    EXPECT_EQ(er.bottom - er.top, 16);
    EXPECT_EQ(er.right - er.left, 120);

    // Caption strip (level 210) is brighter than the frame interior (80), which is brighter than the
    // plain background; the caption text is drawn white into the mask, so it shows the foreground fully.
    const CxImage& c = r->composite;
    ASSERT_TRUE(c.IsValid());
    // The group box covers x 10 to 210 and y 10 to 90. The second point avoids the edit, which
    // starts at (20, 40) and is 120 wide, and the third lies outside the box.
    const DWORD strip = c.GetPixel(150, 13), interior = c.GetPixel(190, 80), outside = c.GetPixel(300, 150);
    EXPECT_GT(Brightness(strip), Brightness(interior));
    EXPECT_GT(Brightness(interior), Brightness(outside));
    // Searches the strip one pixel inside the box. The margin of 6 is on the sum of three
    // channels, about 2 each, so slight shading of the strip does not pass for text.
    bool textSeen = false;
    for (int x = 11; x < 209; ++x)
        for (int y = 11; y < 25; ++y)
            textSeen = textSeen || Brightness(c.GetPixel(x, y)) > Brightness(strip) + 6;
    EXPECT_TRUE(textSeen) << "the caption text shows in the strip";
}

TEST_F(SkinnedDialog, BindingTwiceKeepsTheFirstProcedureAndARecordGoesWithItsWindow) {
    SkinBindWindow(dlg->hwnd, 0);
    // If a second bind stored the current procedure as the old one, the skinned procedure would
    // end up forwarding messages to itself.
    const WNDPROC first = FindSkinWindow(dlg->hwnd)->oldProc;
    const LONG_PTR skinned = GetWindowLongPtr(dlg->hwnd, GWLP_WNDPROC);
    SkinBindWindow(dlg->hwnd, 0);
    EXPECT_EQ(FindSkinWindow(dlg->hwnd)->oldProc, first);
    EXPECT_EQ(GetWindowLongPtr(dlg->hwnd, GWLP_WNDPROC), skinned);

    HWND page = dlg->Child("Static", 400, 5, 5, 50, 50);
    SkinBindWindow(page, 0);
    ASSERT_NE(FindSkinWindow(page), nullptr);
    // Handles can be reused by the system, so a record left behind could be found for an unrelated
    // window.
    DestroyWindow(page);
    EXPECT_EQ(FindSkinWindow(page), nullptr) << "the record is dropped with its window";
}

TEST_F(SkinnedDialog, NestedChildDialogsTakeTheHoldersPictureAtTheSumOfTheirPositions) {
    SkinBindWindow(dlg->hwnd, 0);
    HWND outer = dlg->Child("Static", 500, 30, 20, 300, 200);
    HWND inner =
        CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 7, 9, 100, 80, outer, nullptr, nullptr, nullptr);
    SkinBindWindow(outer, 0);
    SkinBindWindow(inner, 0);
    POINT acc{0, 0};
    // Turns the inner window's corner into the outer one's coordinates, giving (7, 9). The message
    // handler then adds the outer window's own position (30, 20) to the same POINT, which makes
    // (37, 29).
    MapWindowPoints(inner, outer, &acc, 1);
    // The answer is a pointer to the holder's own composite, not a copy, as the next check shows
    // by comparing addresses.
    auto* picture = (CxImage*)SendMessage(outer, WM_SKIN_GETBACKGROUND, (WPARAM)&acc, 0);
    EXPECT_EQ(picture, &FindSkinWindow(dlg->hwnd)->composite);
    EXPECT_EQ(acc.x, 37);
    EXPECT_EQ(acc.y, 29);
    EXPECT_EQ(SendMessage(outer, WM_SKIN_GETBACKGROUND, (WPARAM)&acc, 1), 0) << "lParam must be 0";

    // The inner dialog paints the holder's pixels that lie behind it.
    Canvas c(100, 80);
    // Erasing into a separate canvas makes the result readable without the screen. Its pixel (3,
    // 4) plus the offset (37, 29) is the holder's pixel (40, 33).
    SendMessage(inner, WM_ERASEBKGND, (WPARAM)c.dc(), 0);
    EXPECT_EQ(c.At(3, 4), picture->GetPixel(40, 33));
}

TEST_F(SkinnedDialog, BackgroundSwitchKeepsOldPixelsButANewCompositeIsAlwaysTiled) {
    g_skinDrawBackground = 0;
    SkinBindWindow(dlg->hwnd, 0);
    tlxSkinWindow* r = FindSkinWindow(dlg->hwnd);
    SendMessage(dlg->hwnd, WM_SIZE, 0, 0);
    // The dialog is the main window, so its offset is zero and the same coordinates apply to the
    // background and the composite.
    const DWORD tiled = TheSkinManager().Background().GetPixel(5, 5);
    EXPECT_EQ(r->composite.GetPixel(5, 5), tiled) << "a composite just created is never left black";
    // A magenta mark shows whether Rebuild tiles again: it survives while the switch is 0 and is
    // overwritten once it is 1.
    r->composite.SetPixel(5, 5, 0xFF00FF);
    r->Rebuild();
    EXPECT_EQ(r->composite.GetPixel(5, 5), 0xFF00FFu) << "with the switch at 0 old pixels stay";
    g_skinDrawBackground = 1;
    r->Rebuild();
    EXPECT_EQ(r->composite.GetPixel(5, 5), tiled);
}

TEST_F(SkinnedDialog, LabelsKeepTheirOwnText) {
    HWND label = dlg->Child("Static", 600, 10, 10, 120, 20, 0, "Hello");
    SkinBindWindow(dlg->hwnd, 0);
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(SendMessage(label, WM_GETTEXT, 0, (LPARAM)buffer), 0);
    EXPECT_EQ(std::string(buffer), "xxxxxxx") << "a zero-length buffer receives nothing";
    // The size counts the terminator, so 4 leaves room for three characters, and the return value
    // leaves the terminator out.
    EXPECT_EQ(SendMessage(label, WM_GETTEXT, 4, (LPARAM)buffer), 3);
    EXPECT_EQ(std::string(buffer), "Hel");
    // Clears pending painting, so an update region found later can only come from SetWindowText.
    Pump();
    UpdateWindow(label);
    SetWindowText(label, "Hello");
    RECT update;
    EXPECT_FALSE(GetUpdateRect(label, &update, FALSE)) << "the same text does not repaint";
    SetWindowText(label, "World");
    EXPECT_TRUE(GetUpdateRect(label, &update, FALSE));
    EXPECT_EQ(SendMessage(label, WM_GETTEXTLENGTH, 0, 0), 5);
}

TEST_F(SkinnedDialog, RadioCheckAndCellButtonsBehaveLikeTheStandardOnes) {
    // Set before binding, which decides then whether the button becomes a cell button.
    TheSkinManager().SetItemValue(703, 5);
    HWND r1 = dlg->Child("Button", 701, 10, 10, 120, 20, BS_AUTORADIOBUTTON | WS_GROUP, "One");
    HWND r2 = dlg->Child("Button", 702, 10, 34, 120, 20, BS_AUTORADIOBUTTON, "Two");
    HWND push = dlg->Child("Button", 703, 200, 10, 80, 24, BS_PUSHBUTTON, "Go");
    HWND box = dlg->Child("Button", 704, 10, 60, 150, 21, BS_AUTOCHECKBOX, "Burn");
    SkinBindWindow(dlg->hwnd, 0);
    // Radio buttons here are skinned buttons only with an item value; the check box always is.
    auto* check = dynamic_cast<tlxCheckBox*>(CWnd::FromHandlePermanent(box));
    // FromHandlePermanent finds only an object already attached to the handle, and the cast gives
    // null for another class, so this proves which control binding chose.
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(SendMessage(box, BM_SETCHECK, 2, 0), 0);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "indeterminate is not checked";
    Click(box);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Looks through all recorded commands, because the parent may have received other
    // notifications besides the click.
    bool clicked = false;
    for (const auto& c : dlg->commands)
        clicked = clicked || (LOWORD(c.wParam) == 704 && HIWORD(c.wParam) == BN_CLICKED);
    EXPECT_TRUE(clicked);

    auto* button = dynamic_cast<tlxSkinButton*>(CWnd::FromHandlePermanent(push));
    ASSERT_NE(button, nullptr);
    RECT pr;
    GetWindowRect(push, &pr);
    // The cell button gives up its 80 x 24 size for 32 x 32.
    EXPECT_EQ(pr.right - pr.left, 32);
    EXPECT_EQ(pr.bottom - pr.top, 32);
    char text[16] = "x";
    GetWindowText(push, text, sizeof text);
    EXPECT_STREQ(text, "") << "a cell button shows no text";
    EXPECT_EQ(CWnd::FromHandlePermanent(r1), nullptr) << "no item value: left alone";
    (void)r2;
}

TEST_F(SkinnedDialog, ARadioCheckedByAClickClearsTheOthersOfItsGroup) {
    TheSkinManager().SetItemValue(711, 8);
    TheSkinManager().SetItemValue(712, 9);
    // WS_GROUP starts the group here; the second button lacks it and so belongs to the same group.
    HWND r1 = dlg->Child("Button", 711, 10, 10, 40, 40, BS_AUTORADIOBUTTON | WS_GROUP);
    HWND r2 = dlg->Child("Button", 712, 60, 10, 40, 40, BS_AUTORADIOBUTTON);
    SkinBindWindow(dlg->hwnd, 0);
    SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    ASSERT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The first radio is checked by message, the second by a real click, because clearing the
    // others is part of click handling.
    Click(r2);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(SkinnedDialog, RendersASkinnedDialog) {
    TheSkinManager().SetItemValue(803, 5);
    TheSkinManager().SetItemValue(804, 2);
    dlg->Child("Button", 800, 10, 8, 250, 110, BS_GROUPBOX, "Destination");
    dlg->Child("Static", 801, 20, 30, 80, 18, 0, "Folder:");
    dlg->Child("Edit", 802, 100, 30, 140, 20, ES_AUTOHSCROLL, "C:\\Movies");
    dlg->Child("Button", 803, 270, 26, 32, 32, BS_PUSHBUTTON, "Add");
    dlg->Child("Button", 804, 306, 26, 32, 32, BS_PUSHBUTTON, "Open");
    HWND burn = dlg->Child("Button", 805, 20, 60, 200, 21, BS_AUTOCHECKBOX, "Burn when done");
    dlg->Child("Button", 806, 20, 84, 200, 21, BS_AUTOCHECKBOX, "Shut down afterwards");
    HWND notify = dlg->Child("Static", 807, 10, 130, 250, 22, SS_NOTIFY, "Reset all settings");
    HWND off = dlg->Child("Static", 808, 10, 160, 250, 22, 0, "Disabled text");
    HWND slider = dlg->Child(TRACKBAR_CLASS, 809, 10, 196, 250, 30, TBS_ENABLESELRANGE);
    SendMessage(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    SendMessage(slider, TBM_SETSEL, FALSE, MAKELONG(0, 60));
    SendMessage(slider, TBM_SETPOS, TRUE, 60);
    SendMessage(burn, BM_SETCHECK, BST_CHECKED, 0);
    SkinBindWindow(dlg->hwnd, 0);
    EnableWindow(off, FALSE);
    MoveTo(notify, 20, 10); // the hover colour
    Render("skinned_dialog");
    // The hover state has to outlast the forced repaint and the message pumping in Render.
    EXPECT_TRUE(dynamic_cast<tlxSkinLabel*>(CWnd::FromHandlePermanent(notify))->IsHovering());
}

TEST_F(SkinnedDialog, MovingAWindowRebuildsItsBackgroundAnchoredAtTheMainWindow) {
    SkinBindWindow(dlg->hwnd, 0);
    // Placed 100 right and 30 below the main window, so its corner shows background pixel (100,
    // 30).
    RecordingParent other(60 + 100, 40 + 30, 120, 80);
    SkinBindWindow(other.hwnd, 0);
    const CxImage& bg = TheSkinManager().Background();
    const tlxSkinWindow* r = FindSkinWindow(other.hwnd);
    EXPECT_EQ(r->composite.GetPixel(0, 0), bg.GetPixel(100, 30)) << "one picture across windows";
    SetWindowPos(other.hwnd, nullptr, 60 + 107, 40 + 33, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The origin is where the background starts seen from this window, hence negative. Pixel (10,
    // 2) then shows (10 + 107, 2 + 33) = (117, 35).
    EXPECT_EQ(r->origin.x, -107);
    EXPECT_EQ(r->origin.y, -33);
    EXPECT_EQ(r->composite.GetPixel(0, 0), bg.GetPixel(107, 33));
    EXPECT_EQ(r->composite.GetPixel(10, 2), bg.GetPixel(117, 35));
}

namespace {

// Pixels of the thumb picture's light top (blue, not the darker bar colour) in the slider's buffer.
int ThumbPixels(HWND slider) {
    // Reads the slider's own drawing buffer, so the count does not depend on what is visible on
    // screen.
    auto* s = dynamic_cast<xSliderCtrl*>(CWnd::FromHandlePermanent(slider));
    RECT r;
    GetClientRect(slider, &r);
    int count = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) {
            const COLORREF c = GetPixel(s->GetBufferDC(), x, y);
            count += GetRValue(c) >= 0x50 && GetBValue(c) >= 0xE0;
        }
    return count;
}

} // namespace

TEST_F(SkinnedDialog, TrackbarsTakeTheSlidersHeightAndADisabledOneShowsNoThumb) {
    HWND slider = dlg->Child(TRACKBAR_CLASS, 900, 10, 100, 300, 30, TBS_ENABLESELRANGE);
    SendMessage(slider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    SendMessage(slider, TBM_SETPOS, TRUE, 50);
    SkinBindWindow(dlg->hwnd, 0);
    ASSERT_NE(dynamic_cast<tlxSkinSlider*>(CWnd::FromHandlePermanent(slider)), nullptr);
    RECT r;
    GetWindowRect(slider, &r);
    EXPECT_EQ(r.bottom - r.top, 18) << "the height of the slider set's picture";
    EXPECT_EQ(r.right - r.left, 300);
    SendMessage(slider, TBM_SETPOS, TRUE, 40);
    Pump();
    EXPECT_GT(ThumbPixels(slider), 0);
    EnableWindow(slider, FALSE);
    // Moving the position after disabling has the slider draw its buffer again before the thumb is
    // looked for.
    SendMessage(slider, TBM_SETPOS, TRUE, 60);
    Pump();
    EXPECT_EQ(ThumbPixels(slider), 0);
}

TEST_F(SkinnedDialog, ListsTakeTheSkinsColours) {
    HWND view = dlg->Child(WC_LISTVIEW, 901, 10, 10, 200, 100, LVS_REPORT);
    // A derived type gives the test read access to m_colors.
    struct Probe : xListCtrl {
        const COLORREF* Colours() const { return m_colors; }
    } list;
    ASSERT_TRUE(list.SubclassWindow(view));
    EXPECT_EQ(TheSkinManager().ApplyListColors(&list), 0);
    // The literals are COLORREF values with red in the lowest byte: 0xAB631D is red 0x1D, green
    // 0x63, blue 0xAB. The table needs one entry for each of the kColorCount colours.
    const COLORREF expected[] = {RGB(51, 51, 51), 0xE6E6E6, 0xFFFFFF, 0xAB631D, 0xFFFFFF, 0xDC862C, 0};
    for (int i = 0; i < xListCtrl::kColorCount; ++i)
        EXPECT_EQ(list.Colours()[i], expected[i]) << i;
    // The window outlives this local object, so the two are separated before it goes out of scope.
    list.UnsubclassWindow();
}

TEST_F(SkinnedDialog, ACheckPictureIsCentredByItsWidthOverAnUnshiftedBackground) {
    HWND box = dlg->Child("Button", 910, 20, 60, 150, 21, BS_AUTOCHECKBOX, "Burn");
    SkinBindWindow(dlg->hwnd, 0);
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    RedrawWindow(box, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    HDC dc = GetDC(box);
    // The 13 x 13 picture starts 21 / 2 - 13 / 2 = 4 pixels below the top: its border row is blue.
    const COLORREF border = GetPixel(dc, 6, 4), above = GetPixel(dc, 6, 3);
    ReleaseDC(box, dc);
    EXPECT_GT(GetBValue(border), 0xE0) << std::hex << border;
    // The box stands at (20, 60), so its pixel (6, 3) covers the parent's pixel (26, 63).
    const DWORD behind = FindSkinWindow(dlg->hwnd)->composite.GetPixel(20 + 6, 60 + 3);
    // The composite keeps red in the high byte while GetPixel on a device context returns it in
    // the low one, so the channels are rearranged before comparing.
    EXPECT_EQ(RGB((behind >> 16) & 0xFF, (behind >> 8) & 0xFF, behind & 0xFF), above)
        << "the parent's background, not shifted";
}

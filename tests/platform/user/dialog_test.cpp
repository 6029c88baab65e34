// Dialogs from templates and the dialog manager, driven by synthesised input.
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "tests/platform/user/InputDriver.h"
#include "tests/platform/user/TemplateBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tlx::test::TemplateBuilder;
using namespace tlx::user;

enum : WORD {
    kEdit = 100,
    kCheck = 101,
    kRadioA = 102,
    kRadioB = 103,
    kList = 104,
    kCombo = 105,
    kLabel = 106,
};

struct Seen {
    std::vector<std::pair<WORD, WORD>> commands; // id, code
    LPARAM initParam = 0;
    bool closeOnOk = false;
};
Seen g_seen;

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        g_seen.initParam = lParam;
        SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
        SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
        SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("MPEG-1"));
        SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("MPEG-2"));
        SendDlgItemMessage(dlg, kCombo, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        g_seen.commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (g_seen.closeOnOk && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(dlg, LOWORD(wParam) == IDOK ? 42 : 7);
        return TRUE;
    }
    return FALSE;
}

TemplateBuilder Demo() {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 10, 10, 200, 140, u"Demo");
    t.Item(0x82, u"&Name:", kLabel, SS_LEFT, 7, 9, 30, 8)
        .Item(0x81, u"", kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 7, 100, 12)
        .Item(0x80, u"Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 25, 60, 10)
        .Item(0x80, u"A", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 40, 40, 10)
        .Item(0x80, u"B", kRadioB, BS_AUTORADIOBUTTON, 50, 40, 40, 10)
        .Item(0x83, u"", kList, LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 7, 55, 80, 40)
        .Item(0x85, u"", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 100, 55, 80, 60)
        .Item(0x80, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 90, 120, 50, 14)
        .Item(0x80, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 145, 120, 50, 14);
    return t;
}

void Key(HWND dlg, UINT vk, char32_t text = 0) {
    tlx::test::PressKey(dlg, vk, text);
}
void Click(HWND dlg, HWND control) {
    tlx::test::ClickAt(dlg, tlx::test::Centre(control));
}

bool Saw(WORD id, WORD code) {
    for (auto& c : g_seen.commands)
        if (c.first == id && c.second == code)
            return true;
    return false;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        tmpl_ = Demo();
        dlg_ = CreateDialogIndirectParam(nullptr, tmpl_.Get(), nullptr, Proc, 1234);
        ASSERT_TRUE(dlg_);
    }
    void TearDown() override {
        if (IsWindow(dlg_))
            DestroyWindow(dlg_);
    }
    TemplateBuilder tmpl_{0, 0, 0, 0, 0, u""};
    HWND dlg_ = nullptr;
};

TEST_F(DialogTest, TemplateMakesControlsInDialogUnitsAndFocusesTheFirstTabStop) {
    EXPECT_EQ(g_seen.initParam, 1234);
    char cls[32];
    const std::pair<int, const char*> expect[] = {{kLabel, "Static"}, {kEdit, "Edit"},      {kCheck, "Button"},
                                                  {kList, "ListBox"}, {kCombo, "ComboBox"}, {IDOK, "Button"}};
    for (auto [id, name] : expect) {
        HWND c = GetDlgItem(dlg_, id);
        ASSERT_TRUE(c) << id;
        GetClassName(c, cls, sizeof cls);
        EXPECT_STREQ(cls, name);
    }
    RECT du{40, 7, 140, 19};
    MapDialogRect(dlg_, &du);
    HWND edit = GetDlgItem(dlg_, kEdit);
    RECT r;
    GetWindowRect(edit, &r);
    POINT origin{0, 0};
    ClientToScreen(dlg_, &origin);
    EXPECT_EQ(r.left - origin.x, du.left);
    EXPECT_EQ(r.right - r.left, du.right - du.left);
    EXPECT_GT(du.right - du.left, 100); // dialog units are larger than pixels for an 8-point font
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(LOWORD(SendMessage(dlg_, DM_GETDEFID, 0, 0)), IDOK);
    char text[16];
    GetWindowText(dlg_, text, sizeof text);
    EXPECT_STREQ(text, "Demo");
}

// A template's font size is held to a sane range: a hostile 2048-point template measures like the
// largest size taken, instead of rendering glyphs thousands of pixels high.
TEST(DialogFontTest, HugePointSizeIsHeldToTheLargestSize) {
    auto baseUnits = [](WORD pointSize) {
        TemplateBuilder t(WS_POPUP, 0, 0, 40, 20, u"", pointSize);
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, Proc, 0);
        EXPECT_TRUE(dlg) << pointSize;
        RECT r{0, 0, 4, 8};
        MapDialogRect(dlg, &r);
        DestroyWindow(dlg);
        return SIZE{r.right, r.bottom};
    };
    SIZE largest = baseUnits(72), huge = baseUnits(2048), small = baseUnits(8);
    EXPECT_EQ(largest.cx, huge.cx);
    EXPECT_EQ(largest.cy, huge.cy);
    EXPECT_GT(largest.cy, 2 * small.cy);
    EXPECT_LT(huge.cy, 200);
}

// The templates' 8-point faces are drawn with a face of their widths: their horizontal dialog unit is
// the one the layouts were made with (6 pixels per 4 units), and a label holds the text it was sized
// for.
TEST(DialogFontTest, TemplateFacesKeepTheirWidths) {
    for (const char16_t* face : {u"Tahoma", u"MS Shell Dlg"}) {
        TemplateBuilder t(WS_POPUP, 0, 0, 40, 20, u"", 8, face);
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, Proc, 0);
        ASSERT_TRUE(dlg);
        RECT units{0, 0, 4, 8};
        MapDialogRect(dlg, &units);
        EXPECT_EQ(units.right, 6);
        // "Temporäre Dateien:" in the folders dialog's 80-unit label.
        HDC dc = GetDC(dlg);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dlg, WM_GETFONT, 0, 0)));
        SIZE text{};
        GetTextExtentPoint32(dc, "Tempor\xC3\xA4re Dateien:", 19, &text);
        SelectObject(dc, old);
        ReleaseDC(dlg, dc);
        RECT label{0, 0, 80, 8};
        MapDialogRect(dlg, &label);
        EXPECT_LE(text.cx, label.right);
        DestroyWindow(dlg);
    }
}

// A template may ask for any size; the window's drawing surface is bounded by the screen, so a
// few bytes of template cost no gigabyte of pixels.
TEST(DialogFontTest, HugeTemplatesDrawOnASurfaceNoLargerThanTheScreen) {
    const struct {
        short cx, cy;
        WORD pointSize;
    } cases[] = {{32767, 32767, 8}, {32767, 32767, 72}, {10000, 100, 8}, {100, 10000, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << " at " << c.pointSize << " points");
        TemplateBuilder t(WS_POPUP | WS_VISIBLE, 0, 0, c.cx, c.cy, u"", c.pointSize);
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, Proc, 0);
        ASSERT_TRUE(dlg);
        std::vector<DWORD> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(tlx::user::GetWindowPixels(dlg, &pixels, &width, &height));
        EXPECT_LE(width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(height, GetSystemMetrics(SM_CYSCREEN));
        EXPECT_GT(width * height, 0);
        DestroyWindow(dlg);
    }
}

// Another default button: it wears the default style, the old one loses it, and Enter in a field presses it.
TEST_F(DialogTest, SetDefIdMovesTheDefaultButton) {
    g_seen.commands.clear();
    SendMessage(dlg_, DM_SETDEFID, IDCANCEL, 0);
    LRESULT def = SendMessage(dlg_, DM_GETDEFID, 0, 0);
    EXPECT_EQ(LOWORD(def), IDCANCEL);
    EXPECT_EQ(HIWORD(def), DC_HASDEFID);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg_, IDCANCEL), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg_, IDOK), GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg_, kEdit));
    Key(dlg_, VK_RETURN);
    EXPECT_TRUE(Saw(IDCANCEL, BN_CLICKED));
    EXPECT_FALSE(Saw(IDOK, BN_CLICKED));
}

TEST_F(DialogTest, TabAndArrowsNavigateAndEnterPressesTheDefaultButton) {
    HWND edit = GetDlgItem(dlg_, kEdit);
    ASSERT_EQ(GetFocus(), edit);
    Key(dlg_, 'H', 'H');
    Key(dlg_, 'I', 'i');
    char text[16];
    GetDlgItemText(dlg_, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "Hi");
    EXPECT_TRUE(Saw(kEdit, EN_CHANGE));
    Key(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kCheck));
    Key(dlg_, VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(Saw(kCheck, BN_CLICKED));
    Key(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kRadioA));
    Key(dlg_, VK_RIGHT); // within the group: moves to B and checks it
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioB), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioA), static_cast<UINT>(BST_UNCHECKED));
    // Shift+Tab goes back to the previous tab stops.
    InputKey(VK_SHIFT, true);
    Key(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kRadioA));
    Key(dlg_, VK_TAB);
    InputKey(VK_SHIFT, false);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kCheck));
    // Alt+N: the label "&Name:" hands the focus to the edit field after it.
    InputKey(VK_MENU, true);
    Key(dlg_, 'N', 'n');
    InputKey(VK_MENU, false);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kEdit));
    g_seen.commands.clear();
    Key(dlg_, VK_RETURN);
    EXPECT_TRUE(Saw(IDOK, BN_CLICKED));
    g_seen.commands.clear();
    Key(dlg_, VK_ESCAPE);
    EXPECT_TRUE(Saw(IDCANCEL, BN_CLICKED));
}

TEST_F(DialogTest, ClicksReachControlsAtTheirScreenPlace) {
    Click(dlg_, GetDlgItem(dlg_, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), static_cast<UINT>(BST_CHECKED));
    Click(dlg_, GetDlgItem(dlg_, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kCheck), static_cast<UINT>(BST_UNCHECKED));
    // The list is sorted; clicking its first row selects "alpha".
    HWND list = GetDlgItem(dlg_, kList);
    RECT item;
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    POINT p{item.left + 5, item.top + 2};
    ClientToScreen(list, &p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
    Key(dlg_, 0); // drain
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    char text[16];
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "alpha");
    EXPECT_TRUE(Saw(kList, LBN_SELCHANGE));
    // The combo drops down on a click and a click on its second row selects it.
    HWND combo = GetDlgItem(dlg_, kCombo);
    g_seen.commands.clear();
    Click(dlg_, combo);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(Saw(kCombo, CBN_DROPDOWN));
    RECT cr;
    GetWindowRect(combo, &cr);
    int ih = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    POINT row{cr.left + 10, cr.bottom + 1 + ih + ih / 2};
    // On a screen whose focus follows the pointer, the list's own window is told it has the focus
    // when the pointer moves onto it: the list stays open.
    InputMouseMove(row);
    HWND dropped = WindowFromPoint(row);
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(dropped, dlg_);
    InputFocus(dropped, true);
    Key(dlg_, 0);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), combo);
    InputMouseButton(MouseButton::Left, true, row);
    InputMouseButton(MouseButton::Left, false, row);
    Key(dlg_, 0);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Saw(kCombo, CBN_SELENDOK));
    EXPECT_TRUE(Saw(kCombo, CBN_SELCHANGE));
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "MPEG-2");
}

// Radio buttons inside a group box (drawn over them, as templates list the box first): a click on the
// button's mark or on its text reaches the button, whether it checks itself or its owner does.
TEST(RadioButtonTest, ClicksInsideAGroupBoxReachTheButtons) {
    g_seen = Seen{};
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 90, u"Radio");
    t.Item(0x80, u"Standard", kLabel, BS_GROUPBOX, 5, 5, 190, 60)
        .Item(0x80, u"PAL (25 frames/s)", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 18, 120, 10)
        .Item(0x80, u"NTSC (29.97 frames/s)", kRadioB, BS_AUTORADIOBUTTON, 12, 30, 120, 10)
        .Item(0x80, u"As the source", kCheck, BS_RADIOBUTTON, 12, 42, 120, 10)
        .Item(0x80, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 70, 50, 14);
    HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, Proc, 0);
    ASSERT_TRUE(dlg);
    auto textOf = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        return POINT{r.left + (r.right - r.left) * 2 / 3, (r.top + r.bottom) / 2};
    };
    auto markOf = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        return POINT{r.left + 5, (r.top + r.bottom) / 2};
    };
    tlx::test::ClickAt(dlg, textOf(kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(Saw(kRadioB, BN_CLICKED));
    tlx::test::ClickAt(dlg, markOf(kRadioA));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kRadioA));
    // A plain radio button tells its owner, which checks it.
    tlx::test::ClickAt(dlg, textOf(kCheck));
    EXPECT_TRUE(Saw(kCheck, BN_CLICKED));
    // The group box itself answers nothing.
    g_seen.commands.clear();
    RECT box;
    GetWindowRect(GetDlgItem(dlg, kLabel), &box);
    tlx::test::ClickAt(dlg, POINT{box.right - 10, box.bottom - 5});
    EXPECT_TRUE(g_seen.commands.empty());
    DestroyWindow(dlg);
}

TEST_F(DialogTest, TabOrderRunsThroughPagesMarkedAsControlParents) {
    // A page (a child dialog, as option pages are) between the check box and the radio buttons.
    TemplateBuilder page(WS_CHILD | WS_VISIBLE | DS_CONTROL, 0, 0, 60, 20, u"");
    page.Item(0x81, u"", 200, WS_BORDER | WS_TABSTOP, 0, 0, 50, 12);
    HWND p = CreateDialogIndirectParam(nullptr, page.Get(), dlg_, nullptr, 0);
    ASSERT_TRUE(p);
    EXPECT_TRUE(GetWindowLong(p, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    SetWindowPos(p, GetDlgItem(dlg_, kCheck), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND inner = GetDlgItem(p, 200);
    EXPECT_EQ(GetNextDlgTabItem(dlg_, GetDlgItem(dlg_, kCheck), FALSE), inner);
    EXPECT_EQ(GetNextDlgTabItem(dlg_, inner, FALSE), GetDlgItem(dlg_, kRadioA));
    EXPECT_EQ(GetNextDlgTabItem(dlg_, inner, TRUE), GetDlgItem(dlg_, kCheck));
    SetFocus(inner);
    Key(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kRadioA));
    // Asked first, as the framework asks the innermost dialog, the page hands Tab on to its dialog: the
    // walk leaves the page instead of going round inside it.
    SetFocus(inner);
    Key(p, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, kRadioA));
}

TEST_F(DialogTest, ItemIntegersAreParsedStrictly) {
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    const Case cases[] = {{"42", FALSE, 42, TRUE},
                          {" -7 ", TRUE, static_cast<UINT>(-7), TRUE},
                          {"-7", FALSE, 0, FALSE},
                          {"12x", FALSE, 0, FALSE},
                          {"4294967296", FALSE, 0, FALSE},
                          {"2147483648", TRUE, 0, FALSE},
                          {"", FALSE, 0, FALSE}};
    for (const Case& c : cases) {
        SetDlgItemText(dlg_, kEdit, c.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg_, kEdit, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(dlg_, kEdit, static_cast<UINT>(-15), TRUE);
    char text[16];
    GetDlgItemText(dlg_, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "-15");
    CheckRadioButton(dlg_, kRadioA, kRadioB, kRadioA);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioA), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, kRadioB), 0u);
}

HWND g_probeOwner = nullptr;
BOOL g_ownerEnabledDuring = TRUE;
// Runs inside the modal loop: looks at the owner, then presses Enter.
void CALLBACK ProbeTick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_ownerEnabledDuring = IsWindowEnabled(g_probeOwner);
    InputKey(VK_RETURN, true);
    InputKey(VK_RETURN, false);
}

TEST(ModalDialogTest, DialogBoxRunsItsOwnLoopAndDisablesTheOwner) {
    g_seen = Seen{};
    g_seen.closeOnOk = true;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ModalOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "ModalOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    // Another window of the program (as its log window) that could take the activation.
    HWND other = CreateWindowEx(0, "ModalOwner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 220, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    SetActiveWindow(owner);
    TemplateBuilder t = Demo();
    g_probeOwner = owner;
    SetTimer(nullptr, 0, 10, ProbeTick);
    INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), owner, Proc, 0);
    EXPECT_EQ(r, 42);
    EXPECT_FALSE(g_ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner) << "the owner, not another window, is active when the dialog ends";
    DestroyWindow(other);
    DestroyWindow(owner);
    UnregisterClass("ModalOwner", nullptr);
}

} // namespace

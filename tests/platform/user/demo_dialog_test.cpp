// The demonstration dialog from compiled resources, in German and English: filled, driven by synthesised
// input (keys, Tab navigation, clicks, a drop of two files, Enter on the default button), and rendered to
// PNG, with the picture checked for what a person sees.
#include "platform/user/Accelerators.h"
#include "tests/support/TestPaths.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Display.h"
#include "platform/user/Menus.h"
#include "platform/user/Render.h"
#include "platform/user/ShellApi.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Resource.h"
#include "tests/platform/user/InputDriver.h"
#include "tests/platform/user/demo_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tlx::user;
using tlx::test::Centre;
using tlx::test::ClickAt;
using tlx::test::SettleDialog;

std::vector<std::pair<int, int>> g_commands;

INT_PTR CALLBACK DemoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        char text[64];
        for (UINT id = IDS_DEMO_FORMAT_1; id <= IDS_DEMO_FORMAT_3; ++id) {
            LoadString(nullptr, id, text, sizeof text);
            SendDlgItemMessage(dlg, IDC_DEMO_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        SendDlgItemMessage(dlg, IDC_DEMO_FORMAT, CB_SETCURSEL, 0, 0);
        SendDlgItemMessage(dlg, IDC_DEMO_FILES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("intro.mpg"));
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 40, 0};
        SendDlgItemMessage(dlg, IDC_DEMO_VOLUME, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
        DragAcceptFiles(dlg, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_HSCROLL:
        g_commands.emplace_back(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), 1000 + LOWORD(wParam));
        return TRUE;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        char name[MAX_PATH];
        for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            DragQueryFile(drop, i, name, sizeof name);
            SendDlgItemMessage(dlg, IDC_DEMO_FILES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        DragFinish(drop);
        return TRUE;
    }
    }
    return FALSE;
}

bool Saw(int id, int code) {
    for (auto& c : g_commands)
        if (c.first == id && c.second == code)
            return true;
    return false;
}

struct Picture {
    std::vector<DWORD> px;
    int width = 0, height = 0;
    RECT origin{};
    DWORD At(int x, int y) const { return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
    // A control's rectangle inside the picture.
    RECT Of(HWND control) const {
        RECT r;
        GetWindowRect(control, &r);
        OffsetRect(&r, -origin.left, -origin.top);
        return r;
    }
    int Dark(RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                DWORD p = At(x, y);
                if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60)
                    ++n;
            }
        return n;
    }
};

Picture Take(HWND dlg) {
    Picture p;
    GetWindowPixels(dlg, &p.px, &p.width, &p.height);
    GetWindowRect(dlg, &p.origin);
    return p;
}

class DemoDialogTest : public ::testing::TestWithParam<LCID> {
protected:
    void SetUp() override {
        old_ = GetThreadLocale();
        SetThreadLocale(GetParam());
        g_commands.clear();
        dlg_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO_DIALOG), nullptr, DemoProc, 0);
        ASSERT_TRUE(dlg_);
        SettleDialog(dlg_);
    }
    void TearDown() override {
        if (IsWindow(dlg_))
            DestroyWindow(dlg_);
        SetThreadLocale(old_);
    }
    HWND Item(int id) { return GetDlgItem(dlg_, id); }
    bool German() const { return GetParam() == 0x0407; }
    LCID old_ = 0;
    HWND dlg_ = nullptr;
};

TEST_P(DemoDialogTest, IsDrivenByInputAndRenderedAsAPersonSeesIt) {
    char text[128];
    GetWindowText(dlg_, text, sizeof text);
    EXPECT_STREQ(text, German() ? "Umwandlung einrichten" : "Set up conversion");
    GetDlgItemText(dlg_, IDC_DEMO_FORMAT, text, sizeof text);
    EXPECT_STREQ(text, "DVD (MPEG-2)");

    // Type a name into the focused edit field.
    ASSERT_EQ(GetFocus(), Item(IDC_DEMO_NAME));
    for (char c : std::string("Clip"))
        tlx::test::PressKey(dlg_, static_cast<UINT>(toupper(c)), static_cast<char32_t>(c));
    GetDlgItemText(dlg_, IDC_DEMO_NAME, text, sizeof text);
    EXPECT_STREQ(text, "Clip");
    EXPECT_TRUE(Saw(IDC_DEMO_NAME, EN_CHANGE));
    // Tab to the check box and tick it with the space bar; click the three-state box twice.
    tlx::test::PressKey(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDC_DEMO_SUBTITLES));
    tlx::test::PressKey(dlg_, VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_DEMO_SUBTITLES), static_cast<UINT>(BST_CHECKED));
    for (int i = 0; i < 2; ++i) {
        ClickAt(dlg_, Centre(Item(IDC_DEMO_MIXED)));
    }
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_DEMO_MIXED), static_cast<UINT>(BST_INDETERMINATE));
    // The radio group: Tab (from the clicked three-state box) lands on PAL, Down moves to NTSC and checks it.
    EXPECT_EQ(GetFocus(), Item(IDC_DEMO_MIXED));
    tlx::test::PressKey(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDC_DEMO_PAL));
    tlx::test::PressKey(dlg_, VK_DOWN);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, IDC_DEMO_NTSC), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(Saw(IDC_DEMO_NTSC, BN_CLICKED));
    // The combo box: Down picks the next format.
    tlx::test::PressKey(dlg_, VK_TAB);
    EXPECT_EQ(GetFocus(), Item(IDC_DEMO_FORMAT));
    tlx::test::PressKey(dlg_, VK_DOWN);
    EXPECT_EQ(SendDlgItemMessage(dlg_, IDC_DEMO_FORMAT, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(Saw(IDC_DEMO_FORMAT, CBN_SELENDOK));
    EXPECT_TRUE(Saw(IDC_DEMO_FORMAT, CBN_SELCHANGE));
    // Two files dropped on the list arrive in Windows form.
    InputDropFiles(Centre(Item(IDC_DEMO_FILES)), {"/tmp/a.mpg", "/tmp/b.vob"});
    SettleDialog(dlg_);
    ASSERT_EQ(SendDlgItemMessage(dlg_, IDC_DEMO_FILES, LB_GETCOUNT, 0, 0), 3);
    SendDlgItemMessage(dlg_, IDC_DEMO_FILES, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Z:\\tmp\\b.vob");
    // A click on the scroll bar's right arrow scrolls by a line.
    RECT sb;
    GetWindowRect(Item(IDC_DEMO_VOLUME), &sb);
    ClickAt(dlg_, POINT{sb.right - 3, (sb.top + sb.bottom) / 2});
    EXPECT_TRUE(Saw(IDC_DEMO_VOLUME, 1000 + SB_LINERIGHT));
    // Select the first file by clicking it; the list keeps the focus for the picture.
    RECT first;
    SendDlgItemMessage(dlg_, IDC_DEMO_FILES, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    POINT p{first.left + 4, first.top + 3};
    ClientToScreen(Item(IDC_DEMO_FILES), &p);
    ClickAt(dlg_, p);
    EXPECT_EQ(GetFocus(), Item(IDC_DEMO_FILES));
    EXPECT_TRUE(Saw(IDC_DEMO_FILES, LBN_SELCHANGE));

    std::string path = std::string(TLX_TEST_BINARY_DIR) + (German() ? "/demo_dialog_de.png" : "/demo_dialog_en.png");
    ASSERT_TRUE(RenderWindowToPng(dlg_, path.c_str()));
    Picture pic = Take(dlg_);
    // Text is drawn inside its controls.
    EXPECT_GT(pic.Dark(pic.Of(Item(IDC_DEMO_LABEL))), 10);
    RECT edit = pic.Of(Item(IDC_DEMO_NAME));
    InflateRect(&edit, -3, -3);
    EXPECT_GT(pic.Dark(edit), 10);
    // The ticked box shows a check mark the unticked radio box beside it does not.
    RECT checked = pic.Of(Item(IDC_DEMO_SUBTITLES));
    RECT checkBox{checked.left + 2, checked.top + 2, checked.left + 11, checked.bottom - 2};
    RECT pal = pic.Of(Item(IDC_DEMO_PAL));
    RECT palBox{pal.left + 2, pal.top + 2, pal.left + 11, pal.bottom - 2};
    EXPECT_GT(pic.Dark(checkBox), pic.Dark(palBox) + 5);
    // The focused list item has a dotted focus rectangle: alternating pixels along its top edge.
    RECT files = pic.Of(Item(IDC_DEMO_FILES));
    int changes = 0;
    for (int x = files.left + 4; x < files.left + 40; ++x)
        changes += pic.At(x, files.top + 1) != pic.At(x + 1, files.top + 1);
    EXPECT_GT(changes, 10);
    // The default button wears a black frame; the other button does not.
    RECT ok = pic.Of(Item(IDOK));
    RECT cancel = pic.Of(Item(IDCANCEL));
    EXPECT_EQ(pic.At((ok.left + ok.right) / 2, ok.top), 0u);
    EXPECT_NE(pic.At((cancel.left + cancel.right) / 2, cancel.top), 0u);

    // Enter presses the default button.
    g_commands.clear();
    SetFocus(Item(IDC_DEMO_NAME));
    tlx::test::PressKey(dlg_, VK_RETURN);
    EXPECT_TRUE(Saw(IDOK, BN_CLICKED));
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoDialogTest, ::testing::Values(0x0407, 0x0409),
                         [](const ::testing::TestParamInfo<LCID>& info) {
                             return info.param == 0x0407 ? std::string("German") : std::string("English");
                         });

} // namespace

namespace {

// Menus and accelerators from the same compiled resources: MENU (German) and MENUEX (English) forms.
TEST(DemoResourcesTest, MenusAndAcceleratorsLoadInTheThreadLanguage) {
    LCID old = GetThreadLocale();
    struct Case {
        LCID lcid;
        const char* file;
        const char* open;
    };
    for (Case c : {Case{0x0407, "Datei",
                        "&\xC3\x96"
                        "ffnen...\tStrg+O"},
                   Case{0x0409, "File", "&Open...\tCtrl+O"}}) {
        SetThreadLocale(c.lcid);
        HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_DEMO_POPUP));
        ASSERT_TRUE(menu) << c.file;
        char text[64];
        GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, c.file);
        HMENU popup = GetSubMenu(menu, 0);
        ASSERT_EQ(GetMenuItemCount(popup), 3);
        GetMenuString(popup, ID_DEMO_OPEN, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, c.open);
        EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
        EXPECT_TRUE(GetMenuState(popup, ID_DEMO_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
        DestroyMenu(menu);
    }
    SetThreadLocale(old);
    HACCEL keys = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_DEMO_KEYS));
    ASSERT_TRUE(keys);
    ACCEL entries[4];
    ASSERT_EQ(CopyAcceleratorTable(keys, entries, 4), 2);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].fVirt & (FVIRTKEY | FCONTROL), FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[1].key, VK_F1);
    EXPECT_EQ(entries[1].cmd, ID_DEMO_HELP);
    DestroyAcceleratorTable(keys);
}

struct BarSeen {
    std::vector<UINT> menuMessages; // WM_INITMENU, WM_INITMENUPOPUP (with the system-menu flag in the top bit)
    std::vector<WORD> commands;
};
BarSeen g_bar;

INT_PTR CALLBACK BarProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENU)
        g_bar.menuMessages.push_back(msg);
    if (msg == WM_INITMENUPOPUP)
        g_bar.menuMessages.push_back(msg | (HIWORD(lParam) ? 0x80000000u : 0));
    if (msg == WM_COMMAND)
        g_bar.commands.push_back(LOWORD(wParam));
    return msg == WM_INITDIALOG;
}

// A dialog whose template names a menu gets it as its menu bar: the bar takes room above the client area, is
// drawn with the items' texts, and a click on an item opens its popup, whose choice arrives as a command.
TEST(DemoResourcesTest, TheTemplatesMenuBecomesAWorkingMenuBar) {
    LCID old = GetThreadLocale();
    SetThreadLocale(0x0409);
    g_bar = BarSeen{};
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO_MENUBAR), nullptr, BarProc, 0);
    ASSERT_TRUE(dlg);
    HMENU menu = GetMenu(dlg);
    ASSERT_TRUE(menu);
    char text[32];
    GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "File");
    RECT wr, cr;
    GetWindowRect(dlg, &wr);
    GetClientRect(dlg, &cr);
    POINT client{0, 0};
    ClientToScreen(dlg, &client);
    EXPECT_GE(client.y - wr.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU));
    ShowWindow(dlg, SW_SHOW);
    UpdateWindow(dlg);
    // The bar's first item sits just above the client area at the left.
    POINT item{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
    EXPECT_EQ(SendMessage(dlg, WM_NCHITTEST, 0, MAKELPARAM(item.x, item.y)), HTMENU);
    // Click "File", then Down (Open...) and Enter.
    InputMouseMove(item);
    InputMouseButton(MouseButton::Left, true, item);
    InputMouseButton(MouseButton::Left, false, item);
    for (UINT vk : {VK_DOWN, VK_RETURN}) {
        InputKey(vk, true);
        InputKey(vk, false);
    }
    SettleDialog(dlg);
    EXPECT_EQ(g_bar.menuMessages, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
    EXPECT_EQ(g_bar.commands, (std::vector<WORD>{ID_DEMO_OPEN}));
    // The bar was drawn: the pixels behind the item's text are not all the bar's colour.
    HDC dc = GetWindowDC(dlg);
    COLORREF bar = GetSysColor(COLOR_MENU);
    int other = 0;
    for (int x = item.x - wr.left - 8; x < item.x - wr.left + 14; ++x)
        for (int y = item.y - wr.top - 5; y < item.y - wr.top + 5; ++y)
            other += GetPixel(dc, x, y) != bar;
    ReleaseDC(dlg, dc);
    EXPECT_GT(other, 5);
    // From the keyboard: Alt and an item's marked letter, then the popup item's letter; F10, Down and Enter.
    HMENU tools = CreatePopupMenu();
    AppendMenu(tools, MF_STRING, 777, "&Go");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), "&Tools");
    DrawMenuBar(dlg);
    g_bar.commands.clear();
    InputKey(VK_MENU, true);
    InputKey('T', true, 't');
    InputKey('T', false);
    InputKey(VK_MENU, false);
    InputKey('G', true, 'g');
    InputKey('G', false);
    SettleDialog(dlg);
    for (UINT vk : {VK_F10, VK_DOWN, VK_RETURN}) {
        InputKey(vk, true);
        InputKey(vk, false);
    }
    SettleDialog(dlg);
    EXPECT_EQ(g_bar.commands, (std::vector<WORD>{777, ID_DEMO_OPEN}));
    DestroyWindow(dlg);
    EXPECT_FALSE(IsMenu(menu)); // the window's menu goes with the window
    SetThreadLocale(old);
}

} // namespace

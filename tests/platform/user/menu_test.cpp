// Menus: editing, templates, popup tracking by keyboard and mouse; message boxes.
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/Display.h"
#include "platform/user/Menus.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/Locale.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tlx::test::Log;
using tlx::test::MessageLog;
using namespace tlx::user;

// Tests rely on these positions: 0 Open, 1 separator, 2 Gray, 3 Save, 4 More with commands 301 and
// 302 below it. Once appended, the submenu belongs to the outer menu, so callers destroy only the
// menu returned.
HMENU MakeMenu() {
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 301, "Deep");
    AppendMenu(sub, MF_STRING, 302, "Deeper");
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 101, "&Open\tCtrl+O");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING | MF_GRAYED, 102, "Gray");
    AppendMenu(m, MF_STRING, 103, "&Save");
    AppendMenu(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    return m;
}

TEST(MenuTest, ItemsAreEditedFoundByCommandAndDestroyedWithTheirSubmenus) {
    HMENU m = MakeMenu();
    EXPECT_EQ(GetMenuItemCount(m), 5);
    EXPECT_EQ(GetMenuItemID(m, 3), 103u);
    EXPECT_EQ(GetMenuItemID(m, 4), static_cast<UINT>(-1)); // a popup has no command
    // Fetched while the outer menu exists, so that the test can check at the end that the submenu
    // was destroyed with it.
    HMENU sub = GetSubMenu(m, 4);
    ASSERT_TRUE(IsMenu(sub));
    // The answer is the state before the call: unchecked first, then checked by the first call. An
    // unknown command gives -1.
    EXPECT_EQ(CheckMenuItem(m, 103, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 103, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 999, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(m, 102, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 301, MF_GRAYED), MF_ENABLED); // found in the submenu
    EXPECT_TRUE(GetMenuState(m, 301, MF_BYCOMMAND) & MF_GRAYED);
    char text[32];
    // The text comes back as it was given, with the ampersand and the tab counted: 1 + 4 + 1 + 6
    // makes 12.
    EXPECT_EQ(GetMenuString(m, 101, text, sizeof text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(text, "&Open\tCtrl+O");
    // Replaces the command as well as the text; the item keeps position 3.
    ModifyMenu(m, 103, MF_BYCOMMAND | MF_STRING, 104, "Save &as");
    EXPECT_EQ(GetMenuItemID(m, 3), 104u);
    InsertMenu(m, 0, MF_BYPOSITION, 100, "First");
    EXPECT_EQ(GetMenuItemID(m, 0), 100u);
    EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DestroyMenu(m));
}

// A MENU template: POPUP "File" { "Open" 1; SEPARATOR; "Exit" 2 }.
TEST(MenuTest, LoadsMenuTemplates) {
    // Two zero header words come first. A popup's flags are followed directly by its text, while a
    // plain item has its command in between. MF_END marks the last item of each level, here on the
    // popup itself and on "Exit". The separator is three zeros: no flags, command 0 and an empty
    // text.
    std::vector<WORD> t = {0,      0,   MF_POPUP | MF_END,
                           'F',    'i', 'l',
                           'e',    0,   0,
                           1,      'O', 'p',
                           'e',    'n', 0,
                           0,      0,   0,
                           MF_END, 2,   'E',
                           'x',    'i', 't',
                           0};
    HMENU m = LoadMenuIndirect(t.data());
    ASSERT_TRUE(m);
    ASSERT_EQ(GetMenuItemCount(m), 1);
    HMENU file = GetSubMenu(m, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 1u);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 2), 2u);
    DestroyMenu(m);
    EXPECT_EQ(LoadMenuIndirect(nullptr), nullptr);
}

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = log_.Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, RECT{50, 50, 450, 350});
        menu_ = MakeMenu();
    }
    // The popup menu is not attached to the owner window, so destroying the window would not free
    // it.
    void TearDown() override {
        DestroyMenu(menu_);
        DestroyWindow(owner_);
    }
    MessageLog log_{"MenuOwner"};
    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
};

TEST_F(TrackTest, KeyboardSkipsSeparatorsAndGrayedItemsAndReturnsTheCommand) {
    // Down: Open; Down: (separator skipped) Gray; Down: Save; Enter.
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
        // The keys are queued in advance because TrackPopupMenuEx does not return until the menu
        // closes; its own loop reads them.
        InputKey(vk, true);
        InputKey(vk, false);
    }
    log_.Take();
    // With TPM_RETURNCMD the chosen command is the return value and the owner gets no WM_COMMAND,
    // which is why the log checked below has none.
    BOOL r = TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_LEFTBUTTON, 100, 100, owner_, nullptr);
    EXPECT_EQ(r, 103);
    Log seen = log_.Only({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
    EXPECT_EQ(seen, (Log{{"owner", WM_ENTERMENULOOP}, {"owner", WM_INITMENUPOPUP}, {"owner", WM_EXITMENULOOP}}));
    // Escape cancels: 0 with TPM_RETURNCMD.
    InputKey(VK_ESCAPE, true);
    InputKey(VK_ESCAPE, false);
    EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 100, 100, owner_, nullptr), 0);
}

// A timer callback takes no argument of its own, so the tests pass it the menu and the item
// through these globals, set before the timer starts.
HMENU g_clickMenu;
UINT g_clickItem;
// Runs inside the menu's own message loop, after the menu has opened. The timer is stopped first
// so that it clicks only once. The click goes to the middle of the item's screen rectangle, so it
// lands wherever the menu was placed.
void CALLBACK ClickItem(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    RECT r;
    if (!GetMenuItemRect(nullptr, g_clickMenu, g_clickItem, &r))
        return;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
}

TEST_F(TrackTest, AClickPostsTheCommandAndTheExclusionRectangleIsAvoided) {
    g_clickMenu = menu_;
    g_clickItem = 0;
    // Without a window the system picks the timer's id, so the callback has to stop the timer with
    // the id it receives.
    SetTimer(nullptr, 0, 10, ClickItem);
    TPMPARAMS tp{sizeof tp, RECT{0, 95, 3000, 120}};
    log_.Take();
    EXPECT_TRUE(TrackPopupMenuEx(menu_, TPM_LEFTBUTTON | TPM_VERTICAL, 100, 100, owner_, &tp));
    MSG m;
    bool command = false;
    // Without TPM_RETURNCMD the command is posted to the owner, so it is looked for in the queue
    // after the call; 101 is "Open", the item at position 0.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_COMMAND && m.hwnd == owner_ && LOWORD(m.wParam) == 101)
            command = true;
        DispatchMessage(&m);
    }
    EXPECT_TRUE(command);
}

// The pointer moved over a submenu's rows moves its highlight there, row by row.
std::vector<UINT> g_selected; // items the owner heard of (WM_MENUSELECT), in order
// The next step to take; reset before each run, as the timer callback advances it.
int g_moveStep = 0;
// Takes one step per timer tick. The pauses let the menu handle a move and open the submenu before
// the rectangles of its rows are asked for. The timer runs on until the last step, which closes
// the menu so that TrackPopupMenuEx can return.
void CALLBACK MoveThroughSubmenu(HWND, UINT, UINT_PTR id, DWORD) {
    auto centre = [](HMENU menu, UINT item) {
        RECT r{};
        GetMenuItemRect(nullptr, menu, item, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    switch (g_moveStep++) {
    case 0:
        InputMouseMove(centre(g_clickMenu, 4)); // "More" opens its submenu
        break;
    case 1:
        InputMouseMove(centre(GetSubMenu(g_clickMenu, 4), 0));
        break;
    case 2:
        InputMouseMove(centre(GetSubMenu(g_clickMenu, 4), 1));
        break;
    default:
        KillTimer(nullptr, id);
        EndMenu();
    }
}

// The procedure replaced by SelectSpy, which hands every message on to it so that the owner
// behaves as before.
WNDPROC g_ownerProc = nullptr;
LRESULT CALLBACK SelectSpy(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // The low word is the command of a plain item but the position of one that opens a submenu, so
    // the test expects 4 for "More", then 301 and 302.
    if (msg == WM_MENUSELECT)
        g_selected.push_back(LOWORD(w));
    return CallWindowProc(g_ownerProc, h, msg, w, l);
}

TEST_F(TrackTest, ThePointerMovesTheHighlightInsideASubmenu) {
    g_clickMenu = menu_;
    g_selected.clear();
    g_moveStep = 0;
    g_ownerProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SelectSpy)));
    SetTimer(nullptr, 0, 10, MoveThroughSubmenu);
    TrackPopupMenuEx(menu_, TPM_LEFTBUTTON | TPM_RETURNCMD, 100, 100, owner_, nullptr);
    g_selected.resize(std::min<size_t>(g_selected.size(), 3)); // closing the menu selects nothing last
    EXPECT_EQ(g_selected, (std::vector<UINT>{4, 301, 302}));
}

// Reads the row's position while the menu is open, then closes it. The top edge is handed back in
// g_clickItem, which here holds a screen coordinate and not an item.
void CALLBACK CheckPlacement(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    RECT r;
    GetMenuItemRect(nullptr, g_clickMenu, 0, &r);
    g_clickItem = static_cast<UINT>(r.top); // remember where the first row lies
    EndMenu();
}

TEST_F(TrackTest, MenuOpensBelowTheExcludedRow) {
    g_clickMenu = menu_;
    SetTimer(nullptr, 0, 10, CheckPlacement);
    TPMPARAMS tp{sizeof tp, RECT{0, 95, 3000, 120}};
    TrackPopupMenuEx(menu_, TPM_LEFTBUTTON | TPM_VERTICAL | TPM_RETURNCMD, 100, 100, owner_, &tp);
    // The menu is asked for at y 100, inside the excluded band from 95 to 120, so its first row
    // must start at 120 or lower.
    EXPECT_GE(static_cast<int>(g_clickItem), 120);
}

std::vector<std::pair<UINT, ULONG_PTR>> g_ownerDraw; // message, item data
// Answers only for menu items; the same messages for other controls go on to DefWindowProc.
LRESULT CALLBACK OwnerDrawHost(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        if (mis->CtlType == ODT_MENU) {
            g_ownerDraw.emplace_back(msg, mis->itemData);
            mis->itemWidth = 100;
            mis->itemHeight = 25;
            return TRUE;
        }
    }
    if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        if (dis->CtlType == ODT_MENU) {
            g_ownerDraw.emplace_back(msg, dis->itemData);
            // The height given when measuring has to come back as the height of the row to draw.
            EXPECT_EQ(dis->rcItem.bottom - dis->rcItem.top, 25);
            return TRUE;
        }
    }
    return DefWindowProc(h, msg, w, l);
}

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}

TEST(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerDrawHost;
    wc.lpszClassName = "MenuOwnerDraw";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND host = CreateWindowEx(0, "MenuOwnerDraw", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    HMENU m = CreatePopupMenu();
    // With MF_OWNERDRAW the last argument is the item data and not a string, so a plain number can
    // stand there.
    AppendMenu(m, MF_OWNERDRAW, 55, reinterpret_cast<LPCSTR>(0xABC));
    g_ownerDraw.clear();
    // The delay gives the menu time to paint before it is closed; otherwise no WM_DRAWITEM might
    // have been sent.
    SetTimer(nullptr, 0, 30, CloseMenu);
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, 20, 20, host, nullptr), 0);
    // The item may be drawn more than once, so the count is only a lower bound, but measuring must
    // come before the first drawing.
    ASSERT_GE(g_ownerDraw.size(), 2u);
    EXPECT_EQ(g_ownerDraw[0], (std::pair<UINT, ULONG_PTR>{WM_MEASUREITEM, 0xABC}));
    EXPECT_EQ(g_ownerDraw[1], (std::pair<UINT, ULONG_PTR>{WM_DRAWITEM, 0xABC}));
    DestroyMenu(m);
    DestroyWindow(host);
    UnregisterClass("MenuOwnerDraw", nullptr);
}

int g_boxAnswerKey;
// Presses one key while MessageBox runs its own loop. The timer and g_boxAnswerKey must be set
// before the box opens, as the call returns only once it is answered.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    InputKey(static_cast<UINT>(g_boxAnswerKey), true);
    InputKey(static_cast<UINT>(g_boxAnswerKey), false);
}

TEST(MessageBoxTest, ButtonSetsAnswerEnterAndEscapeAsDocumented) {
    struct Case {
        UINT type;
        UINT key;
        int result;
    };
    // MB_DEFBUTTON2 makes Enter press the second button, which is No in a Yes/No box and Cancel in
    // an OK/Cancel box.
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, VK_RETURN, IDOK},        {MB_OK, VK_ESCAPE, IDOK}, // Escape on a box with only OK
        {MB_YESNO | MB_ICONQUESTION, VK_RETURN, IDYES}, {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},          {MB_OKCANCEL | MB_DEFBUTTON2, VK_RETURN, IDCANCEL},
    };
    for (const Case& c : cases) {
        g_boxAnswerKey = static_cast<int>(c.key);
        SetTimer(nullptr, 0, 10, AnswerBox);
        EXPECT_EQ(MessageBox(nullptr, "Something happened.", "Talvix", c.type), c.result) << c.type;
    }
}

std::string g_noCaption;
// While the box is open it is the active window, so its No button can be read by id. The caption
// is saved before Escape closes the box.
void CALLBACK FindBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    char text[64] = {};
    GetDlgItemText(GetActiveWindow(), IDNO, text, sizeof text);
    g_noCaption = text;
    g_boxAnswerKey = VK_ESCAPE;
    AnswerBox(nullptr, 0, 0, 0);
}

TEST(MessageBoxTest, ButtonCaptionsFollowTheThreadLanguage) {
    LCID old = GetThreadLocale();
    // 0x0407 is German and 0x0409 US English. The language is set before the box opens, as the
    // captions are chosen for the thread that shows it.
    SetThreadLocale(0x0407);
    SetTimer(nullptr, 0, 10, FindBox);
    // The box needs a Cancel button, because Escape does nothing in a plain Yes/No box and the
    // test would never get past it.
    EXPECT_EQ(MessageBox(nullptr, "Weiter?", "Talvix", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(g_noCaption, "&Nein");
    SetThreadLocale(0x0409);
    SetTimer(nullptr, 0, 10, FindBox);
    MessageBox(nullptr, "Go on?", "Talvix", MB_YESNOCANCEL);
    EXPECT_EQ(g_noCaption, "&No");
    // The locale belongs to the thread, so later tests would otherwise run with English set here.
    SetThreadLocale(old);
}

} // namespace

// The tray icon: the record the shell gets and takes back, the mouse events on the icon as they reach
// the main window (clicks, double clicks, the tray menu's commands) and the tray menu's texts.
#include "app/CMenuTrayIcon.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/user/Menus.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tlx::user::TrayIcons;

const tlx::user::TrayIcon* Find(HWND hwnd) {
    static std::vector<tlx::user::TrayIcon> icons;
    icons = TrayIcons();
    for (const auto& t : icons)
        if (t.hwnd == hwnd)
            return &t;
    return nullptr;
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.m_pMainWnd = &main_;
        app_.m_hInstance = GetModuleHandle(nullptr); // as start-up sets it
    }
    void TearDown() override {
        app_.m_pMainWnd = nullptr;
        ApplyUiLanguage(UiLanguage::English);
    }
    // Runs the queue; the commands and system commands posted to the main window, in order, as
    // "command N" and "syscommand N".
    std::vector<std::string> Pump() {
        std::vector<std::string> seen;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd == main_.m_hWnd && m.message == WM_COMMAND)
                seen.push_back("command " + std::to_string(LOWORD(m.wParam)));
            else if (m.hwnd == main_.m_hWnd && m.message == WM_SYSCOMMAND)
                seen.push_back("syscommand " + std::to_string(m.wParam));
            else
                DispatchMessage(&m);
        }
        return seen;
    }
    std::vector<std::string> Mouse(CTrayIcon& icon, std::initializer_list<UINT> events) {
        for (UINT e : events)
            EXPECT_TRUE(tlx::user::InputTrayEvent(icon.m_hWnd, IDR_TRAY_MENU, e));
        return Pump();
    }

    tlx::test::QuietApp app_;
    tlx::test::TopWindow main_;
};

TEST_F(TrayTest, TheIconIsAddedWithItsTipAndRemovedWithTheObject) {
    HWND hidden = nullptr;
    {
        std::unique_ptr<CMenuTrayIcon> icon(CreateMainTrayIcon());
        ASSERT_TRUE(icon->IsActive());
        hidden = icon->m_hWnd;
        ASSERT_TRUE(IsWindow(hidden));
        EXPECT_FALSE(IsWindowVisible(hidden));
        const auto* t = Find(hidden);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, UINT(IDR_TRAY_MENU));
        EXPECT_EQ(t->tip, "Talvix");
        EXPECT_EQ(t->callback, RegisterWindowMessage("CTrayIcon"));
        EXPECT_NE(t->icon, nullptr);
        EXPECT_FALSE(icon->IsOnDesktop()) << "no desktop here shows tray icons";
    }
    EXPECT_EQ(Find(hidden), nullptr);
    EXPECT_FALSE(IsWindow(hidden));

    CTrayIcon longTip;
    ASSERT_TRUE(longTip.Create(std::string(100, 'x').c_str(), nullptr, IDR_TRAY_MENU, 0, FALSE));
    EXPECT_EQ(Find(longTip.m_hWnd)->tip, std::string(63, 'x'));
    CTrayIcon noMenu; // a menu that does not exist: the icon is there, the default item is not set
    EXPECT_FALSE(noMenu.Create("x", nullptr, 4711, 5, TRUE));
    EXPECT_NE(Find(noMenu.m_hWnd), nullptr);
}

TEST_F(TrayTest, ClicksReachTheMainWindow) {
    std::unique_ptr<CMenuTrayIcon> icon(CreateMainTrayIcon());
    struct Row {
        std::initializer_list<UINT> events;
        std::vector<std::string> seen;
    } rows[] = {
        {{WM_LBUTTONDOWN, WM_LBUTTONUP}, {}}, // a single click does nothing
        {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, {"command 5711"}}, // restores
        {{WM_LBUTTONUP}, {}}, // the double click was used up
        {{WM_MOUSEMOVE}, {}},
    };
    for (auto& r : rows)
        EXPECT_EQ(Mouse(*icon, r.events), r.seen);

    CMenuTrayIcon byPosition; // position 1 of the tray menu is Close
    ASSERT_TRUE(byPosition.Create("p", nullptr, IDR_TRAY_MENU, 1, TRUE));
    EXPECT_EQ(Mouse(byPosition, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}), std::vector<std::string>{"command 57665"});

    CTrayIcon plain; // without a menu every press restores the main window
    ASSERT_TRUE(plain.Create("p", nullptr, IDR_TRAY_MENU, 0, FALSE));
    const std::string restore = "syscommand " + std::to_string(SC_RESTORE);
    EXPECT_EQ(Mouse(plain, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::string>{restore, restore, restore}));
}

TEST_F(TrayTest, TheTrayMenuSendsItsCommandsToTheMainWindow) {
    std::unique_ptr<CMenuTrayIcon> icon(CreateMainTrayIcon());
    struct Row {
        std::vector<UINT> keys;
        std::vector<std::string> seen;
    } rows[] = {{{VK_DOWN, VK_RETURN}, {"command 5711"}},
                {{VK_DOWN, VK_DOWN, VK_RETURN}, {"command 57665"}},
                {{VK_ESCAPE}, {}}};
    for (auto& r : rows) {
        for (UINT vk : r.keys)
            tlx::test::PressKey(vk);
        EXPECT_EQ(Mouse(*icon, {WM_RBUTTONUP}), r.seen);
    }
}

// The tray menu's and the main menu's texts are the language's own (no text of the other language
// standing in for a missing one).
TEST_F(TrayTest, MenuTextsInBothLanguages) {
    struct Row {
        UiLanguage language;
        UINT menu, command;
        const char* text;
    } rows[] = {{UiLanguage::English, IDR_TRAY_MENU, ID_TRAY_RESTORE, "&Restore"},
                {UiLanguage::English, IDR_TRAY_MENU, ID_APP_EXIT, "&Close"},
                {UiLanguage::English, IDR_MAINFRAME, ID_TITLE_MENU, "&Title Menu..."},
                {UiLanguage::English, IDR_MAINFRAME, ID_HOMEPAGE, "Home&page"},
                {UiLanguage::German, IDR_TRAY_MENU, ID_TRAY_RESTORE, "&Wiederherstellen"},
                {UiLanguage::German, IDR_TRAY_MENU, ID_APP_EXIT, "&Beenden"},
                {UiLanguage::German, IDR_MAINFRAME, ID_TITLE_MENU, "&Titelmenü..."},
                {UiLanguage::German, IDR_MAINFRAME, ID_HOMEPAGE, "Home&page"}};
    for (auto& r : rows) {
        ApplyUiLanguage(r.language);
        HMENU menu = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(r.menu));
        ASSERT_NE(menu, nullptr);
        char text[64] = "";
        GetMenuString(menu, r.command, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, r.text) << r.command;
        DestroyMenu(menu);
    }
}

} // namespace

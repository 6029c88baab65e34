// The log window: its rows follow the log, closing it only hides it and it can be opened again, the
// list fills the window at any size, and pictures of it and its column headers in both languages.
#include "app/dlgLog.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"
#include "tests/platform/user/InputDriver.h"
#include "tests/support/ListColumns.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Opens the log window on a logger and an owner window made for each test, so entries and
// positions do not depend on other tests. Entries are written to the logger, never to the window,
// and the rows are then read from the list control itself to see that they followed. Closing is
// checked to keep the window handle alive for the next Open, while destroying the owner has to
// take the window with it.
class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_.SetErrorHook([](xLogger&, const CString&) {});
        // With its top at 30 and a height of 200 the owner ends at 230, so the log window is
        // expected at 40, 230.
        main_.SetWindowPos(nullptr, 40, 30, 300, 200, SWP_NOZORDER);
    }
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    static int Rows(dlgLog& dlg) { return static_cast<int>(dlg.List().SendMessage(LVM_GETITEMCOUNT)); }
    // The list's place is turned from screen into client coordinates, so a list that fills the
    // window starts at 0, 0.
    static RECT ListRect(dlgLog& dlg) {
        RECT r{};
        dlg.List().GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        return r;
    }

    xLogger log_;
    tlx::test::TopWindow main_;
};

TEST_F(LogWindowTest, RowsFollowTheLogAndClosingOnlyHides) {
    dlgLog dlg(&main_, &log_);
    ASSERT_TRUE(dlg.Open());
    HWND window = dlg.m_hWnd;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), main_.m_hWnd);
    RECT owner{}, self{};
    main_.GetWindowRect(&owner);
    dlg.GetWindowRect(&self);
    EXPECT_EQ(self.left, owner.left);
    EXPECT_EQ(self.top, owner.bottom) << "directly below its owner";

    // Rows count from 0, so the old number of rows is also the index of the row added next.
    const int before = Rows(dlg);
    EXPECT_EQ(before, log_.GetCount());
    log_.Log(xLogger::LevelWarning, "Disc almost full", "Burn");
    EXPECT_EQ(Rows(dlg), before + 1);
    char cell[64] = "";
    LVITEM item{};
    // Column 1 is the second one; it shows the third argument given to Log.
    item.iSubItem = 1;
    item.pszText = cell;
    item.cchTextMax = sizeof cell;
    dlg.List().SendMessage(LVM_GETITEMTEXT, WPARAM(before), reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(cell, "Burn");

    // Escape and the close box hide the window; opening it again shows the same window, entries
    // written meanwhile included.
    struct {
        const char* how;
        void (*close)(HWND);
    } closers[] = {{"escape", [](HWND w) { tlx::test::PressKey(w, VK_ESCAPE); }},
                   {"close box",
                    [](HWND w) {
                        SendMessage(w, WM_CLOSE, 0, 0);
                        tlx::test::SettleDialog(w);
                    }},
                   {"Alt+F4",
                    [](HWND w) {
                        tlx::user::InputKey(VK_MENU, true);
                        tlx::test::PressKey(w, VK_F4);
                        // Alt has to be let go again, or it would still count as held for the keys
                        // that follow.
                        tlx::user::InputKey(VK_MENU, false);
                        tlx::test::SettleDialog(w);
                    }},
                   {"the screen's close request", [](HWND w) {
                        tlx::user::InputCloseRequest(w);
                        tlx::test::SettleDialog(w);
                    }}};
    for (auto& c : closers) {
        // The keys go to the list, a child, so they have to close the window from where the user's
        // focus usually is.
        SetFocus(dlg.List().m_hWnd);
        c.close(window);
        EXPECT_FALSE(IsWindowVisible(window)) << c.how;
        EXPECT_TRUE(IsWindow(window)) << c.how;
        // Written while the window is hidden; the row count after reopening shows that it was not
        // missed.
        log_.Log(xLogger::LevelInfo, c.how, "");
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(dlg.m_hWnd, window) << c.how;
        EXPECT_TRUE(IsWindowVisible(window)) << c.how;
        EXPECT_EQ(Rows(dlg), log_.GetCount()) << c.how;
    }
}

TEST_F(LogWindowTest, GoesWithTheWindowThatOwnsIt) {
    // Held by pointer so that the owner can be destroyed while the dialog object still exists.
    auto owner = std::make_unique<tlx::test::TopWindow>();
    dlgLog dlg(owner.get(), &log_);
    ASSERT_TRUE(dlg.Open());
    HWND window = dlg.m_hWnd;
    owner.reset();
    EXPECT_FALSE(IsWindow(window));
    // The object has to let go of its handle, as the entry logged next would otherwise be sent to
    // a dead window.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    log_.Log(xLogger::LevelInfo, "after the window", ""); // no view left to tell
}

TEST_F(LogWindowTest, TheListFillsTheWindowAtAnySize) {
    dlgLog dlg(&main_, &log_);
    ASSERT_TRUE(dlg.Open());
    for (auto [w, h] : {std::pair{500, 300}, {200, 0}, {0, 0}, {320, 90}}) {
        // The message is sent without resizing the window, so the list has to follow the size in
        // the message, down to a width or height of 0.
        dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
        RECT r = ListRect(dlg);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
    }
    // A real resize of the window: the list takes the new client area.
    dlg.SetWindowPos(nullptr, 0, 0, 420, 260, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    dlg.GetClientRect(&client);
    RECT r = ListRect(dlg);
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
}

TEST_F(LogWindowTest, RenderedInBothLanguages) {
    struct Row {
        UiLanguage language;
        const char* caption;
        const char* file;
        std::vector<std::string> headers;
    } rows[] = {{UiLanguage::English, "Log", "log_en.png", {"Description", "Error", "Time"}},
                {UiLanguage::German, "Protokoll", "log_de.png", {"Beschreibung", "Fehler", "Zeit"}}};
    log_.Log(xLogger::LevelWarning, "Disc almost full", "Burn");
    log_.Log(xLogger::LevelError, "Cannot open C:\\Videos\\clip.mpg", "Convert");
    for (auto& r : rows) {
        // The window is made anew for each language, after the switch, so that caption and headers
        // are created in it.
        ApplyUiLanguage(r.language);
        dlgLog dlg(&main_, &log_);
        ASSERT_TRUE(dlg.Open());
        char text[64] = "";
        dlg.GetWindowText(text, sizeof text);
        EXPECT_STREQ(text, r.caption);
        EXPECT_EQ(testsupport::ColumnHeaders(dlg.List().m_hWnd, 3), r.headers);
        UpdateWindow(dlg.m_hWnd);
        std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + r.file;
        ASSERT_TRUE(tlx::user::RenderWindowToPng(dlg.m_hWnd, png.c_str()));
        // A rough lower limit that catches an empty or broken picture file.
        EXPECT_GT(std::filesystem::file_size(png), 500u);
    }
}

} // namespace

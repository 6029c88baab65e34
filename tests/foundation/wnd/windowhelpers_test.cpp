// Window rectangles in each coordinate mode, and the text loader's two sources.
#include "foundation/wnd/WindowHelpers.h"

#include "foundation/CInternational.h"
#include "tests/foundation/wnd/wnd_resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// An array instead of a RECT, because it can be compared with == and printed by the test framework
// when a check fails.
typedef std::array<LONG, 4> Box;
Box B(const RECT* r) {
    return {r->left, r->top, r->right, r->bottom};
}

TEST(GetWindowRectIn, EachModeOnAFramedChild) {
    // A popup without a frame: its client area starts at its window corner, so the child at (10,
    // 20) is on the screen at (110, 70).
    HWND top = CreateWindowEx(0, "STATIC", "top", WS_POPUP | WS_VISIBLE, 100, 50, 200, 200, nullptr, nullptr, nullptr,
                              nullptr);
    // The two border styles give the child a frame, without which the client modes could not be
    // told from the window modes.
    HWND child = CreateWindowEx(WS_EX_CLIENTEDGE, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 60, 40, top,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && child);
    RECT r;
    EXPECT_EQ(B(GetWindowRectIn(&r, top, kRectWindowSize)), (Box{0, 0, 200, 200}));
    EXPECT_EQ(B(GetWindowRectIn(&r, top, kRectScreen)), (Box{100, 50, 300, 250}));
    EXPECT_EQ(B(GetWindowRectIn(&r, child, kRectInParent)), (Box{10, 20, 70, 60}));
    EXPECT_EQ(B(GetWindowRectIn(&r, child, kRectScreen)), (Box{110, 70, 170, 110}));
    RECT client, inWindow, clientScreen;
    GetWindowRectIn(&client, child, kRectClient);
    GetWindowRectIn(&inWindow, child, kRectClientInWindow);
    GetWindowRectIn(&clientScreen, child, kRectClientScreen);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_LT(client.right, 60); // the frame takes some of the width
    EXPECT_GT(inWindow.left, 0);
    // Both client modes describe the same area, one from its own corner and the other from the
    // window's, so their widths must agree.
    EXPECT_EQ(inWindow.right - inWindow.left, client.right);
    EXPECT_EQ(B(&clientScreen),
              (Box{110 + inWindow.left, 70 + inWindow.top, 110 + inWindow.right, 70 + inWindow.bottom}));
    // Values that name no mode leave the caller's rectangle as it was and still return it.
    for (int mode : {3, 7, -1}) {
        RECT kept = {1, 2, 3, 4};
        EXPECT_EQ(B(GetWindowRectIn(&kept, top, mode)), (Box{1, 2, 3, 4})) << mode;
    }
    DestroyWindow(top);
}

TEST(LoadText, StringTableInTheThreadsLanguageOrTheTextTableWhenSwitchedOn) {
    CString s;
    // The thread's language outlives the test, so it is saved here and put back at the end.
    LCID old = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    EXPECT_STREQ(LoadText(s, IDS_GUARD_RUNNING), "Eine Instanz von Reelmark läuft noch.");
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
    EXPECT_STREQ(LoadText(s, IDS_GUARD_RUNNING), "An instance of Reelmark is still running.");
    s = "left over";
    // An id without a text empties the string instead of leaving the old content, which a caller
    // could take for the answer.
    EXPECT_STREQ(LoadText(s, IDS_NO_SUCH_TEXT), "");

    CInternational& table = ProgramTextTable();
    // The table is searched in two steps: the number, written in decimal, leads to a name and the
    // name to the text.
    table.m_mapUintToId.SetAt("92", "IDS_RUNNING");
    // The entry holds a quoted text followed by more fields; only what is between the quotes is
    // returned.
    table.m_mapIdToText.SetAt("IDS_RUNNING", "\"From the table\", 1");
    table.m_mapUintToId.SetAt("93", "IDS_LONG");
    table.m_mapIdToText.SetAt("IDS_LONG", CString('x', 600));
    SetTextTableEnabled(true);
    EXPECT_STREQ(LoadText(s, IDS_GUARD_RUNNING), "From the table");
    // 600 characters are cut to 500, the longest text that comes back from the table.
    EXPECT_EQ(LoadText(s, 93).GetLength(), 500);
    // The switch and the table are shared by the whole program, so it is turned off again; the
    // string table then answers although the entries are still there.
    SetTextTableEnabled(false);
    EXPECT_STREQ(LoadText(s, IDS_GUARD_RUNNING), "An instance of Reelmark is still running.");
    SetThreadLocale(old);
}

// An identifier the table has no text for is reported in a message box, and the text is empty.
std::vector<std::string> g_boxes;
// Answers the message box from inside the box's own message loop, which dispatches the timer while
// LoadText is blocked. Until the box is up and its text can be read it simply returns, and the
// next tick tries again. 0xFFFF is the id of a message box's text.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = GetActiveWindow();
    char caption[64] = "", text[256] = "";
    if (!box || !GetDlgItemText(box, 0xFFFF, text, sizeof text))
        return;
    GetWindowText(box, caption, sizeof caption);
    g_boxes.push_back(std::string(caption) + "|" + text);
    // Stopped before the answer is posted, so a later tick cannot record the same box twice.
    KillTimer(nullptr, timer);
    PostMessage(box, WM_COMMAND, IDOK, 0);
}

TEST(LoadText, AnIdentifierWithoutTextInTheTableIsShownInAMessageBox) {
    CString s = "left over";
    ProgramTextTable().m_mapUintToId.SetAt("94", "IDS_NOWHERE");
    g_boxes.clear();
    // Started before LoadText, which does not return until the box is answered.
    SetTimer(nullptr, 0, 5, AnswerBox);
    SetTextTableEnabled(true);
    EXPECT_STREQ(LoadText(s, 94), "");
    SetTextTableEnabled(false);
    // A single entry, caption and text joined by a bar, so a second box would fail the comparison
    // as well.
    EXPECT_EQ(g_boxes, std::vector<std::string>{"CInternational|Not found Text_value for ID_key \"IDS_NOWHERE\""});
}

} // namespace

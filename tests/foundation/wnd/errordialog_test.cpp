// The error dialog opened by the log: its text, the log list behind "...>>", one dialog at a time; and
// its picture in both languages, the list's columns filling the list.
#include "foundation/wnd/CDlgError.h"
#include "tests/support/ListColumns.h"
#include "tests/support/TestPaths.h"

#include "resources/ErrorDialogIds.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/user/Render.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Opens the real error dialog through a logged error and examines it from inside its own modal
// loop. Since the logging call does not return until the dialog closes, each test first stores its
// checks in g_whileOpen and starts a timer. InspectDialog runs from that timer, calls the checks
// and ends the dialog, and the test then goes on after the logging call. The counters named opened
// prove that the checks really ran.
std::function<void(CDlgError&)> g_whileOpen;

// Runs the check on the open dialog once its loop runs, then closes it.
void CALLBACK InspectDialog(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until killed, and this one has no window to die with, so it is stopped
    // before the checks pump messages.
    KillTimer(nullptr, id);
    // The permanent lookup finds just the object already attached to the window, so the cast shows
    // whether the active window really is a CDlgError.
    auto* dialog = dynamic_cast<CDlgError*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    ASSERT_NE(dialog, nullptr);
    if (g_whileOpen)
        g_whileOpen(*dialog);
    dialog->EndDialog(IDOK);
}

std::string Text(HWND w) {
    char text[256] = "";
    ::GetWindowText(w, text, sizeof text);
    return text;
}

int Height(HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    return r.bottom - r.top;
}

TEST(CDlgError, ShowsTheErrorAndTheLogBehindItsButtonOneDialogAtATime) {
    tlx::test::QuietApp app;
    xLogger log;
    log.LogErrorMessageBoxes = 1;
    CDlgError::Install(log);
    int opened = 0;
    g_whileOpen = [&](CDlgError& dialog) {
        ++opened;
        HWND h = dialog.m_hWnd;
        EXPECT_EQ(Text(h), "Error");
        EXPECT_EQ(Text(::GetDlgItem(h, IDC_ERROR_TEXT)), "a\r\nb"); // the line break kept
        HWND list = ::GetDlgItem(h, IDC_ERROR_LIST);
        EXPECT_FALSE(::IsWindowVisible(list));
        int collapsed = Height(h);
        // Sends what a click on the button would send. The first press grows the dialog by
        // kListHeight, the second below brings it back.
        dialog.SendMessage(WM_COMMAND, IDC_ERROR_MORE, 0);
        EXPECT_TRUE(::IsWindowVisible(list));
        EXPECT_EQ(Height(h), collapsed + CDlgError::kListHeight);
        EXPECT_EQ(dialog.List().GetItemCount(), log.GetCount());
        log.Error("%s", "second while open"); // only listed
        EXPECT_EQ(dialog.List().GetItemCount(), log.GetCount());
        char text[64] = "";
        LVITEM item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        dialog.List().SendMessage(LVM_GETITEMTEXT, WPARAM(log.GetCount() - 1), reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, "second while open");
        dialog.SendMessage(WM_COMMAND, IDC_ERROR_MORE, 0);
        EXPECT_EQ(Height(h), collapsed);
    };
    // Has to come before Log, which blocks in the dialog's loop; the timer fires inside that loop.
    SetTimer(nullptr, 0, 10, InspectDialog);
    log.Log(xLogger::LevelError, "a\r\nb", "");
    EXPECT_EQ(opened, 1);
    // The tail is the error logged while the dialog was open, so the one before it is the first.
    EXPECT_STREQ(log.GetTail()->pPrev->value.text, "ab"); // stored without the line break
    // The stored lambda refers to locals of this test, so it must not outlive them.
    g_whileOpen = nullptr;
}

TEST(CDlgError, PicturesInBothLanguages) {
    tlx::test::QuietApp app;
    xLogger log;
    log.Warning("%s", "The disc is nearly full.");
    CDlgError::Install(log);
    LCID old = GetThreadLocale();
    struct Case {
        LCID lcid;
        const char* caption;
        const char* file;
        std::vector<std::string> headers;
    } cases[] = {{MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT),
                  "Error",
                  "error_dialog_en.png",
                  {"Description", "Error", "Time"}},
                 {MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT),
                  "Fehler",
                  "error_dialog_de.png",
                  {"Beschreibung", "Fehler", "Zeit"}}};
    int opened = 0;
    for (const Case& c : cases) {
        // Set before the error is logged, because the dialog opened by it takes its language from
        // the thread's locale.
        SetThreadLocale(c.lcid);
        g_whileOpen = [&](CDlgError& dialog) {
            ++opened;
            EXPECT_EQ(Text(dialog.m_hWnd), c.caption);
            EXPECT_EQ(testsupport::ColumnHeaders(dialog.List().m_hWnd, 3), c.headers);
            dialog.SendMessage(WM_COMMAND, IDC_ERROR_MORE, 0);
            tlx::test::Pump();
            testsupport::ExpectColumnsFill(dialog.List().m_hWnd, "the error box's log");
            std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + c.file;
            // Checks that the picture could be written, not what it looks like.
            EXPECT_TRUE(tlx::user::RenderWindowToPng(dialog.m_hWnd, path.c_str()));
        };
        // Each dialog needs its own timer, since InspectDialog kills the one that called it.
        SetTimer(nullptr, 0, 10, InspectDialog);
        log.Error("%s", "Cannot open the file \"clip.mpg\".");
    }
    // The locale belongs to the thread and would otherwise carry over into later tests.
    SetThreadLocale(old);
    EXPECT_EQ(opened, 2);
    g_whileOpen = nullptr;
}

} // namespace

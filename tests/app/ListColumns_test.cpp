// The lists of the main window's pages and of the log window show columns that fill their width, in
// both languages.
#include "AppShellSupport.h"

#include "app/dlgLog.h"
#include "app/tlxMainDlg.h"
#include "resources/ErrorDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/support/ListColumns.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// What the main window's loop runs once it shows.
std::function<void(HWND)> g_step;
// A tick that finds no main window yet leaves the step in place for a later one. The step is
// swapped out for an empty function before it is called, so ticks that arrive while it is still
// running, or after it, do nothing.
void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD) {
    iMainDlg* main = GetMainDlg();
    if (g_step && main && main->GetHwnd())
        std::exchange(g_step, nullptr)(main->GetHwnd());
}

TEST(ListColumns, EveryListOfTheMainWindowAndTheLogFillsItsWidthInBothLanguages) {
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        ScratchRun run(std::string("list_columns_") + language);
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", language), 0);
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
        TestApp t;
        ASSERT_TRUE(t.app.StartUp());
        bool checked = false;
        // Holds references to this round's locals, so it must run before the round ends;
        // RunMainWindow below blocks until the window closes.
        g_step = [&](HWND w) {
            const struct {
                const char* name;
                UINT page;
                int list;
            } lists[] = {{"the conversion list", ID_MODE_CONVERT, 1249},
                         {"the playlist", ID_MODE_PLAYER, 1206},
                         {"the cutter's clips", ID_MODE_CUTTER, 1208}};
            // No page is switched to first: each list is reached through its page's id, whether or
            // not that page is showing.
            for (const auto& l : lists)
                testsupport::ExpectColumnsFill(::GetDlgItem(::GetDlgItem(w, int(l.page)), l.list), l.name);
            SendMessage(w, WM_COMMAND, ID_SHOW_LOG, 0);
            auto* main = static_cast<tlxMainDlg*>(GetMainDlg());
            if (main->LogWindow()) {
                HWND log = ::GetDlgItem(main->LogWindow()->m_hWnd, IDC_LOG_LIST);
                testsupport::ExpectColumnsFill(log, "the log");
                testsupport::ExpectFirstCellWhole(log, 2, "the log's time");
            } else
                ADD_FAILURE() << "no log window";
            // Tells a finished step from one that never ran, which would otherwise pass with no
            // column looked at.
            checked = true;
            // Without this agreement WM_CLOSE can leave the window open, and RunMainWindow would
            // not return.
            t.module.agreeToCancel = true;
            SendMessage(w, WM_CLOSE, 0, 0);
        };
        // Belongs to no window, so the modal loop's own message dispatch calls RunStep.
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, RunStep);
        EXPECT_TRUE(t.app.RunMainWindow());
        KillTimer(nullptr, timer);
        EXPECT_TRUE(checked);
    }
    ApplyUiLanguage(UiLanguage::English);
}

} // namespace

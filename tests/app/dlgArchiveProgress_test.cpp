// The progress window: percents of reports, the archive's callbacks with and without the program's
// progress window, Stop answered at the next report of a worker thread, the log lines the engines'
// messages become, and pictures of the window in both languages.
#include "app/AppLog.h"
#include "app/Composition.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "disc/ArchiveModule.h"
#include "foundation/LogReceiver.h"
#include "disc/ArchiveProgress.h"
#include "resources/UiLanguage.h"
#include "tests/support/TestPaths.h"
#include "resources/resource.h"
#include "tests/platform/user/InputDriver.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"
#include "platform/user/User.h"
#include "platform/win32/Windows.h"
#include "tests/app/ProgramConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

// The log and the interface language belong to the whole process and outlive a single test, so
// each test begins with an error hook that does nothing and with English texts, which the string
// comparisons below depend on.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
    }
    // The rendering test ends in German, and a failed ASSERT there would leave its loop early.
    // Restoring English here covers both cases.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    // The position is asked of the bar control itself, not of the dialog's GetPos(), so the checks
    // see what the user sees.
    int BarPos(dlgArchiveProgress& dlg) {
        return static_cast<int>(SendDlgItemMessage(dlg.m_hWnd, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
    }
    // PM_NOREMOVE leaves the message in the queue, so the same posted message can be looked for
    // again later; only a pump takes it away.
    static bool WaitingApp() {
        MSG msg;
        return PeekMessage(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(ProgressTest, PercentOfAReportStaysWithinTheBar) {
    struct Row {
        int32_t done, total;
        // Results are held within 0 to 100: 300 of 200 gives 100 and -5 of 100 gives 0. With a
        // total of zero, done is itself taken as the percent, so 7 of 0 gives 7. 1 of 3 is cut to
        // 33. The row of 2000000000 needs arithmetic wider than 32 bits, since done times 100
        // would overflow there.
        int percent;
    } rows[] = {{0, 100, 0},     {37, 100, 37},   {100, 100, 100}, {50, 200, 25},
                {200, 200, 100}, {300, 200, 100}, {-5, 100, 0},    {150, 100, 100},
                {7, 0, 7},       {1, 3, 33},      {-1, 3, 0},      {2000000000, 2000000000, 100}};
    for (auto& r : rows)
        EXPECT_EQ(ArchiveProgressPercent(r.done, r.total), r.percent) << r.done << "/" << r.total;
}

TEST_F(ProgressTest, CallbacksMoveTheProgramsBarPumpAndHearStop) {
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    ASSERT_EQ(dlgArchiveProgress::Current(), nullptr);
    // The message belongs to no window, so pumping it has no effect but its removal. That makes it
    // a marker: still queued means nobody pumped, gone means a report did.
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0); // a message waiting for the pump
    EXPECT_EQ(ArchiveProgressCallback(nullptr, 10, 100), 0) << "no window: the work goes on";
    EXPECT_TRUE(WaitingApp()) << "no window: no pumping";
    EXPECT_EQ(ArchiveAbortCallback(nullptr, 0), 0);
    {
        // The scope opens the window through the module's services, and that window is the one the
        // callbacks find through Current().
        ArchiveProgressScope scope(module.Services().progress);
        dlgArchiveProgress* dlg = dlgArchiveProgress::Current();
        ASSERT_NE(dlg, nullptr);
        // A report of the whole work shows a full bar, not an empty one.
        for (auto [done, total, bar] :
             {std::tuple{0, 100, 0}, {37, 100, 37}, {200, 200, 100}, {50, 200, 25}, {300, 200, 100}, {50, 200, 25}}) {
            EXPECT_EQ(ArchiveProgressCallback(nullptr, done, total), 0);
            EXPECT_EQ(BarPos(*dlg), bar) << done << "/" << total;
        }
        EXPECT_FALSE(WaitingApp()) << "a report pumps the queue";
        // Stop: every later report aborts, though the window stays until its owner ends it.
        SendMessage(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dlg->m_hWnd, IDC_PROGRESS_STOP)));
        EXPECT_EQ(dlg->GetStop(), 1);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg->m_hWnd, IDC_PROGRESS_STOP))) << "Stop greys at once";
        char stopping[64] = "";
        GetDlgItemText(dlg->m_hWnd, IDC_PROGRESS_TEXT, stopping, sizeof stopping);
        EXPECT_STREQ(stopping, "Stopping...") << "the window says at once that it heard Stop";
        EXPECT_EQ(dlgArchiveProgress::Current(), nullptr);
        // After Stop, Current() is null just as it was before any window existed, yet the callback
        // now answers 1 where it answered 0 then. A null Current() alone therefore does not tell
        // whether the work may go on.
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 60, 100), 1);
        // The last report before Stop was 50 of 200, so the bar stays at 25; the refused 60 of 100
        // must not move it.
        EXPECT_EQ(BarPos(*dlg), 25);
        EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
        scope.SetStatus("Multiplex...");
        char text[64] = "";
        GetDlgItemText(dlg->m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
        EXPECT_STREQ(text, "Multiplex...");
        // SetStatus writes to both places: the window's text, replacing "Stopping...", and a new
        // last line in the log.
        EXPECT_STREQ(GetAppLog().GetAt(GetAppLog().GetCount() - 1).text, "Multiplex...");
    }
    {
        // A newer window replaces an older one as current; destroying the current one clears it.
        dlgArchiveProgress older, newer;
        ASSERT_TRUE(older.CreateAndShow());
        ASSERT_TRUE(newer.CreateAndShow());
        EXPECT_EQ(dlgArchiveProgress::Current(), &newer);
        newer.DestroyWindow();
        // Destroying the window counts as Stop. Current() then becomes null and does not fall back
        // to the older window, although that one is still open.
        EXPECT_EQ(newer.GetStop(), 1);
        EXPECT_EQ(dlgArchiveProgress::Current(), nullptr);
    }
}

// Clicks Stop from inside the report of the percent given, as the user would between two reports.
class StopAt : public dlgArchiveProgress {
public:
    explicit StopAt(int percent) : m_at(percent) {}
    void SetPos(double percent) override {
        // The base class goes first so that GetPos() already returns the new percent. SendMessage
        // then runs the Stop handler before SetPos returns, so the very report that reached the
        // percent is answered with 1.
        dlgArchiveProgress::SetPos(percent);
        if (GetPos() == m_at)
            SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED), 0);
    }

private:
    int m_at;
};

TEST_F(ProgressTest, AWorkerThreadIsStoppedAtItsNextReport) {
    StopAt dlg(37);
    ASSERT_TRUE(dlg.CreateAndShow());
    HWND window = dlg.m_hWnd;
    std::vector<int> answers;
    bool done = false;
    std::thread worker([&] {
        for (int block = 0; block <= 100; ++block) {
            int stop = dlgArchiveProgress::ReportFromWorker(window, block, 100);
            answers.push_back(stop);
            if (stop)
                break;
        }
        done = true;
        PostMessage(window, WM_NULL, 0, 0); // wakes the loop below
    });
    MSG msg;
    // The window belongs to this thread, so what the worker sends to it is handled only while this
    // loop fetches messages. Joining the worker without the loop would leave both threads waiting
    // for each other.
    while (!done && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    worker.join();
    // Blocks 0 to 37 make 38 reports: 37 answered with 0, and the last, which pressed Stop, with
    // 1.
    ASSERT_EQ(answers.size(), 38u) << "the report after Stop is the last";
    EXPECT_EQ(answers.back(), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 1);
    EXPECT_EQ(dlg.GetPos(), 37);
    EXPECT_EQ(dlgArchiveProgress::ReportFromWorker(window, 90, 100), 1);
    EXPECT_EQ(dlg.GetPos(), 37) << "nothing moves after Stop";
    dlg.DestroyWindow();
    // The handle no longer names a window here, and the answer is still 1, so a worker that
    // outlives its window ends its work.
    EXPECT_EQ(dlgArchiveProgress::ReportFromWorker(window, 91, 100), 1) << "a window gone stops the worker";
}

TEST_F(ProgressTest, WhileTheWindowShowsTheOwnerIsDisabledAndAQuitWaits) {
    HWND ownerWindow = CreateWindowEx(0, "Static", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                      nullptr, nullptr, nullptr);
    CWnd owner;
    owner.Attach(ownerWindow);
    SetActiveWindow(ownerWindow);
    {
        dlgArchiveProgress dlg(&owner);
        ASSERT_TRUE(dlg.CreateAndShow());
        SetActiveWindow(dlg.m_hWnd); // as a click on it does
        EXPECT_EQ(GetWindow(dlg.m_hWnd, GW_OWNER), ownerWindow);
        EXPECT_FALSE(IsWindowEnabled(ownerWindow));
        PostQuitMessage(4);
        PumpMessages(); // what a report of the work does
        // The quit request is not taken for Stop: the work runs on, and the request is held back
        // until the window has gone.
        EXPECT_EQ(dlg.GetStop(), 0);
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "kept during the work";
        // The user's click on Stop gets through although the owner is disabled.
        tlx::test::ClickAt(dlg.m_hWnd, tlx::test::Centre(GetDlgItem(dlg.m_hWnd, IDC_PROGRESS_STOP)));
        EXPECT_EQ(dlg.GetStop(), 1);
    }
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));
    EXPECT_EQ(GetActiveWindow(), ownerWindow) << "the owner is enabled before the window goes, so it is active again";
    MSG msg;
    // The exit code 4 must come through the delay unchanged. PM_REMOVE takes the quit out of the
    // queue, as it would otherwise end the message loop of a later test on this thread.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "acted on after the work";
    EXPECT_EQ(msg.wParam, 4u);
    // Detach comes before DestroyWindow, so the CWnd no longer holds the handle when the window is
    // destroyed.
    owner.Detach();
    DestroyWindow(ownerWindow);
}

// The engines' messages as the user sees them in the log: an error, a warning, information.
TEST_F(ProgressTest, LogCallbackLevels) {
    GetAppLog().LogInfo = 1;
    ScopedLogReceiver receiver(GetAppLog()); // as the program installs its log
    // Earlier tests write to the same log, so lines are counted from here and not from zero.
    const int before = GetAppLog().GetCount();
    EXPECT_EQ(ArchiveLogCallback(&GetAppLog(), 0, "disk full"), 0);
    EXPECT_EQ(ArchiveLogCallback(&GetAppLog(), 1, "odd cell"), 0);
    EXPECT_EQ(ArchiveLogCallback(&GetAppLog(), 2, "VTS_01_1.VOB written"), 0);
    EXPECT_EQ(ArchiveLogCallback(&GetAppLog(), 3, "pack 17"), 0);
    ASSERT_EQ(GetAppLog().GetCount(), before + 3) << "debug lines go to the trace only";
    // The two scales run in opposite directions: engine level 0, an error, becomes log level 2, 1
    // stays 1, and 2 becomes 0.
    struct Row {
        int level;
        const char* text;
    } rows[] = {{2, "DVDCreate: disk full"}, {1, "DVDCreate: odd cell"}, {0, "DVDCreate: VTS_01_1.VOB written"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetAppLog().GetAt(before + i).level, rows[i].level);
        EXPECT_STREQ(GetAppLog().GetAt(before + i).text, rows[i].text);
    }
}

TEST_F(ProgressTest, RenderedInBothLanguages) {
    struct Row {
        UiLanguage language;
        const char* caption;
        const char* stop;
        const char* file;
    } rows[] = {{UiLanguage::English, "Archiving Progress", "Stop", "progress_en.png"},
                {UiLanguage::German, "Archivierungsfortschritt", "Stopp", "progress_de.png"}};
    for (auto& r : rows) {
        ApplyUiLanguage(r.language);
        dlgArchiveProgress dlg;
        ASSERT_TRUE(dlg.CreateAndShow());
        dlg.SetText("VTS_01_1.VOB");
        dlg.SetPos(62);
        char text[64] = "";
        GetWindowText(dlg.m_hWnd, text, sizeof text);
        EXPECT_STREQ(text, r.caption);
        GetDlgItemText(dlg.m_hWnd, IDC_PROGRESS_STOP, text, sizeof text);
        EXPECT_STREQ(text, r.stop);
        // No message loop runs in this test, so the pending painting is forced before the picture
        // is taken.
        UpdateWindow(dlg.m_hWnd);
        std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + r.file;
        ASSERT_TRUE(tlx::user::RenderWindowToPng(dlg.m_hWnd, png.c_str()));
        // The size only shows that a picture was written; its contents are not compared.
        EXPECT_GT(std::filesystem::file_size(png), 500u);
    }
}

} // namespace

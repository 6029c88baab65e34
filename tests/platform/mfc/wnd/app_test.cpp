// The application object: start-up, the message loop, idle clean-up, the exit command and message boxes.
#include "tests/platform/mfc/wnd/WndTest.h"
#include "tests/platform/mfc/wnd/wnd_resource.h"

#include <gtest/gtest.h>

namespace {

using tlx::test::PressKey;
using tlx::test::Pump;

class ClosingWnd : public CWnd {
public:
    void OnClose() { DestroyWindow(); }
    void OnTimer(UINT_PTR id) {
        KillTimer(id);
        AfxGetApp()->OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr);
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ClosingWnd, CWnd)
ON_WM_CLOSE()
ON_WM_TIMER()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    BOOL start = TRUE;
    int exits = 0;
    int idles = 0;
    BOOL InitInstance() override {
        if (!start)
            return FALSE;
        auto* w = new ClosingWnd;
        if (!w->CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = w;
        w->SetTimer(1, 5, nullptr); // the loop goes idle before the exit command comes
        return TRUE;
    }
    int ExitInstance() override {
        ++exits;
        return CWinApp::ExitInstance() + 100;
    }
    BOOL OnIdle(LONG lCount) override {
        ++idles;
        return CWinApp::OnIdle(lCount);
    }
};

TEST(AppTest, ExitCommandClosesTheMainWindowAndEndsTheLoop) {
    Pump();
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(app.m_pszAppName, "test_mfcwnd"); // the program file's name
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, SW_SHOW), 100);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr); // the destroyed main window is no longer the main window
    EXPECT_GT(app.idles, 0);
}

TEST(AppTest, FailedStartUpSkipsTheLoop) {
    Pump();
    TestApp app;
    app.start = FALSE;
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, SW_SHOW), 100);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.idles, 0);
}

// A real message box, answered by keys pressed from a timer while it runs.
UINT g_key = 0;
UINT_PTR g_timer = 0;
void CALLBACK PressLater(HWND, UINT, UINT_PTR, DWORD) {
    ::KillTimer(nullptr, g_timer);
    PressKey(g_key);
}

TEST(AppTest, MessageBoxAnswersKeysWithItsButtons) {
    Pump();
    struct {
        UINT type;
        UINT key;
        int result;
    } cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNO, VK_RETURN, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
    };
    for (auto& c : cases) {
        g_key = c.key;
        g_timer = ::SetTimer(nullptr, 0, 10, PressLater);
        EXPECT_EQ(AfxMessageBox("Question?", c.type), c.result) << c.type << " " << c.key;
    }
    // A string-table prompt.
    g_key = VK_RETURN;
    g_timer = ::SetTimer(nullptr, 0, 10, PressLater);
    EXPECT_EQ(AfxMessageBox(IDS_FORM_PROMPT, MB_YESNO), IDYES);
}

} // namespace

namespace {

TEST(AppTest, WindowClassesAreRegisteredOncePerSetOfProperties) {
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    LPCSTR a = AfxRegisterWndClass(CS_DBLCLKS, arrow);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AfxRegisterWndClass(CS_DBLCLKS, arrow), a); // the same name, registered once
    LPCSTR b = AfxRegisterWndClass(0);
    ASSERT_NE(b, nullptr);
    EXPECT_STRNE(a, b);
    WNDCLASS wc{};
    ASSERT_TRUE(::GetClassInfo(nullptr, a, &wc));
    EXPECT_EQ(wc.style, (UINT)CS_DBLCLKS);
    EXPECT_EQ(wc.hCursor, arrow);
    // Registering a class that exists already succeeds without changing it.
    WNDCLASS again{};
    again.lpfnWndProc = &::DefWindowProc;
    again.style = CS_HREDRAW;
    again.lpszClassName = a;
    EXPECT_TRUE(AfxRegisterClass(&again));
    ASSERT_TRUE(::GetClassInfo(nullptr, a, &wc));
    EXPECT_EQ(wc.style, (UINT)CS_DBLCLKS);
}

} // namespace

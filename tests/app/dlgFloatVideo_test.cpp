// The floating video window: the player's video fills it at any size, survives its closing, and the
// next window opens where the last one was.
#include "app/dlgFloatVideo.h"
#include "app/iMediaPlayer.h"
#include "resources/resource.h"
#include "tests/support/TestPaths.h"

#include "platform/user/Display.h"
#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A player whose video window is a plain child that counts the sizes it is told.
class FakePlayer : public iMediaPlayer {
public:
    // The video window belongs to the player and not to the dialog showing it, so it is destroyed
    // here, if one was ever made.
    ~FakePlayer() override {
        if (video)
            DestroyWindow(video);
    }
    // The first call makes the video window; later calls move the same one into the new parent,
    // which is what lets a test see that the video is reused.
    bool Attach(HWND host, HWND videoParent) override {
        this->host = host;
        if (!video)
            video = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 16, 16, videoParent, nullptr, nullptr,
                                   nullptr);
        else {
            SetParent(video, videoParent);
            // The closed dialog leaves the video hidden and without a parent, so being a visible
            // child has to be restored along with the new parent.
            SetWindowLong(video, GWL_STYLE, WS_CHILD | WS_VISIBLE);
        }
        return video != nullptr;
    }
    // The rest of the interface gives fixed answers, as the tests look only at the video window's
    // parent, size and visibility.
    void Serialize(CArchive&) override {}
    void Serialize(iArchive*) override {}
    BOOL OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
    bool GetStatus(int) override { return false; }
    void SetNotify(Notify*, bool) override {}
    bool Close() override { return true; }
    bool Stop() override { return true; }
    bool Pause() override { return true; }
    bool SetControls(const int[11]) override { return true; }
    bool Open(OpenParams) override { return false; }
    bool OpenFile(LPCSTR, bool, IGraphBuilder*) override { return false; }
    void Release() override {}
    bool ToggleFullScreen() override { return false; }
    LONGLONG GetPosition() override { return 0; }
    LONGLONG GetDuration() override { return 0; }
    bool SetPosition(LONGLONG) override { return false; }
    xDib* GetSnapshot() override { return nullptr; }

    HWND host = nullptr, video = nullptr;
};

// A client rectangle starts at 0, 0, so its right and bottom are the width and height, and two
// windows can be compared by these alone.
RECT ClientOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

TEST(FloatVideo, TheVideoFillsTheWindowSurvivesItAndTheWindowReopensWhereItWas) {
    FakePlayer player;
    RECT moved{};
    {
        dlgFloatVideo dlg(&player);
        ASSERT_TRUE(dlg.Create(IDD_FLOAT_VIDEO));
        EXPECT_EQ(player.host, dlg.m_hWnd);
        ASSERT_EQ(GetParent(player.video), dlg.m_hWnd);
        EXPECT_TRUE(GetWindowLong(dlg.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // One size after the other, the second smaller, so the video has to shrink as well as
        // grow.
        for (auto [w, h] : {std::pair{400, 300}, {180, 120}}) {
            dlg.SetWindowPos(nullptr, 70, 50, w, h, SWP_NOZORDER);
            RECT client = ClientOf(dlg.m_hWnd), video = ClientOf(player.video);
            EXPECT_EQ(video.right, client.right) << w;
            EXPECT_EQ(video.bottom, client.bottom) << w;
        }
        dlg.ShowWindow(SW_SHOW);
        // Read while the window still exists; these are the numbers the second window is compared
        // with.
        dlg.GetWindowRect(&moved);
        dlg.DestroyWindow();
    }
    ASSERT_TRUE(IsWindow(player.video)) << "the player's video outlives the window";
    // Destroying a window destroys its children, so the video survives only because it was taken
    // out of the dialog first.
    EXPECT_EQ(GetParent(player.video), nullptr);
    EXPECT_FALSE(IsWindowVisible(player.video));

    // A new dialog object with the same player: the place has to be remembered outside the first
    // object, which is gone by now.
    dlgFloatVideo again(&player);
    ASSERT_TRUE(again.Create(IDD_FLOAT_VIDEO));
    RECT r{};
    again.GetWindowRect(&r);
    EXPECT_EQ(r.left, moved.left);
    EXPECT_EQ(r.top, moved.top);
    EXPECT_EQ(r.right - r.left, moved.right - moved.left);
    EXPECT_EQ(GetParent(player.video), again.m_hWnd) << "the same video window is taken again";
    char text[64] = "";
    again.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "Reel Mark - Video"); // the same in both languages
    again.ShowWindow(SW_SHOW);
    UpdateWindow(again.m_hWnd);
    std::string png = std::string(TLX_TEST_BINARY_DIR) + "/float_video.png";
    ASSERT_TRUE(tlx::user::RenderWindowToPng(again.m_hWnd, png.c_str()));
    again.DestroyWindow();
}

// A press at a screen point, the pointer moved to another and let go there, as a user drags.
void Drag(POINT from, POINT to) {
    // The whole drag is put in first and the queue emptied afterwards, so the window can be
    // measured as soon as this returns.
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, from);
    tlx::user::InputMouseMove(to);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, to);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// The user sizes the window by its frame and moves it by its caption; the video fills it all along.
TEST(FloatVideo, TheUserSizesAndMovesTheWindowAndTheVideoFillsIt) {
    FakePlayer player;
    dlgFloatVideo dlg(&player);
    ASSERT_TRUE(dlg.Create(IDD_FLOAT_VIDEO));
    dlg.SetWindowPos(nullptr, 100, 80, 320, 240, SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    ::SetActiveWindow(dlg.m_hWnd);
    // Two pixels inside the bottom right corner, at 418, 318.
    POINT corner{100 + 320 - 2, 80 + 240 - 2};
    // Makes sure the point really is on the sizing corner; otherwise the drag would test nothing.
    ASSERT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    // The corner moves by 80 and 50, so 320 x 240 becomes 400 x 290.
    Drag(corner, POINT{corner.x + 80, corner.y + 50});
    RECT r{};
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 290);
    RECT client = ClientOf(dlg.m_hWnd), video = ClientOf(player.video);
    EXPECT_EQ(video.right, client.right);
    EXPECT_EQ(video.bottom, client.bottom);

    // Halfway down the caption, and far enough from the left edge to miss the sizing frame.
    POINT caption{r.left + 60, r.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    Drag(caption, POINT{caption.x - 50, caption.y + 30});
    RECT moved{};
    dlg.GetWindowRect(&moved);
    EXPECT_EQ(moved.left, r.left - 50);
    EXPECT_EQ(moved.top, r.top + 30);
    // The width has to stay the same, which tells a move from another resize.
    EXPECT_EQ(moved.right - moved.left, 400);
    dlg.DestroyWindow();
}

} // namespace

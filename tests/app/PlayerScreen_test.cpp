// The media player on a virtual X screen with SDL's dummy audio, driven with the mouse as a user
// drives it: play, pause, the slider dragged, the steps, volume and mute through the host's
// controls; full screen and back by double clicks on the picture and a snapshot by a right double
// click. What the screen shows of the video is compared with FFmpeg's frame at the player's position.
#include "app/dlgLog.h"
#include "app/xMediaPlayer.h"
#include "app/tlxMainDlg.h"
#include "tests/app/AppShellSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ScreenSuite.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/display/Screen.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/user/UserStyles.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

constexpr LONGLONG kSecond = 10000000;
constexpr LONGLONG kFrame = 400000; // 25 frames per second
constexpr int kWidth = 320, kHeight = 240;
enum {
    IdPlay = 435,
    IdStop = 32813,
    IdPause = 430,
    IdForward = 2275,
    IdBack = 2276,
    IdSlider = 1024,
    IdPosition = 1051,
    IdDuration = 1060,
    IdMute = 1084,
    IdVolumeUp = 2272,
    IdVolumeDown = 2273
};
const int kIds[xPlayerHosts::ControlCount] = {IdPlay,     IdStop,     IdPause, IdForward,  IdBack,      IdSlider,
                                              IdPosition, IdDuration, IdMute,  IdVolumeUp, IdVolumeDown};

std::string Movie() {
    return MadeMedia("screen movie.avi", "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
                                         "sine=sample_rate=44100 -c:v mpeg4 -q:v 2 -c:a pcm_s16le -t 4");
}

// FFmpeg's frame number `n` of the file scaled bilinearly to `width` x `height`, as blue, green,
// red bytes by row from the top.
std::vector<uint8_t> FfmpegFrame(const std::string& movie, long n, int width, int height) {
    const std::string out = (testsupport::processScratch() / ("frame" + std::to_string(n) + ".raw")).string();
    testsupport::runTool({"ffmpeg"}, "ffmpeg -nostdin -v error -y -i '" + LinuxPath(movie) + "' -vf 'select=eq(n\\," +
                                         std::to_string(n) + "),scale=" + std::to_string(width) + ":" +
                                         std::to_string(height) +
                                         ":flags=bilinear' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + out + "'");
    return testsupport::readBytes(out);
}

// PSNR of what the screen shows in `box` against a frame of the box's size. A picture scaled up
// is compared by the means of 4 x 4 blocks, so that the scalers' sub-pixel placement does not count.
double ScreenPsnr(const tlx::test::Screenshot& shot, RECT box, const std::vector<uint8_t>& frame) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || frame.size() != size_t(w) * h * 3)
        return 0;
    const int block = w >= 2 * kWidth ? 4 : 1;
    double sum = 0;
    long count = 0;
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block)
            for (int c = 0; c < 3; ++c) {
                double shown = 0, wanted = 0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        shown += shot.At(box.left + x, box.top + y) >> (8 * c) & 0xFF;
                        wanted += frame[(size_t(y) * w + x) * 3 + c];
                    }
                const double d = (shown - wanted) / (block * block);
                sum += d * d;
                ++count;
            }
    const double mse = sum / double(count);
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

xMediaPlayer* g_player = nullptr;

// A host dialog as the main window's player page is: its commands go to the player.
LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && g_player && lParam) {
        g_player->OnCmdMsg(LOWORD(wParam), 0, nullptr, nullptr);
        return 0;
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

using testsupport::PumpFor;
using testsupport::PumpUntil;
using namespace std::chrono_literals;

POINT CentreOnScreen(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    ClientToScreen(h, &p);
    return p;
}

RECT ScreenRectOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PlayerOnScreen : public tlx::test::ScreenSuite {
protected:
    void SetUp() override {
        ScreenSuite::SetUp();
        if (IsSkipped())
            return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        registry_ = LinuxPath(ScratchFolder(std::string("player screen registry ") + info->name()));
        setenv("TALVIX_REGISTRY_DIR", registry_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        InitCommonControls();

        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.hbrBackground = CreateSolidBrush(RGB(90, 90, 120));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "PlayerTourHost";
        RegisterClass(&wc);
        host_ = CreateWindowEx(0, "PlayerTourHost", "Player", WS_POPUP, 100, 80, 400, 340, nullptr, nullptr, nullptr,
                               nullptr);
        videoParent_ = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 40, 10, kWidth, kHeight, host_, nullptr,
                                      nullptr, nullptr);
        const struct {
            int id;
            const char* text;
            DWORD style;
        } buttons[] = {{IdPlay, "Play", BS_PUSHBUTTON},   {IdStop, "Stop", BS_PUSHBUTTON},
                       {IdPause, "Pause", BS_PUSHBUTTON}, {IdForward, ">>", BS_PUSHBUTTON},
                       {IdBack, "<<", BS_PUSHBUTTON},     {IdMute, "Mute", BS_AUTOCHECKBOX},
                       {IdVolumeUp, "+", BS_PUSHBUTTON},  {IdVolumeDown, "-", BS_PUSHBUTTON}};
        int x = 10;
        for (const auto& b : buttons) {
            Control(b.id, "Button", b.text, b.style, x, 258, 44, 22);
            x += 47;
        }
        Control(IdSlider, TRACKBAR_CLASS, "", 0, 10, 286, 380, 26);
        Control(IdPosition, "Static", "", 0, 10, 318, 120, 16);
        Control(IdDuration, "Static", "", 0, 200, 318, 120, 16);
        ShowWindow(host_, SW_SHOWNORMAL);
        UpdateWindow(host_);

        g_player = &player_;
        player_.SetControls(kIds);
        player_.Attach(host_, videoParent_);
        PumpFor(150ms);
    }
    void TearDown() override {
        if (!host_)
            return;
        player_.Close();
        g_player = nullptr;
        DestroyWindow(host_);
        PumpFor(100ms);
        UnregisterClass("PlayerTourHost", nullptr);
    }

    void Control(int id, const char* cls, const char* text, DWORD style, int x, int y, int w, int h) {
        CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, host_,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(host_, id); }
    std::string Text(int id) const {
        char text[64] = "";
        GetDlgItemText(host_, id, text, sizeof text);
        return text;
    }

    // Clicks a window's centre with a button (1 left, 3 right), `times` in a row.
    static void Click(HWND h, int button = 1, int times = 1) {
        const POINT p = CentreOnScreen(h);
        ASSERT_EQ(tlx::test::RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click",
                                         "--repeat", std::to_string(times), "--delay", "60", std::to_string(button)}),
                  0);
    }
    void ClickAndWait(int id, const std::function<bool()>& done) {
        Click(Item(id));
        EXPECT_TRUE(PumpUntil(done, 5s)) << "after a click on control " << id;
    }

    tlx::test::Screenshot Shot() {
        tlx::test::Screenshot shot;
        EXPECT_TRUE(tlx::test::TakeScreenshot(
            screen_->Display(), std::string(TLX_TEST_BINARY_DIR) + "/player " + std::to_string(getpid()) + ".xwd",
            &shot));
        return shot;
    }
    // How closely the video window on the screen shows FFmpeg's frame at the player's position,
    // once the screen has caught up (the best of the tries within the time allowed).
    double ShownAgainstFfmpeg(const std::string& movie) {
        const RECT box = ScreenRectOf(player_.GetVideoWindow());
        const std::vector<uint8_t> expected =
            FfmpegFrame(movie, long(player_.GetPosition() / kFrame), box.right - box.left, box.bottom - box.top);
        double best = 0;
        PumpUntil(
            [&] {
                const tlx::test::Screenshot shot = Shot();
                if (!shot.pixels.empty())
                    best = std::max(best, ScreenPsnr(shot, box, expected));
                return best > 30;
            },
            10s);
        return best;
    }

    xMediaPlayer player_;
    HWND host_ = nullptr, videoParent_ = nullptr;
    std::string registry_;
};

TEST_F(PlayerOnScreen, TheTransportControlsByMouse) {
    const std::string movie = Movie();
    ASSERT_TRUE(player_.OpenFile(movie.c_str(), false, nullptr));
    player_.Pause(); // as callers that open without playing do
    EXPECT_EQ(Text(IdDuration), "00:00:04.00");
    EXPECT_EQ(Text(IdPosition), "00:00:00.00");
    ASSERT_EQ(GetParent(player_.GetVideoWindow()), videoParent_);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the first frame in the video parent";

    ClickAndWait(IdPlay, [&] { return player_.GetState() == xMediaPlayer::StatePlaying; });
    EXPECT_FALSE(IsWindowEnabled(Item(IdPlay)));
    EXPECT_TRUE(PumpUntil([&] { return SendMessage(Item(IdSlider), TBM_GETPOS, 0, 0) > 0; }, 5s))
        << "the slider follows the playback";
    EXPECT_NE(Text(IdPosition), "00:00:00.00");

    ClickAndWait(IdPause, [&] { return player_.GetState() == xMediaPlayer::StatePaused; });
    const LONGLONG held = player_.GetPosition();
    PumpFor(400ms); // the position holds meanwhile
    EXPECT_NEAR(double(player_.GetPosition()), double(held), 0.05 * kSecond) << "paused";

    // The slider's thumb dragged to three quarters of the channel seeks there while it moves.
    HWND slider = Item(IdSlider);
    RECT thumb{}, channel{};
    SendMessage(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    POINT to{channel.left + (channel.right - channel.left) * 3 / 4, from.y};
    ClientToScreen(slider, &from);
    ClientToScreen(slider, &to);
    ASSERT_EQ(
        tlx::test::RunProgram({"xdotool", "mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1",
                               "mousemove", std::to_string((from.x + to.x) / 2), std::to_string(to.y), "mousemove",
                               std::to_string(to.x), std::to_string(to.y), "mouseup", "1"}),
        0);
    const LONGLONG duration = player_.GetDuration();
    EXPECT_TRUE(PumpUntil(
        [&] { return std::abs(double(player_.GetPosition()) - 0.75 * double(duration)) < 0.05 * double(duration); },
        5s))
        << player_.GetPosition();
    EXPECT_EQ(player_.GetState(), xMediaPlayer::StatePaused);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the frame at the slider's place";
    EXPECT_TRUE(PumpUntil([&] { return Text(IdPosition) == std::string(PlayerTimeText(player_.GetPosition())); }, 5s))
        << Text(IdPosition);

    // Steps of half a second back and forth, each showing its frame.
    const LONGLONG at = player_.GetPosition();
    ClickAndWait(IdBack, [&] { return player_.GetPosition() <= at - kSecond / 4; });
    EXPECT_NEAR(double(player_.GetPosition()), double(at - xMediaPlayer::kStep), kSecond / 100.0);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the frame half a second back";
    ClickAndWait(IdForward, [&] { return player_.GetPosition() >= at - kSecond / 100; });
    EXPECT_NEAR(double(player_.GetPosition()), double(at), kSecond / 100.0);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the frame half a second on";

    // Volume and mute through their buttons; the mute box shows the state.
    ASSERT_TRUE(player_.HasAudio());
    ClickAndWait(IdVolumeDown, [&] { return player_.GetVolumeLevel() == -500; });
    ClickAndWait(IdVolumeDown, [&] { return player_.GetVolumeLevel() == -1000; });
    ClickAndWait(IdMute, [&] { return player_.IsMuted(); });
    EXPECT_EQ(SendMessage(Item(IdMute), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(player_.GetVolumeLevel(), -1000) << "muting keeps the level";
    ClickAndWait(IdVolumeUp, [&] { return !player_.IsMuted(); });
    EXPECT_EQ(player_.GetVolumeLevel(), -500) << "a step ends the mute";

    // Stop: back at the start, paused on the first frame, only play enabled.
    ClickAndWait(IdStop, [&] { return player_.GetState() == xMediaPlayer::StateStopped; });
    EXPECT_EQ(player_.GetPosition(), 0);
    EXPECT_EQ(Text(IdPosition), "00:00:00.00");
    EXPECT_TRUE(IsWindowEnabled(Item(IdPlay)));
    EXPECT_FALSE(IsWindowEnabled(Item(IdStop)) || IsWindowEnabled(Item(IdPause)) || IsWindowEnabled(Item(IdForward)) ||
                 IsWindowEnabled(Item(IdSlider)));
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the first frame again";
}

TEST_F(PlayerOnScreen, FullScreenAndSnapshotByDoubleClicksOnThePicture) {
    const std::string movie = Movie();
    iMediaPlayer::OpenParams params;
    params.path = movie.c_str();
    params.play = 0;
    params.useGrabber = 1;
    ASSERT_TRUE(player_.Open(params));
    player_.Pause();
    ASSERT_TRUE(player_.SetPosition(kSecond + kFrame / 2));
    HWND video = player_.GetVideoWindow();
    ASSERT_NE(video, nullptr);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30);

    Click(video, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return player_.GetStatus(1); }, 5s)) << "a double click goes full screen";
    const RECT whole = ScreenRectOf(video);
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.top, 0);
    EXPECT_EQ(whole.right, 1024);
    EXPECT_EQ(whole.bottom, 768);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the frame scaled to the whole screen";

    Click(video, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return !player_.GetStatus(1); }, 5s)) << "and back";
    EXPECT_EQ(GetParent(video), videoParent_);
    EXPECT_EQ(ScreenRectOf(video).left, ScreenRectOf(videoParent_).left);
    EXPECT_GT(ShownAgainstFfmpeg(movie), 30) << "the frame in the video parent again";

    // A right double click saves the frame shown.
    const std::string folder = ScratchFolder("player screen snapshots");
    player_.SetSnapshotFolder(folder.c_str());
    Click(video, 3, 2);
    const std::filesystem::path saved = LinuxPath(folder + "\\Snapshot 001.bmp");
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(saved); }, 5s));
    const auto bmp = testsupport::readBytes(saved);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[18] | bmp[19] << 8, 1280);
}

} // namespace

// The conversions load FFmpeg by name while threads run, which takes the process past the
// thread-local-storage slots reserved at start; the leak checker then may read a moved slot vector
// at exit and stop with a fault of its own ("Tracer caught signal 11") after every test passed.
// Thread-local storage is left out of its roots: nothing of ours lives only there.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}

// X and SDL's video keep some allocations for the life of the process; SDL's per-thread error
// buffer of the renderers' streaming threads is the library's own. glib keeps some in its threads'
// storage, and the dynamic loader its lists of the libraries loaded by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\nleak:libglib-2.0.so\n"
           "leak:_dlerror_run\nleak:add_to_global_resize\nleak:_dl_map_object_deps\nleak:_dl_resize_dtv\n"
           "leak:resize_scopes\n";
}

namespace {

// Runs a list of steps, one per tick of a thread timer, while a modal loop pumps.
struct TickSteps {
    explicit TickSteps(std::vector<std::function<void(HWND)>> list) : steps(std::move(list)) {
        s_self = this;
        timer = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TickSteps() {
        KillTimer(nullptr, timer);
        s_self = nullptr;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TickSteps* self = s_self;
        iMainDlg* main = GetMainDlg();
        if (!self || !main || !main->GetHwnd() || self->done >= self->steps.size() || self->busy)
            return;
        self->busy = true;
        self->steps[self->done++](main->GetHwnd());
        self->busy = false;
    }
    static inline TickSteps* s_self = nullptr;
    std::vector<std::function<void(HWND)>> steps;
    size_t done = 0;
    UINT_PTR timer = 0;
    bool busy = false;
};

// The pixels of a screen area.
std::vector<uint32_t> AreaOf(const tlx::test::Screenshot& shot, RECT box) {
    std::vector<uint32_t> area;
    for (int y = std::max<int>(0, box.top); y < std::min<int>(shot.height, box.bottom); ++y)
        for (int x = std::max<int>(0, box.left); x < std::min<int>(shot.width, box.right); ++x)
            area.push_back(shot.At(x, y));
    return area;
}

// A double click with xdotool on the first row of the main window's playlist.
void DoubleClickFirstRow(HWND main) {
    const RECT list = ScreenRectOf(::GetDlgItem(::GetDlgItem(main, ID_MODE_PLAYER), 1206));
    EXPECT_EQ(tlx::test::RunProgram({"xdotool", "mousemove", std::to_string(list.left + 20),
                                     std::to_string(list.top + 30), "click", "--repeat", "2", "--delay", "60", "1"}),
              0);
}

} // namespace

// The real main window: a file played on the player page shows a moving picture on the screen.
TEST_F(PlayerOnScreen, TheMainWindowShowsTheMovingPictureOfAPlayedFile) {
    const std::string clip = ShortClip("screen_clip.mpg");
    ShowWindow(host_, SW_HIDE); // the fixture's own host stays out of the way
    ScratchRun run("screen_main_play");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    const std::string xwd = std::string(TLX_TEST_BINARY_DIR) + "/main screen " + std::to_string(getpid()) + ".xwd";
    std::vector<uint32_t> first, second;
    RECT box{};
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND) {
        xArray<xFilePath, LPCSTR> files;
        files.Add(clip.c_str());
        t.app.AddToPlaylist(files);
    });
    steps.push_back(DoubleClickFirstRow); // a double click on the row plays it
    for (int i = 0; i < 25; ++i)
        steps.push_back([](HWND) {});
    auto shoot = [&](std::vector<uint32_t>* into) {
        return [&, into](HWND w) {
            box = ScreenRectOf(::GetDlgItem(::GetDlgItem(w, ID_MODE_PLAYER), IDC_PLAYER_VIDEO));
            tlx::test::Screenshot shot;
            EXPECT_TRUE(tlx::test::TakeScreenshot(screen_->Display(), xwd, &shot));
            if (!shot.pixels.empty())
                *into = AreaOf(shot, box);
        };
    };
    steps.push_back(shoot(&first));
    for (int i = 0; i < 13; ++i)
        steps.push_back([](HWND) {});
    steps.push_back(shoot(&second));
    steps.push_back([&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); });
    const size_t count = steps.size();
    TickSteps script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(script.done, count);
    ASSERT_FALSE(second.empty());
    std::vector<uint32_t> colours = second;
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 8) << "a picture is on the screen";
    EXPECT_NE(first, second) << "the picture on the screen moves";
    EXPECT_EQ(t.app.m_CurrentFile.GetPath(), clip);
}

// The same through the open dialog, as a user does it on an X screen without a window manager:
// Ctrl+O, the clip's path typed, Enter, a double click on its row. When the dialog closes, the keys
// go back to the main window: the clip plays and Ctrl+L still shows the log window.
TEST_F(PlayerOnScreen, AfterTheOpenDialogTheMainWindowPlaysAndTakesTheKeys) {
    const std::string clip = ShortClip("screen_clip.mpg");
    ShowWindow(host_, SW_HIDE);
    ScratchRun run("screen_open_play");
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    auto xdotool = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(tlx::test::RunProgram(args), 0);
    };
    HWND dialog = nullptr;
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND) { xdotool({"key", "ctrl+o"}); });
    for (int i = 0; i < 5; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) { // inside the open dialog's loop
        dialog = GetActiveWindow();
        EXPECT_NE(dialog, w) << "Ctrl+O shows the open dialog";
        xdotool({"type", "--delay", "5", LinuxPath(clip)});
        xdotool({"key", "Return"});
    });
    for (int i = 0; i < 5; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        EXPECT_FALSE(IsWindow(dialog));
        ASSERT_EQ(t.app.m_Playlist.GetCount(), 1) << "the typed clip is in the playlist";
        DoubleClickFirstRow(w);
    });
    for (int i = 0; i < 10; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND) {
        EXPECT_TRUE(t.app.Player()->GetStatus(0)) << "the double click on the row plays the clip";
        xdotool({"key", "ctrl+l"});
    });
    for (int i = 0; i < 5; ++i)
        steps.push_back([](HWND) {});
    steps.push_back([&](HWND w) {
        auto* main = static_cast<tlxMainDlg*>(GetMainDlg());
        EXPECT_TRUE(main->LogWindow() && IsWindowVisible(main->LogWindow()->m_hWnd))
            << "Ctrl+L after the open dialog shows the log window";
        SendMessage(w, WM_CLOSE, 0, 0);
    });
    const size_t count = steps.size();
    TickSteps script(std::move(steps));
    EXPECT_TRUE(t.app.RunMainWindow());
    EXPECT_EQ(script.done, count);
}

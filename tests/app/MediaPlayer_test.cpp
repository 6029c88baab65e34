// The media player on files FFmpeg makes, headless with SDL's dummy audio: a medium that cannot be
// opened leaves the player closed; play, pause, stop and the end of the medium, with a listener that
// opens the next one; seeks held within the medium; volume and mute through the host controls and
// in both stored forms; the time texts and the slider; full screen and back; snapshots against
// FFmpeg's frame; closing tells the listeners that nothing plays any more.
#include "app/AppLog.h"
#include "app/xMediaPlayer.h"
#include "foundation/LogReceiver.h"
#include "foundation/wnd/xDib.h"
#include "foundation/xArchive.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TurnedClip.h"
#include "tests/support/PumpUntil.h"

#include "platform/com/ComApi.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/user/Dialog.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "platform/user/UserStyles.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/LogSink.h"
#include "platform/win32/Registry.h"
#include "platform/win32/UserPaths.h"

#include <optional>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr LONGLONG kSecond = 10000000;
const int kIds[xPlayerHosts::ControlCount] = {435, 32813, 430, 2275, 2276, 1024, 1051, 1060, 1084, 2272, 2273};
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

std::string Movie() {
    return MadeMedia("movie.avi", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate=44100 "
                                  "-c:v mpeg4 -c:a pcm_s16le -t 3");
}
std::string ShortMovie() {
    return MadeMedia("short.avi", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate=44100 "
                                  "-c:v mpeg4 -c:a pcm_s16le -t 1");
}

struct Listener : iMediaPlayer::Notify {
    void OnPlayerNotify(int code) override { codes.push_back(code); }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

// Records what a state request answers.
struct Update : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR text) override { this->text = text; }
    bool enabled = false;
    int checked = -1;
    std::string text;
};

class MediaPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = LinuxPath(ScratchFolder(std::string("player registry ") + info->name()));
        setenv("TALVIX_REGISTRY_DIR", m_dir.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        InitCommonControls();
        GetAppLog().SetErrorHook([this](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
        receiver.emplace(GetAppLog()); // the player's lines reach the program's log, as the program installs it
        m_host = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        for (int id : kIds)
            CreateWindowEx(0, id == IdSlider ? TRACKBAR_CLASS : "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                           m_host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        m_videoParent =
            CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 20, 160, 120, m_host, nullptr, nullptr, nullptr);
        player.SetControls(kIds);
        player.Attach(m_host, m_videoParent);
        player.SetNotify(&listener, true);
    }
    void TearDown() override {
        player.Close();
        DestroyWindow(m_host);
        receiver.reset();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    }
    std::string Text(int id) {
        char text[64] = "";
        GetDlgItemText(m_host, id, text, sizeof text);
        return text;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(m_host, id)) != FALSE; }
    Update Ask(int id) {
        Update update;
        EXPECT_TRUE(player.OnCmdMsg(id, -1, &update, nullptr));
        return update;
    }
    void Command(int id) { EXPECT_FALSE(player.OnCmdMsg(id, 0, nullptr, nullptr)); }

    Listener listener;
    xMediaPlayer player;
    std::vector<std::string> errors;
    std::optional<ScopedLogReceiver> receiver;
    HWND m_host = nullptr, m_videoParent = nullptr;

private:
    std::string m_dir;
};

TEST_F(MediaPlayer, AMediumThatCannotBeOpenedLeavesThePlayerClosed) {
    const std::string folder = ScratchFolder("player_bad");
    const std::string notMedia = folder + "\\notes.avi";
    const std::string words = "these are not pictures\n";
    PutFileBytes(notMedia, Bytes(words.begin(), words.end()));
    const std::string missing = folder + "\\missing.avi";
    for (const std::string& path : {notMedia, missing}) {
        SCOPED_TRACE(path);
        // A medium that played before is closed by the failed open, too.
        ASSERT_TRUE(player.OpenFile(Movie().c_str(), true, nullptr));
        ASSERT_EQ(player.GetState(), xMediaPlayer::StatePlaying);
        listener.codes.clear();
        errors.clear();

        EXPECT_FALSE(player.OpenFile(path.c_str(), true, nullptr));
        EXPECT_EQ(player.GetState(), xMediaPlayer::StateClosed);
        EXPECT_FALSE(player.GetStatus(0));
        EXPECT_EQ(listener.Count(iMediaPlayer::NotifyOpened), 0);
        EXPECT_EQ(listener.Count(iMediaPlayer::NotifyStopped), 1) << "whoever showed playing hears it stopped";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(UserPathFromSystem(path)), std::string::npos)
            << errors[0]; // named as the user knows it
        EXPECT_FALSE(Ask(IdPlay).enabled);
        EXPECT_FALSE(Ask(IdStop).enabled);
        EXPECT_EQ(player.GetDuration(), 0);
        EXPECT_EQ(Text(IdDuration), "");
    }
}

TEST_F(MediaPlayer, PlayPauseStopAndTheTimeTexts) {
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), true, nullptr));
    EXPECT_EQ(listener.Count(iMediaPlayer::NotifyOpened), 1);
    EXPECT_EQ(player.GetState(), xMediaPlayer::StatePlaying);
    EXPECT_TRUE(player.HasAudio());
    EXPECT_NEAR(static_cast<double>(player.GetDuration()) / kSecond, 3.0, 0.05);
    EXPECT_EQ(Text(IdDuration), "00:00:03.00");
    EXPECT_FALSE(Enabled(IdPlay));
    EXPECT_TRUE(Enabled(IdStop) && Enabled(IdPause) && Enabled(IdSlider));
    ASSERT_NE(player.GetVideoWindow(), nullptr);
    EXPECT_EQ(GetParent(player.GetVideoWindow()), m_videoParent);

    // Position ticks move the slider and the position text.
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            return listener.Count(iMediaPlayer::NotifyPosition) >= 2 &&
                   SendDlgItemMessage(m_host, IdSlider, TBM_GETPOS, 0, 0) > 0 && Text(IdPosition) != "00:00:00.00";
        },
        std::chrono::seconds(30)));
    EXPECT_GE(listener.Count(iMediaPlayer::NotifyPosition), 2);
    const LRESULT slider = SendDlgItemMessage(m_host, IdSlider, TBM_GETPOS, 0, 0);
    EXPECT_GT(slider, 0) << "the slider follows the position";
    EXPECT_LT(slider, 600);
    EXPECT_EQ(Text(IdPosition).substr(0, 7), "00:00:0");
    EXPECT_NE(Text(IdPosition), "00:00:00.00");

    Command(IdPause);
    EXPECT_EQ(player.GetState(), xMediaPlayer::StatePaused);
    EXPECT_TRUE(Ask(IdPlay).enabled);
    EXPECT_FALSE(Ask(IdPause).enabled);
    const LONGLONG held = player.GetPosition();
    // Position ticks go on while paused; two of them later the position has not moved.
    const int ticks = listener.Count(iMediaPlayer::NotifyPosition);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return listener.Count(iMediaPlayer::NotifyPosition) >= ticks + 2; },
                                       std::chrono::seconds(30)));
    EXPECT_NEAR(static_cast<double>(player.GetPosition()), static_cast<double>(held), 0.05 * kSecond);
    EXPECT_EQ(Ask(IdDuration).text, "00:00:03");

    EXPECT_TRUE(player.Stop());
    EXPECT_EQ(player.GetState(), xMediaPlayer::StateStopped);
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_EQ(Text(IdPosition), "00:00:00.00");
    EXPECT_TRUE(Enabled(IdPlay));
    EXPECT_FALSE(Enabled(IdStop) || Enabled(IdPause) || Enabled(IdForward) || Enabled(IdSlider));
    EXPECT_EQ(listener.Count(iMediaPlayer::NotifyStopped), 1);
}

TEST_F(MediaPlayer, TheEndOfTheMediumStopsAndClosingEndsPlaying) {
    ASSERT_TRUE(player.OpenFile(ShortMovie().c_str(), true, nullptr));
    testsupport::PumpUntil([&] { return listener.Count(iMediaPlayer::NotifyEnded) > 0; }, std::chrono::seconds(60));
    ASSERT_EQ(listener.Count(iMediaPlayer::NotifyEnded), 1);
    const auto ended = std::find(listener.codes.begin(), listener.codes.end(), iMediaPlayer::NotifyEnded);
    ASSERT_NE(ended, listener.codes.begin());
    EXPECT_EQ(*(ended - 1), iMediaPlayer::NotifyStopped) << "stopped first, then the end";
    EXPECT_EQ(player.GetState(), xMediaPlayer::StateStopped);
    EXPECT_TRUE(player.GetStatus(0));

    // Playing again, then closing: the player says so and nothing stays "playing".
    Command(IdPlay);
    EXPECT_EQ(player.GetState(), xMediaPlayer::StatePlaying);
    listener.codes.clear();
    EXPECT_TRUE(player.Close());
    EXPECT_EQ(player.GetState(), xMediaPlayer::StateClosed);
    EXPECT_FALSE(player.GetStatus(0));
    EXPECT_EQ(listener.codes, std::vector<int>{iMediaPlayer::NotifyStopped});
    EXPECT_EQ(Text(IdDuration), "");
    EXPECT_EQ(Text(IdPosition), "");
    EXPECT_FALSE(IsWindowVisible(player.GetVideoWindow()));
    listener.codes.clear();
    player.Close();
    EXPECT_TRUE(listener.codes.empty()) << "closing a closed player tells nobody";
}

// Without a sound device (none to be had, or busy) a file with sound plays its picture on the system's
// clock, and the log says once, with SDL's cause, that the device could not be opened.
TEST_F(MediaPlayer, WithoutASoundDeviceThePictureStillPlays) {
    // The lost device is said once in the program's run, until a device opens again: one opens here
    // first, so that what a test before this one in the same run met does not count.
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), true, nullptr));
    player.Close();
    struct Lines : tlx::iLogReceiver {
        void Receive(const tlx::LogLine& line) override {
            if (std::string(line.component) == "sound")
                texts.push_back(line.text);
        }
        std::vector<std::string> texts;
    } lines;
    tlx::iLogReceiver* previous = tlx::SetLogReceiver(&lines);
    setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(player.OpenFile(Movie().c_str(), true, nullptr));
        EXPECT_EQ(player.GetState(), xMediaPlayer::StatePlaying);
        EXPECT_TRUE(
            testsupport::PumpUntil([&] { return player.GetPosition() > kSecond / 2; }, std::chrono::seconds(30)))
            << "the position stays at " << player.GetPosition();
        EXPECT_NE(Text(IdPosition), "00:00:00.00");
        player.Stop();
    }
    tlx::SetLogReceiver(previous);
    ASSERT_EQ(lines.texts.size(), 1u) << "said once, not at every play";
    EXPECT_NE(lines.texts[0].find("sound device could not be opened"), std::string::npos) << lines.texts[0];
    EXPECT_NE(lines.texts[0].find("no-such-sound-driver"), std::string::npos) << "with SDL's cause: " << lines.texts[0];
}

// A playlist's listener opens the next medium while the player is telling it the last one ended.
TEST_F(MediaPlayer, AListenerMayOpenTheNextMediumWhenOneEnds) {
    struct Playlist : iMediaPlayer::Notify {
        void OnPlayerNotify(int code) override {
            if (code == iMediaPlayer::NotifyEnded && ++ended == 1)
                reopened = server->OpenFile(next.c_str(), true, nullptr);
        }
        std::string next;
        int ended = 0;
        bool reopened = false;
    } playlist;
    playlist.next = ShortMovie();
    player.SetNotify(&playlist, true);
    ASSERT_TRUE(player.OpenFile(ShortMovie().c_str(), true, nullptr));
    testsupport::PumpUntil([&] { return playlist.ended >= 2; }, std::chrono::seconds(60));
    EXPECT_TRUE(playlist.reopened);
    EXPECT_EQ(playlist.ended, 2) << "the second medium plays to its end, too";
    EXPECT_EQ(listener.Count(iMediaPlayer::NotifyOpened), 2);
    EXPECT_EQ(player.GetState(), xMediaPlayer::StateStopped);
    player.SetNotify(&playlist, false);
}

TEST_F(MediaPlayer, SeeksStayWithinTheMedium) {
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    ASSERT_TRUE(player.Pause());
    const LONGLONG duration = player.GetDuration();
    ASSERT_GT(duration, 2 * kSecond);
    struct Case {
        const char* what;
        LONGLONG from;
        int command; // 0: SetPosition(from) itself
        LONGLONG expected;
    };
    const Case cases[] = {
        {"inside", kSecond, 0, kSecond},
        {"before the start", -2 * kSecond, 0, 0},
        {"inside again", kSecond, 0, kSecond},
        {"past the end", duration + 5 * kSecond, 0, duration},
        {"back step near the start", 2 * kSecond / 10, IdBack, 0},
        {"back step inside", 2 * kSecond, IdBack, 2 * kSecond - xMediaPlayer::kStep},
        {"forward step near the end", duration - kSecond / 10, IdForward, duration},
        {"forward step inside", kSecond, IdForward, kSecond + xMediaPlayer::kStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(player.SetPosition(c.from)) << "a seek out of the medium lands at its edge";
        if (c.command)
            Command(c.command);
        EXPECT_GE(player.GetPosition(), 0);
        EXPECT_LE(player.GetPosition(), duration);
        EXPECT_NEAR(static_cast<double>(player.GetPosition()), static_cast<double>(c.expected), kSecond / 100.0);
    }

    // The slider seeks by its position, in thousandths of the medium.
    HWND slider = GetDlgItem(m_host, IdSlider);
    SendMessage(slider, TBM_SETPOS, TRUE, 500);
    SendMessage(m_host, WM_HSCROLL, TB_THUMBTRACK, reinterpret_cast<LPARAM>(slider));
    EXPECT_NEAR(static_cast<double>(player.GetPosition()), duration / 2.0, kSecond / 100.0);
}

TEST_F(MediaPlayer, VolumeAndMuteThroughTheHostControls) {
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    player.Pause();
    ASSERT_TRUE(player.HasAudio());
    EXPECT_TRUE(Ask(IdMute).enabled);
    EXPECT_FALSE(Ask(IdVolumeUp).enabled) << "full volume already";
    EXPECT_TRUE(Ask(IdVolumeDown).enabled);

    Command(IdVolumeDown);
    Command(IdVolumeDown);
    EXPECT_EQ(player.GetVolumeLevel(), -1000);
    Command(IdMute);
    EXPECT_TRUE(player.IsMuted());
    EXPECT_EQ(Ask(IdMute).checked, 1);
    // A volume step ends the mute.
    Command(IdVolumeUp);
    EXPECT_FALSE(player.IsMuted());
    EXPECT_EQ(player.GetVolumeLevel(), -500);
    Command(IdVolumeUp);
    Command(IdVolumeUp);
    EXPECT_EQ(player.GetVolumeLevel(), 0) << "never above full";
    for (int i = 0; i < 25; ++i)
        Command(IdVolumeDown);
    EXPECT_EQ(player.GetVolumeLevel(), xMediaPlayer::kSilent);
    EXPECT_FALSE(Ask(IdVolumeDown).enabled);

    // Mute and level carry over to the next medium and the stored state.
    Command(IdMute);
    const Bytes stored = StoreBytes([&](CArchive& ar) { player.Serialize(ar); });
    EXPECT_EQ(stored.size(), 5u) << "volume as int32, then mute as a byte";
    xMediaPlayer other;
    LoadBytes(stored, [&](CArchive& ar) { other.Serialize(ar); });
    EXPECT_TRUE(other.IsMuted());
    EXPECT_EQ(other.GetVolumeLevel(), xMediaPlayer::kSilent);
    // The state file's player section, by name, with the snapshot folder once one is set.
    std::unique_ptr<xArchive> section(xArchive::Open(nullptr));
    section->SetStoring(1);
    player.Serialize(section.get());
    CString unset;
    EXPECT_EQ(section->GetString("SnapshotFolder", unset), 0) << "the pictures folder is not written down";
    player.SetSnapshotFolder("C:\\Shots\\Holiday");
    player.Serialize(section.get());
    section->SetStoring(0);
    int32_t level = 1;
    BYTE off = 0;
    EXPECT_EQ(section->GetData("VolumeLevel", &level, 4), 4);
    EXPECT_EQ(section->GetData("VolumeOff", &off, 1), 1);
    EXPECT_EQ(level, xMediaPlayer::kSilent);
    EXPECT_EQ(off, 1);
    xMediaPlayer third;
    EXPECT_EQ(third.GetSnapshotFolder(), "");
    third.Serialize(section.get());
    EXPECT_EQ(third.GetSnapshotFolder(), "C:\\Shots\\Holiday");
    EXPECT_TRUE(third.IsMuted());
    EXPECT_EQ(third.GetVolumeLevel(), xMediaPlayer::kSilent);
    section.release()->Close();
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    EXPECT_TRUE(player.IsMuted());
    EXPECT_EQ(player.GetVolumeLevel(), xMediaPlayer::kSilent);
}

TEST_F(MediaPlayer, FullScreenAndBackWithTheVideoFittedEachTime) {
    EXPECT_FALSE(player.ToggleFullScreen()) << "no video window before a medium with video";
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    player.Pause();
    HWND video = player.GetVideoWindow();
    ASSERT_NE(video, nullptr);
    auto size = [](HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return std::make_pair(r.right - r.left, r.bottom - r.top);
    };
    HWND renderer = GetWindow(video, GW_CHILD);
    ASSERT_NE(renderer, nullptr) << "the renderer's window sits inside the video window";
    EXPECT_EQ(size(video), size(m_videoParent));
    EXPECT_EQ(size(renderer), size(m_videoParent));

    // A left double click on the picture goes full screen; the toggle comes back.
    SendMessage(video, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_TRUE(player.GetStatus(1));
    EXPECT_EQ(GetParent(video), nullptr);
    const auto screen = std::make_pair(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(size(video), screen);
    EXPECT_EQ(size(renderer), screen);

    EXPECT_TRUE(player.ToggleFullScreen());
    EXPECT_FALSE(player.GetStatus(1));
    EXPECT_EQ(GetParent(video), m_videoParent);
    EXPECT_EQ(size(video), size(m_videoParent));
    EXPECT_EQ(size(renderer), size(m_videoParent));

    // Attaching again moves the playing video into the parent given last.
    HWND other =
        CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, m_host, nullptr, nullptr, nullptr);
    EXPECT_TRUE(player.Attach(m_host, other));
    EXPECT_EQ(GetParent(video), other);
    EXPECT_EQ(size(video), size(other));

    SendMessage(video, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(video), 0);
    EXPECT_EQ(listener.Count(iMediaPlayer::NotifyContextMenu), 1);
}

// Full screen is left with the keys a user tries: Escape, and Alt+Enter that also entered it.
TEST_F(MediaPlayer, EscapeAndAltEnterLeaveFullScreen) {
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    player.Pause();
    HWND video = player.GetVideoWindow();
    ASSERT_NE(video, nullptr);
    auto pump = [] {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    };
    const struct {
        const char* what;
        std::vector<std::pair<UINT, bool>> keys; // key, down
    } ways[] = {{"Escape", {{VK_ESCAPE, true}, {VK_ESCAPE, false}}},
                {"Alt+Enter", {{VK_MENU, true}, {VK_RETURN, true}, {VK_RETURN, false}, {VK_MENU, false}}}};
    for (const auto& way : ways) {
        SendMessage(video, WM_LBUTTONDBLCLK, 0, 0);
        ASSERT_TRUE(player.GetStatus(1)) << way.what;
        EXPECT_EQ(GetFocus(), video) << way.what << ": the picture covering the screen takes the keys";
        for (auto [key, down] : way.keys)
            tlx::user::InputKey(key, down);
        pump();
        EXPECT_FALSE(player.GetStatus(1)) << way.what;
        EXPECT_EQ(GetParent(video), m_videoParent) << way.what;
    }
}

TEST_F(MediaPlayer, SnapshotsAreTheFrameShownWhenOpenedWithTheGrabber) {
    ASSERT_TRUE(player.OpenFile(Movie().c_str(), false, nullptr));
    EXPECT_EQ(player.GetSnapshot(), nullptr) << "no grabber without the request";

    iMediaPlayer::OpenParams params;
    const std::string movie = Movie();
    params.path = movie.c_str();
    params.play = 0;
    params.useGrabber = 1;
    ASSERT_TRUE(player.Open(params));
    player.Pause();
    ASSERT_TRUE(player.SetPosition(kSecond));
    xDib* shot = nullptr;
    testsupport::PumpUntil([&] { return (shot = player.GetSnapshot()) != nullptr; }, std::chrono::seconds(30));
    ASSERT_NE(shot, nullptr);
    const BITMAPINFOHEADER& header = shot->Header();
    EXPECT_EQ(header.biWidth, 160);
    EXPECT_EQ(std::abs(header.biHeight), 120);
    EXPECT_EQ(header.biBitCount, 24);

    // Against FFmpeg's own frame at the same time (bottom-up rows in the picture).
    const std::string folder = LinuxPath(ScratchFolder("player_frame"));
    testsupport::runTool({"ffmpeg"}, "ffmpeg -nostdin -v error -y -ss 1 -i '" + LinuxPath(movie) +
                                         "' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + folder + "/frame.raw'");
    const auto expected = testsupport::readBytes(folder + "/frame.raw");
    ASSERT_EQ(expected.size(), 160u * 120 * 3);
    // PSNR of a picture, given as its blue, green, red bytes by row from the top, against the frame.
    auto psnr = [&](const std::function<const BYTE*(int x, int y)>& pixel) {
        double sum = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double d = double(pixel(x, y)[c]) - expected[(y * 160 + x) * 3 + c];
                    sum += d * d;
                }
        return 10 * std::log10(255.0 * 255.0 / std::max(sum / double(expected.size()), 1e-9));
    };
    EXPECT_GT(psnr([&](int x, int y) { return shot->Bits() + (119 - y) * 480 + x * 3; }), 30)
        << "the snapshot is the frame at one second";

    // The video window shows the same frame, the window as large as the picture.
    ShowWindow(m_host, SW_SHOW);
    std::vector<DWORD> px;
    int w = 0, h = 0;
    testsupport::PumpUntil(
        [&] {
            return tlx::user::GetWindowPixels(player.GetVideoWindow(), &px, &w, &h) && w == 160 && h == 120 &&
                   psnr([&](int x, int y) { return reinterpret_cast<const BYTE*>(&px[size_t(y) * 160 + x]); }) > 30;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(tlx::user::GetWindowPixels(player.GetVideoWindow(), &px, &w, &h));
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    EXPECT_GT(psnr([&](int x, int y) { return reinterpret_cast<const BYTE*>(&px[size_t(y) * 160 + x]); }), 30)
        << "the window shows the frame at one second";
    shot->Delete();

    // A right double click on the picture saves it under a new name each time, its shape kept, in
    // the snapshot folder, which is made when it is missing.
    const std::string saved = ScratchFolder("player snapshots") + "\\new\\shots";
    player.SetSnapshotFolder(saved.c_str());
    SendMessage(player.GetVideoWindow(), WM_RBUTTONDBLCLK, 0, 0);
    SendMessage(player.GetVideoWindow(), WM_RBUTTONDBLCLK, 0, 0);
    for (const char* name : {"Snapshot 001.bmp", "Snapshot 002.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes bmp = FileBytes(saved + "\\" + name);
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(bmp[0], 'B');
        auto at = [&](int offset) {
            return int32_t(bmp[offset] | bmp[offset + 1] << 8 | bmp[offset + 2] << 16 | bmp[offset + 3] << 24);
        };
        EXPECT_EQ(at(18), 1280);
        EXPECT_EQ(std::abs(at(22)), 960) << "4:3 fitted into 1280 x 1024, not stretched";
    }

    player.Close();
    EXPECT_EQ(player.GetSnapshot(), nullptr);
    EXPECT_EQ(player.SaveSnapshot(), "") << "nothing to save without a frame";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(LinuxPath(saved)), {}), 2);
}

// A phone's clip stored on its side, the turn kept in its file, plays upright in its own shape, every
// row and column of its odd-sized picture shown; opened for snapshots, its snapshot stands upright too.
TEST_F(MediaPlayer, ATurnedClipPlaysUprightWithEveryRowAndColumn) {
    HWND portrait = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, kTurnedClipWidth, kTurnedClipHeight,
                                   m_host, nullptr, nullptr, nullptr);
    player.Attach(m_host, portrait);
    ShowWindow(m_host, SW_SHOW);
    const std::string clip = TurnedClip();
    for (const bool grabber : {false, true}) {
        SCOPED_TRACE(grabber ? "opened for snapshots" : "opened to play");
        iMediaPlayer::OpenParams params;
        params.path = clip.c_str();
        params.play = 0;
        params.useGrabber = grabber ? 1 : 0;
        ASSERT_TRUE(player.Open(params));
        player.Pause();
        std::string difference = "no picture";
        testsupport::PumpUntil(
            [&] {
                std::vector<DWORD> px;
                int w = 0, h = 0;
                const auto green = [&](int x, int y) { return int(px[y * w + x] >> 8 & 0xFF); };
                if (tlx::user::GetWindowPixels(player.GetVideoWindow(), &px, &w, &h))
                    difference = TurnedClipDifference(w, h, green);
                return difference.empty();
            },
            std::chrono::seconds(20));
        EXPECT_EQ(difference, "") << "the window";
        if (grabber) {
            xDib* shot = player.GetSnapshot();
            ASSERT_NE(shot, nullptr);
            const int w = shot->Header().biWidth, h = std::abs(shot->Header().biHeight);
            const long long row = xDib::ImageSize(w, 1, 24); // bottom-up rows of blue, green, red
            const auto green = [&](int x, int y) { return int(shot->Bits()[row * (h - 1 - y) + x * 3 + 1]); };
            EXPECT_EQ(TurnedClipDifference(w, h, green), "") << "the snapshot";
            shot->Delete();
        }
        player.Close();
    }
}

// Opened for snapshots, a file's video goes through the grabber and its audio is played unless
// the request says no audio, in which case mute and volume stay disabled.
TEST_F(MediaPlayer, OpenedForSnapshotsWithOrWithoutAudio) {
    const std::string movie = Movie();
    for (const bool noAudio : {false, true}) {
        SCOPED_TRACE(noAudio ? "without audio" : "with audio");
        iMediaPlayer::OpenParams params;
        params.path = movie.c_str();
        params.play = 0;
        params.useGrabber = 1;
        params.noAudio = noAudio ? 1 : 0;
        ASSERT_TRUE(player.Open(params));
        player.Pause();
        EXPECT_EQ(player.HasAudio(), !noAudio);
        EXPECT_EQ(Ask(IdMute).enabled, !noAudio);
        EXPECT_EQ(Ask(IdVolumeDown).enabled, !noAudio);
        EXPECT_NE(player.GetVideoWindow(), nullptr);
        xDib* shot = nullptr;
        testsupport::PumpUntil([&] { return (shot = player.GetSnapshot()) != nullptr; }, std::chrono::seconds(30));
        ASSERT_NE(shot, nullptr) << "the picture passes the grabber";
        shot->Delete();
        // Played to its end, the medium ends once either way.
        listener.codes.clear();
        player.SetPosition(player.GetDuration() - kSecond / 2);
        Command(IdPlay);
        testsupport::PumpUntil([&] { return listener.Count(iMediaPlayer::NotifyEnded) > 0; }, std::chrono::seconds(60));
        EXPECT_EQ(listener.Count(iMediaPlayer::NotifyEnded), 1);
        player.Close();
    }
    // A file without a picture or sound under the request: nothing to play.
    const std::string folder = ScratchFolder("player_grab_bad");
    const std::string words = "no media here\n";
    PutFileBytes(folder + "\\notes.avi", Bytes(words.begin(), words.end()));
    iMediaPlayer::OpenParams bad;
    const std::string badPath = folder + "\\notes.avi";
    bad.path = badPath.c_str();
    bad.useGrabber = 1;
    errors.clear();
    EXPECT_FALSE(player.Open(bad));
    EXPECT_EQ(player.GetState(), xMediaPlayer::StateClosed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(UserPathFromSystem(badPath)), std::string::npos) << errors[0];
}

// The host's background erase leaves out the video parent lying in it, so that it never paints over
// the picture; another host's background, and a host whose video parent lies deeper, are erased whole.
TEST_F(MediaPlayer, AHostsBackgroundEraseLeavesOutTheVideoInIt) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(RGB(200, 0, 0));
    wc.lpszClassName = "PlayerTestHost";
    RegisterClass(&wc);
    auto makeHost = [] {
        return CreateWindowEx(0, "PlayerTestHost", "", WS_POPUP, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    };
    auto child = [](HWND parent, int x, int y) {
        return CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, x, y, 80, 60, parent, nullptr, nullptr, nullptr);
    };
    HWND hostA = makeHost(), hostB = makeHost(), hostC = makeHost();
    HWND videoA = child(hostA, 20, 30), videoB = child(hostB, 50, 40), frame = child(hostC, 10, 10);
    HWND deeper = child(frame, 5, 5);
    // Erases a host into a white picture; the pixels left white.
    auto unpainted = [](HWND host) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 150);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 200, 150};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SendMessage(host, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        std::vector<POINT> white;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if ((GetPixel(dc, x, y) & 0xFFFFFF) == 0xFFFFFF)
                    white.push_back(POINT{x, y});
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return white;
    };
    auto covers = [](const std::vector<POINT>& white, RECT box) {
        const long area = (box.right - box.left) * (box.bottom - box.top);
        long inside = 0;
        for (POINT p : white)
            inside += PtInRect(&box, p) ? 1 : 0;
        return inside == area && long(white.size()) == area;
    };
    {
        xMediaPlayer second;
        second.SetControls(kIds);
        second.Attach(hostB, videoB);
        EXPECT_TRUE(second.IsVideoInHost());
        EXPECT_TRUE(covers(unpainted(hostB), RECT{50, 40, 130, 100}));
        // The video moves to host A: A's erase leaves out its video parent, B's erase is whole now.
        second.Attach(hostA, videoA);
        EXPECT_TRUE(covers(unpainted(hostA), RECT{20, 30, 100, 90}));
        EXPECT_TRUE(unpainted(hostB).empty());

        xMediaPlayer third;
        third.Attach(hostC, deeper);
        EXPECT_FALSE(third.IsVideoInHost()) << "the video parent's parent is not the host";
        EXPECT_TRUE(unpainted(hostC).empty());
    }
    for (HWND host : {hostA, hostB, hostC})
        DestroyWindow(host);
    UnregisterClass("PlayerTestHost", nullptr);
    DeleteObject(wc.hbrBackground);
}

} // namespace

// SDL keeps a per-thread error buffer for the renderers' streaming threads, which it does not create
// and so never cleans up; that is the library's own, not lost by the player.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\n";
}

// The cutter's commands against a player and an application that record what they are asked: in
// and out points from the player's position, adding clips, frame steps kept within the medium, the
// position slider's selection, the lossless switch and its log lines.
#include "app/AppLog.h"
#include "app/tlxOptions.h"
#include "app/tlxTimeline.h"
#include "foundation/LogReceiver.h"
#include "foundation/xArchive.h"
#include "platform/user/Dialog.h"
#include "resources/resource.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FfprobeDetector.h"

#include "platform/comctl/CommCtrl.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Media times here are LONGLONG counts of 100 ns, so one second is 10000000 and one frame at 25
// per second is 400000.
const LONGLONG kSecond = 10000000;

// A player that only keeps a position, a duration and its listeners.
class FakePlayer : public iMediaPlayer {
public:
    ~FakePlayer() override {
        // A listener still registered at this point would keep a pointer to a destroyed player, so
        // its server is cleared.
        for (Notify* n : listeners)
            n->server = nullptr;
    }
    void Serialize(iArchive*) override {}
    void Serialize(CArchive&) override {}
    BOOL OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return FALSE; }
    bool GetStatus(int) override { return true; }
    void SetNotify(Notify* listener, bool add) override {
        if (add) {
            // Adding sets the back pointer as well as the set entry, and adding the same listener
            // twice leaves one entry. Removal only erases the entry and leaves server as it is.
            listener->server = this;
            listeners.insert(listener);
        } else {
            listeners.erase(listener);
        }
    }
    bool Close() override { return true; }
    bool Stop() override { return true; }
    bool Pause() override {
        ++pauses;
        return true;
    }
    bool SetControls(const int*) override { return true; }
    bool Attach(HWND, HWND) override { return true; }
    bool Open(OpenParams) override { return true; }
    bool OpenFile(LPCSTR, bool, IGraphBuilder*) override { return true; }
    void Release() override {}
    bool ToggleFullScreen() override { return true; }
    LONGLONG GetPosition() override { return position; }
    LONGLONG GetDuration() override { return duration; }
    bool SetPosition(LONGLONG time) override {
        // The time is stored exactly as asked, with no clamping to the duration, so a test that
        // expects a seek to stay inside the medium checks the cutter's own arithmetic.
        seeks.push_back(time);
        position = time;
        return true;
    }
    xDib* GetSnapshot() override { return nullptr; }

    // Plays the part of the player's notifications: sends one code to the registered listeners. It
    // walks a copy of the set, because a listener that unregisters inside OnPlayerNotify would
    // otherwise invalidate the iterator in use.
    void Tell(int code) {
        for (Notify* n : std::set<Notify*>(listeners))
            n->OnPlayerNotify(code);
    }

    std::set<Notify*> listeners;
    LONGLONG position = 0, duration = 0;
    int pauses = 0;
    std::vector<LONGLONG> seeks;
};

// The application as the cutter sees it. Tests change the public fields between commands to put
// the program in another state, and the cutter asks for them afresh through the overrides.
class FakeHost : public tlxTimeline::Host {
public:
    int PlaybackState() override { return playback; }
    CString CurrentFile() override { return current; }
    tlxPlaylist& Playlist() override { return playlist; }
    int CurrentModule() override { return module; }
    bool PlayFile(LPCSTR path) override {
        // The path is recorded before the answer is given, so files refused with playable set to
        // false appear in played too.
        played.push_back(path);
        return playable;
    }

    // With playback at 3 the marking commands are disabled, and a test sets 2 to enable them.
    // Module 2 is the cutter's page and 1 the player's.
    int playback = 3, module = 2;
    bool playable = true;
    std::vector<std::string> played;
    CString current;
    tlxPlaylist playlist;
};

// Drives a cutter through OnCmdMsg, the route menus and buttons take: Ask requests the state of a
// command, Run carries it out, and LogLines returns what the test has logged so far.
class CutterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        GetAppLog().LogInfo = 1;
        // The log outlives a single test, so entries written before this one are skipped by
        // remembering where it starts. This must stay the last step of the setup, after anything
        // that might log.
        m_firstEntry = GetAppLog().GetCount();
    }
    // The state a request leaves: -1 untouched, else 0 or 1.
    struct State {
        int enabled = -1, checked = -1;
        BOOL answered = FALSE;
        std::string text = "(untouched)";
    };
    // Sends an update request and returns what the handler did with it. The Recorder overrides
    // write into State, so a value still at its default means the handler never called that
    // setter, which is different from calling it with 0. Pass the control for handlers that work
    // on the window itself, such as a slider or progress bar.
    State Ask(tlxTimeline& cutter, UINT id, CWnd* control = nullptr) {
        struct Recorder : CCmdUI {
            void Enable(BOOL on) override { state->enabled = on ? 1 : 0; }
            void SetCheck(int check) override { state->checked = check; }
            void SetText(LPCSTR text) override { state->text = text; }
            State* state;
        } ui;
        State state;
        // Must be set before OnCmdMsg, because the overrides write through this pointer and it has
        // no initial value.
        ui.state = &state;
        ui.m_nID = id;
        ui.m_pOther = control;
        state.answered = cutter.OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr);
        return state;
    }
    // The result is no sign of success: the tests expect FALSE even from commands that took
    // effect, so check the effect instead.
    BOOL Run(tlxTimeline& cutter, UINT id) { return cutter.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    std::vector<std::string> LogLines() {
        std::vector<std::string> out;
        for (int i = m_firstEntry; i < GetAppLog().GetCount(); ++i)
            out.push_back(static_cast<LPCSTR>(GetAppLog().GetAt(i).text));
        return out;
    }

    int m_firstEntry = 0;
    ScopedLogReceiver m_receiver{GetAppLog()}; // the program's log, as the application installs it
};

TEST_F(CutterCommands, MarkingFollowsThePlayerAndAddsClips) {
    FakePlayer player;
    FakeHost host;
    host.current = "Z:\\nowhere\\holiday.avi";
    {
        // The inner scope destroys the cutter while the player still lives, which lets the check
        // after it see the listener set empty.
        tlxTimeline cutter(TestDetector(), TestConversion(), &player, &host);
        ASSERT_EQ(player.listeners.count(&cutter), 1u);
        EXPECT_EQ(cutter.server, &player);

        // The duration has to be in place before the notification, since the out point is taken
        // from it: 60 s gives a clip from 0 to 600000000.
        player.duration = 60 * kSecond;
        player.Tell(iMediaPlayer::NotifyOpened); // a newly opened medium is marked whole
        EXPECT_EQ(cutter.GetCurrentClip().InPoint(), 0);
        EXPECT_EQ(cutter.GetCurrentClip().OutPoint(), 60 * kSecond);
        player.Tell(iMediaPlayer::NotifyPosition); // other codes change nothing
        EXPECT_EQ(cutter.GetCurrentClip().OutPoint(), 60 * kSecond);

        EXPECT_EQ(Ask(cutter, ID_TIMELINE_START_TIME).enabled, 0) << "only while the application plays";
        host.playback = 2;
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_START_TIME).enabled, 1);
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_STOP_TIME).enabled, 1);

        // Out at 25 s and then in at 30 s makes a reversed stretch, which cannot be added. Moving
        // the in point to 10 s gives 10 to 25 s, the times the clip list shows further down.
        player.position = 25 * kSecond;
        EXPECT_FALSE(Run(cutter, ID_TIMELINE_STOP_TIME));
        player.position = 30 * kSecond;
        EXPECT_FALSE(Run(cutter, ID_TIMELINE_START_TIME));
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_ADD_CLIP).enabled, 0) << "out before in";
        player.position = 10 * kSecond;
        Run(cutter, ID_TIMELINE_START_TIME);
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_ADD_CLIP).enabled, 1);
        host.module = 1; // the player page shares the buttons: marking is the cutter's
        for (UINT id : {ID_TIMELINE_START_TIME, ID_TIMELINE_STOP_TIME, ID_TIMELINE_ADD_CLIP})
            EXPECT_EQ(Ask(cutter, id).enabled, 0) << id;
        host.module = 2;
        // Adding the same stretch twice is allowed. The clips are told apart by a number that
        // counts up for the file.
        Run(cutter, ID_TIMELINE_ADD_CLIP);
        Run(cutter, ID_TIMELINE_ADD_CLIP);

        ASSERT_EQ(cutter.GetClips().GetCount(), 2);
        EXPECT_STREQ(cutter.GetClips().GetItemText(0, 0), "holiday.avi #1");
        EXPECT_STREQ(cutter.GetClips().GetItemText(1, 0), "holiday.avi #2");
        EXPECT_STREQ(cutter.GetClips().GetItemText(1, 1), "00:00:10");
        EXPECT_STREQ(cutter.GetClips().GetItemText(1, 2), "00:00:25");
        EXPECT_EQ(cutter.GetClips().GetAt(0).m_szImage[0], 0) << "a file the detector cannot read";

        EXPECT_EQ(Ask(cutter, ID_TIMELINE_DELETE).enabled, 0);
        cutter.GetClips().Select(0, true, 0);
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_DELETE).enabled, 1);
        Run(cutter, ID_TIMELINE_DELETE);
        ASSERT_EQ(cutter.GetClips().GetCount(), 1);
        // The remaining clip moves to row 0 but keeps its name, so the number is not recalculated
        // from the row.
        EXPECT_STREQ(cutter.GetClips().GetItemText(0, 0), "holiday.avi #2");

        EXPECT_EQ(Ask(cutter, ID_TIMELINE_ADD_FROM_PLAYLIST).enabled, 0);
        host.playlist["Z:\\nowhere\\other.mpg"].SetFile("Z:\\nowhere\\other.mpg");
        host.playlist.Select(0, true, 0);
        EXPECT_EQ(Ask(cutter, ID_TIMELINE_ADD_FROM_PLAYLIST).enabled, 1);
        Run(cutter, ID_TIMELINE_ADD_FROM_PLAYLIST);
        // Numbering is separate for each file: another source starts again at #1 although a
        // holiday.avi clip is already listed.
        EXPECT_STREQ(cutter.GetClips().GetItemText(1, 0), "other.mpg #1");

        EXPECT_FALSE(Ask(cutter, 4242).answered) << "not the cutter's";
    }
    EXPECT_TRUE(player.listeners.empty()) << "a deleted cutter leaves the player";
    // One line for each of the seven commands run, in order. The state requests and player
    // notifications in between must add none.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"Timeline: Stop", "Timeline: Stop", "Timeline: Stop", "Timeline: Add",
                                        "Timeline: Add", "Timeline: Delete", "Timeline: AddFromPlaylist"}));
}

TEST_F(CutterCommands, EditModuleIsTheCutter) {
    FakePlayer player;
    iEditModule* module = CreateEditModule(TestDetector(), TestConversion(), &player, nullptr);
    ASSERT_NE(module, nullptr);
    auto* cutter = dynamic_cast<tlxTimeline*>(module);
    ASSERT_NE(cutter, nullptr);
    // The casts matter: a base class part may lie at another address than the whole object, so
    // each pointer is compared with the cutter converted to that same base.
    EXPECT_EQ(module->GetCmdTarget(), static_cast<CCmdTarget*>(cutter));
    EXPECT_EQ(module->GetDisplayItems(), static_cast<xDisplayItems*>(&cutter->GetClips()));
    EXPECT_EQ(player.listeners.size(), 1u);
    // The module is given up through Release, not delete, and must leave the player's listeners on
    // the way. Neither module nor cutter may be used afterwards.
    module->Release();
    EXPECT_TRUE(player.listeners.empty());
}

TEST_F(CutterCommands, OpeningPlaysPausedAndNamesTheTarget) {
    FakePlayer player;
    FakeHost host;
    tlxTimeline cutter(TestDetector(), TestConversion(), &player, &host);
    // The options are shared by the whole program, so the movie folder is put back at the end. The
    // checks in between are EXPECTs, which carry on after a failure; an ASSERT would return early
    // and skip the restore.
    const xFilePath before = GetOptions().m_MovieDir;
    GetOptions().m_MovieDir = "C:\\Movies";
    // A target set beforehand shows that a file that fails to play neither replaces nor clears it.
    cutter.m_Target = "C:\\kept.mpg";
    host.playable = false;
    EXPECT_FALSE(cutter.OpenFile("Z:\\any\\broken.avi"));
    EXPECT_EQ(player.pauses, 0);
    EXPECT_STREQ(cutter.m_Target.GetPath(), "C:\\kept.mpg") << "nothing changes for a file that does not play";
    host.playable = true;
    EXPECT_TRUE(cutter.OpenFile("Z:\\any\\holiday.avi"));
    EXPECT_EQ(host.played, (std::vector<std::string>{"Z:\\any\\broken.avi", "Z:\\any\\holiday.avi"}));
    EXPECT_EQ(player.pauses, 1);
    EXPECT_STREQ(cutter.m_Target.GetPath(), "C:\\Movies\\Cut-holiday.avi.mpg");
    EXPECT_EQ(Ask(cutter, ID_OPEN_VIDEO).enabled, 1);
    // A source with the output's own extension does not get it twice.
    for (auto [opened, target] : {std::pair{"Z:\\any\\p2.mpg", "C:\\Movies\\Cut-p2.mpg"},
                                  {"Z:\\any\\P3.MPG", "C:\\Movies\\Cut-P3.mpg"},
                                  {"Z:\\any\\.mpg", "C:\\Movies\\Cut-.mpg.mpg"},
                                  {"Z:\\any\\clip.mpg.avi", "C:\\Movies\\Cut-clip.mpg.avi.mpg"}}) {
        // The extension is compared without regard to case and written in lower case, so P3.MPG
        // gives Cut-P3.mpg. Only the last extension counts, so clip.mpg.avi keeps both and gains
        // .mpg. A file called just .mpg is all name and no extension, hence Cut-.mpg.mpg.
        EXPECT_TRUE(cutter.OpenFile(opened));
        EXPECT_STREQ(cutter.m_Target.GetPath(), target) << opened;
    }
    GetOptions().m_MovieDir = before;
}

TEST_F(CutterCommands, FrameStepsStayWithinTheMedium) {
    // A step is 400000 units, 1/25 s. Back from 100000 would give -300000 and is held at 0;
    // forward from one unit before the end is held at the duration. With a duration of 0 the step
    // still seeks, to 0.
    struct {
        LONGLONG position, duration;
        UINT id;
        LONGLONG seek;
    } cases[] = {
        {2 * kSecond, 10 * kSecond, ID_TIMELINE_PREV_FRAME, 2 * kSecond - 400000},
        {2 * kSecond, 10 * kSecond, ID_TIMELINE_NEXT_FRAME, 2 * kSecond + 400000},
        {100000, 10 * kSecond, ID_TIMELINE_PREV_FRAME, 0},
        {10 * kSecond - 1, 10 * kSecond, ID_TIMELINE_NEXT_FRAME, 10 * kSecond},
        {0, 0, ID_TIMELINE_NEXT_FRAME, 0},
    };
    for (const auto& c : cases) {
        // A new player for each case, so that seeks and pauses count this step alone.
        FakePlayer player;
        FakeHost host;
        tlxTimeline cutter(TestDetector(), TestConversion(), &player, &host);
        player.position = c.position;
        player.duration = c.duration;
        EXPECT_EQ(Ask(cutter, c.id).enabled, 1);
        EXPECT_FALSE(Run(cutter, c.id));
        EXPECT_EQ(player.seeks, std::vector<LONGLONG>{c.seek}) << c.position << " " << c.id;
        EXPECT_EQ(player.pauses, 2);
    }
}

TEST_F(CutterCommands, SliderShowsTheMarkedStretch) {
    InitCommonControls();
    HWND slider = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_POPUP, 0, 0, 200, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(slider, nullptr);
    // The selection is in thousandths of the duration, rounded down: 10 s and 25 s of 100 s give
    // 100 and 250, while 1 s and 2.5 s of 3 s give 333 and 833. On the player's page, or with a
    // duration of 0 that cannot be divided by, both ends are 0.
    struct {
        int module;
        LONGLONG duration;
        LRESULT first, last;
    } cases[] = {{2, 100 * kSecond, 100, 250}, {1, 100 * kSecond, 0, 0}, {2, 0, 0, 0}, {2, 3 * kSecond, 333, 833}};
    for (const auto& c : cases) {
        FakePlayer player;
        FakeHost host;
        tlxTimeline cutter(TestDetector(), TestConversion(), &player, &host);
        cutter.MarkIn(10 * kSecond);
        cutter.MarkOut(25 * kSecond);
        // The marks at 10 and 25 s lie beyond a 3 s medium, so this case gets marks that fit.
        if (c.duration == 3 * kSecond) {
            cutter.MarkIn(kSecond);
            cutter.MarkOut(2.5 * kSecond);
        }
        host.module = c.module;
        player.duration = c.duration;
        // The slider is shared by the cases. Starting from 7 and 9 proves that an expected 0 was
        // written by the cutter and not simply left there.
        SendMessage(slider, TBM_SETSELSTART, TRUE, 7);
        SendMessage(slider, TBM_SETSELEND, TRUE, 9);
        State state = Ask(cutter, IDC_PLAYER_POSITION, CWnd::FromHandle(slider));
        EXPECT_TRUE(state.answered);
        EXPECT_EQ(state.enabled, -1) << "the enabled state is not touched";
        EXPECT_EQ(SendMessage(slider, TBM_GETSELSTART, 0, 0), c.first) << c.module << " " << c.duration;
        EXPECT_EQ(SendMessage(slider, TBM_GETSELEND, 0, 0), c.last) << c.module << " " << c.duration;
    }
    DestroyWindow(slider);
}

TEST_F(CutterCommands, RenderDialogDestinationFormatAndProgress) {
    InitCommonControls();
    // A plain static window is enough as the dialog, because the cutter finds the controls by
    // their ids.
    HWND dialog = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument of CreateWindowEx carries the control id. Going through
    // INT_PTR widens the int to pointer size before the cast.
    auto child = [&](const char* cls, int id) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND edit = child("Edit", IDC_TIMELINE_DESTINATION), other = child("Edit", 1000);
    HWND progress = child(PROGRESS_CLASS, IDC_TIMELINE_PROGRESS);
    ASSERT_TRUE(dialog && edit && other && progress);

    tlxTimeline cutter(TestDetector(), TestConversion());
    cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatDVD;
    // The extra argument is the address of the window handle, not the handle itself. Afterwards
    // both the cutter and the static RenderDialogWindow hold it.
    EXPECT_FALSE(cutter.OnCmdMsg(ID_TIMELINE_RENDER_DIALOG, CN_COMMAND, &dialog, nullptr));
    EXPECT_EQ(cutter.GetRenderDialog(), dialog);
    EXPECT_EQ(tlxTimeline::RenderDialogWindow, dialog);

    // Typing in the destination sets the target, its extension following the format.
    SetFocus(edit);
    SetWindowText(edit, "Z:\\out\\film.avi");
    cutter.OnCmdMsg(IDC_TIMELINE_DESTINATION, EN_CHANGE, nullptr, nullptr);
    EXPECT_STREQ(cutter.m_Target.GetPath(), "Z:\\out\\film.mpg");
    EXPECT_EQ(Ask(cutter, IDC_TIMELINE_DESTINATION).text, "(untouched)") << "not while the user types";
    // A change made while the edit has no focus (the cutter writing it) is not taken back.
    SetFocus(other);
    SetWindowText(edit, "Z:\\elsewhere.avi");
    cutter.OnCmdMsg(IDC_TIMELINE_DESTINATION, EN_CHANGE, nullptr, nullptr);
    EXPECT_STREQ(cutter.m_Target.GetPath(), "Z:\\out\\film.mpg");
    EXPECT_EQ(Ask(cutter, IDC_TIMELINE_DESTINATION).text, "/out/film.mpg") << "shown in Linux form";

    EXPECT_EQ(Ask(cutter, IDC_TIMELINE_FORMAT).text, "DVD / PAL");

    // Progress: the render job's share in percent, 0 while the lossless switch is on.
    cutter.m_Profile.BeginJob(ConvertJob{});
    cutter.m_Profile.SetTotal(100);
    cutter.m_Profile.ExpectFirstSample();
    cutter.m_Profile.OnGrabberSample(true, 1000, 1);
    cutter.m_Profile.OnGrabberSample(true, 1042, 1);
    Ask(cutter, IDC_TIMELINE_PROGRESS, CWnd::FromHandle(progress));
    EXPECT_EQ(SendMessage(progress, PBM_GETPOS, 0, 0), 42);
    // The switch is static and shared by every cutter, so its value is saved and put back for
    // later tests.
    const bool before = tlxTimeline::LosslessSwitch;
    tlxTimeline::LosslessSwitch = true;
    Ask(cutter, IDC_TIMELINE_PROGRESS, CWnd::FromHandle(progress));
    EXPECT_EQ(SendMessage(progress, PBM_GETPOS, 0, 0), 0);
    tlxTimeline::LosslessSwitch = before;

    // The dialog gone, its handle is never used again.
    DestroyWindow(dialog);
    EXPECT_EQ(cutter.GetRenderDialog(), nullptr);
    EXPECT_EQ(tlxTimeline::RenderDialogWindow, nullptr);
    // With the dialog destroyed there is no edit to read, so the change is ignored and the target
    // stays.
    cutter.OnCmdMsg(IDC_TIMELINE_DESTINATION, EN_CHANGE, nullptr, nullptr);
    EXPECT_STREQ(cutter.m_Target.GetPath(), "Z:\\out\\film.mpg");
    // A single "Timeline: Dest" line: the change made without focus and the one after the dialog
    // was destroyed are not logged.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Timeline: Render", "Timeline: Dest"}));
}

TEST_F(CutterCommands, LosslessSwitchIsShownAndLogged) {
    tlxTimeline cutter(TestDetector(), TestConversion());
    const bool before = tlxTimeline::LosslessSwitch;
    // Starting from a known value makes the two toggles below run 0, 1, 0, whatever an earlier
    // test left. Each log line carries the value after the toggle.
    tlxTimeline::LosslessSwitch = false;
    EXPECT_EQ(Ask(cutter, ID_TIMELINE_LOSSLESS).checked, 0);
    Run(cutter, ID_TIMELINE_LOSSLESS);
    EXPECT_EQ(Ask(cutter, ID_TIMELINE_LOSSLESS).checked, 1);
    Run(cutter, ID_TIMELINE_LOSSLESS);
    EXPECT_EQ(Ask(cutter, ID_TIMELINE_LOSSLESS).checked, 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Mirtel switch 1", "Mirtel switch 0"}));
    tlxTimeline::LosslessSwitch = before;
}

} // namespace

// The profile's command handler: choices checked after they are made (a format change recalculates
// the media size), the bit rate set before the disc counts are worked out, a reset recalculating,
// the permissions and their side effects, and the sliders taken only while the user moves them,
// within their ranges.
#include "tests/convert/EngineLog.h"
#include "convert/CompressorCatalog.h"
#include "convert/ConvertLog.h"
#include "convert/EncodingOptionsFile.h"
#include "convert/ProfileCommands.h"
#include "convert/tlxCompressProfile.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/mfc/wnd/MessageMap.h"
#include "tests/foundation/TestStreams.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/convert/InstalledCompressors.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passed as the code, this turns OnCmdMsg into a state request. Other codes execute the command or
// carry a control's notification or position.
constexpr int kUpdate = int(CN_UPDATE_COMMAND_UI);
// One hour as TotalMediaTime counts it: 3600 s x 10,000,000 units of 100 ns = 36,000,000,000.
constexpr int64_t kHour = 36000000000; // 100-ns units

// Records what a state request answers.
struct Recorder : CCmdUI {
    // The starting values are ones a handler would not normally set, so a test can tell "never
    // touched" (-1, "-") from "disabled", "unchecked" (0) or an empty text.
    int enabled = -1, checked = -1;
    std::string text = "-";
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR t) override { text = t ? t : ""; }
};

// Sends a state request and returns what the handler wrote into the recorder. The handler's own
// return value goes to `answered`, because the two are independent: some commands fill in the
// state and still return false, so that the caller goes on with the request. `control` is the
// window that the handler finds through m_pOther.
Recorder Ask(tlxCompressProfile& p, unsigned id, bool* answered = nullptr, CWnd* control = nullptr) {
    Recorder ui;
    ui.m_nID = id;
    ui.m_pOther = control;
    const bool result = ProfileCommands(p).OnCmdMsg(id, kUpdate, &ui, nullptr);
    if (answered)
        *answered = result;
    return ui;
}

// Runs a command and returns OnCmdMsg's result. Code 0 is a plain command; for 1510 the code
// carries the slider position, and for the lists it carries the combo box notification. The
// recorder is passed here too, since it is the way a handler reaches the control.
bool Execute(tlxCompressProfile& p, unsigned id, int code = 0, CWnd* control = nullptr) {
    Recorder ui;
    ui.m_nID = id;
    ui.m_pOther = control;
    return ProfileCommands(p).OnCmdMsg(id, code, &ui, nullptr);
}

// Each row names a command, the field it writes and the value expected there, plus another command
// on the same field. After the choice the first must read as checked and the other as unchecked,
// which shows that the check mark follows the field's value.
TEST(ProfileCommands, ChoicesAreSetAndChecked) {
    struct Case {
        unsigned id, other;
        int32_t tlxCompressProfile::*field;
        int32_t value;
    } cases[] = {
        {1902, 1900, &tlxCompressProfile::VideoFormat, 83},
        {1928, 1903, &tlxCompressProfile::VideoFormat, 512},
        {1905, 1904, &tlxCompressProfile::TVStandard, 1},
        {1704, 1702, &tlxCompressProfile::AllowNonStandardResolutions, 2},
        {1305, 1306, &tlxCompressProfile::Interlaced, -1},
        {1308, 1305, &tlxCompressProfile::Interlaced, 3},
        {1311, 1309, &tlxCompressProfile::Prefilter, 1},
        {2337, 2335, &tlxCompressProfile::CDType, 1},
        {3152, 2322, &tlxCompressProfile::CDType, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tlxCompressProfile p{TestConversion()};
        // Zero is neither of the values the two Interlaced rows expect (-1 and 3), so both rows
        // need a real write to pass.
        p.Interlaced = 0;
        // Execution returns false even though the command took effect, so the return value says
        // nothing about success; the field is what has to be checked.
        EXPECT_FALSE(Execute(p, c.id)) << "an executed command goes on being offered";
        EXPECT_EQ(p.*c.field, c.value);
        bool answered = false;
        Recorder ui = Ask(p, c.id, &answered);
        EXPECT_TRUE(answered);
        EXPECT_EQ(ui.enabled, 1);
        EXPECT_EQ(ui.checked, 1);
        EXPECT_EQ(Ask(p, c.other).checked, 0);
    }
    tlxCompressProfile p{TestConversion()};
    ASSERT_FALSE(Execute(p, 12006));
    EXPECT_EQ(p.wmvProfile.WmVersion, 9);
    // An id without a handler returns false as well, the same as an executed command. No CCmdUI is
    // passed here, so the id has to be turned down without one.
    EXPECT_FALSE(ProfileCommands(p).OnCmdMsg(4711, 0, nullptr, nullptr)) << "not handled";
}

// The CD type stays the same while the format goes from 1900 to 1902 and back. The medium keeps
// its number of sectors and only the bytes per sector change, so the size shrinks to 2048/2324,
// about 88 percent. Coming back must give exactly the first size, so no change may build on the
// previous result.
TEST(ProfileCommands, FormatChangeRecalculatesTheMediaSize) {
    tlxCompressProfile p{TestConversion()};
    Execute(p, 2324); // one CD type for both formats
    Execute(p, 1900);
    const int64_t vcd = p.GetMediaSize();
    Execute(p, 1902);
    EXPECT_LT(p.GetMediaSize(), vcd) << "2048-byte sectors instead of 2324-byte ones";
    Execute(p, 1900);
    EXPECT_EQ(p.GetMediaSize(), vcd);
}

// The slider runs from 0 to 100 around the default rate: 0 gives half of 1150000, 50 the rate
// itself and 100 one and a half times it. An hour of video alone takes 1150000 x 3600 / 8 =
// 517,500,000 bytes at position 50 and 776,250,000 at position 100, where the test expects a
// second disc.
TEST(ProfileCommands, BitRateIsSetBeforeTheDiscsAreCounted) {
    struct Case {
        int position;
        int32_t bitrate;
        int32_t discs;
    } cases[] = {{0, 575000, 1}, {50, 1150000, 1}, {100, 1725000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        tlxCompressProfile p{TestConversion()};
        // The playing time is set directly, so the disc count can be worked out without any source
        // file.
        p.TotalMediaTime = kHour;
        Execute(p, 2325); // the 80-minute CD
        // Counts the discs for the old rate first. At position 100 a handler that counted before
        // setting the rate would leave this earlier count of 1 instead of 2; the other two rows
        // expect 1 disc and would not show the mistake.
        p.CalcMedia();
        EXPECT_FALSE(Execute(p, 1510, c.position));
        EXPECT_EQ(p.vcdProfile.bitrate, c.bitrate);
        EXPECT_EQ(p.vcdProfile.discs, c.discs);
        // Counting once more with nothing changed must give the same number; a difference would
        // mean that the handler's count was made for another rate.
        const int32_t counted = p.vcdProfile.discs;
        p.CalcMedia();
        EXPECT_EQ(p.vcdProfile.discs, counted) << "the count already belonged to the new bit rate";
    }

    // A reset goes back to the default rate and counts the discs for it.
    tlxCompressProfile p{TestConversion()};
    p.TotalMediaTime = kHour;
    Execute(p, 2325);
    // 3000000 lies above the standard maximum of 1152400, so the permission is given before the
    // rate is set.
    p.AllowNonStandardBitrates = true;
    p.vcdProfile.bitrate = 3000000;
    p.CalcMedia();
    // Makes sure the reset has something to undo; with one disc already, the check for one disc
    // afterwards would prove nothing.
    ASSERT_GT(p.vcdProfile.discs, 1);
    EXPECT_FALSE(Execute(p, 1506));
    EXPECT_EQ(p.vcdProfile.bitrate, 1150000);
    EXPECT_EQ(p.vcdProfile.discs, 1);
    // The rate is shown in thousands of bits: 1150000 reads as "1150". The disc text gives the
    // current count and then a range, here 1 to 2, which matches the counts at the two ends of the
    // slider above.
    Recorder text = Ask(p, 1254);
    EXPECT_EQ(text.text, "1150");
    EXPECT_EQ(Ask(p, 1413).text, "1 (1 - 2)");
}

TEST(ProfileCommands, Permissions) {
    tlxCompressProfile p{TestConversion()};
    p.AllowNonStandardBitrates = true;
    p.vcdProfile.bitrate = 3000000;
    p.dvdProfile.bitrate = 100000;
    // The command switches the permission, here from on to off. Withdrawing it pulls the rates of
    // both the VCD and the DVD settings back into their standard ranges at once, whichever format
    // is selected, one from above and the other from below.
    Execute(p, 1253);
    EXPECT_FALSE(p.AllowNonStandardBitrates);
    EXPECT_EQ(p.vcdProfile.bitrate, 1152400) << "lowered to the standard maximum";
    EXPECT_EQ(p.dvdProfile.bitrate, p.dvdProfile.stdMinBitrate) << "raised to the standard minimum";

    // Switching on the fit to the media size keeps the direct copy permissions only when
    // requantizing video is allowed, and clears both otherwise. The two passes differ in that one
    // flag.
    for (bool requant : {false, true}) {
        SCOPED_TRACE(requant);
        tlxCompressProfile q{TestConversion()};
        q.AllowDirectVideo = q.AllowDirectAudio = true;
        q.AllowRequantVideo = requant;
        Execute(q, 1383);
        EXPECT_TRUE(q.AutoFitToMediaSize);
        EXPECT_EQ(q.AllowDirectVideo, requant);
        EXPECT_EQ(q.AllowDirectAudio, requant);
        // Starts as true so that the false expected below must come from the handler.
        bool answered = true;
        EXPECT_EQ(Ask(q, 1316, &answered).enabled, 0) << "copy permissions wait while the size is fitted";
        EXPECT_FALSE(answered);
        EXPECT_EQ(Ask(q, 1320).enabled, requant ? 1 : 0);
        EXPECT_EQ(Ask(q, 1383, &answered).checked, 1);
        EXPECT_TRUE(answered);
    }
}

TEST(ProfileCommands, OptionFilesAndRealMediaOptions) {
    const std::string path = ScratchFolder("profile_commands") + "\\options.txpf";
    tlxCompressProfile saved{TestConversion()};
    saved.VideoFormat = tlxCompressProfile::FormatSVCD;
    saved.EncodingFactor = 40;
    {
        // The script has to exist before the command runs, because the dialog is modal and Execute
        // returns only after it closes. Control 0x480 is the file name box of the common file
        // dialogs. The braces end each script before the next one starts.
        tlx::test::DialogScript save({tlx::test::Type(0x480, path), tlx::test::Press(IDOK)});
        EXPECT_FALSE(Execute(saved, 1923));
    }
    tlxCompressProfile loaded{TestConversion()};
    {
        tlx::test::DialogScript open({tlx::test::Type(0x480, path), tlx::test::Press(IDOK)});
        EXPECT_FALSE(Execute(loaded, 1922));
    }
    // SVCD and 40 were set only on the saved profile, and the factor's default is 100, so finding
    // both here shows that the values travelled through the file.
    EXPECT_EQ(loaded.VideoFormat, tlxCompressProfile::FormatSVCD);
    EXPECT_EQ(loaded.EncodingFactor, 40);
    for (unsigned id : {1922u, 1923u, 1550u}) {
        bool answered = false;
        EXPECT_EQ(Ask(loaded, id, &answered).enabled, 1) << id;
        EXPECT_TRUE(answered);
    }
    loaded.VDubFilterPath = "C:\\filters\\sharpen.vdf";
    bool answered = true;
    // The path is delivered as text, yet the request counts as not answered, so the caller goes on
    // with it.
    EXPECT_EQ(Ask(loaded, 7108, &answered).text, "C:\\filters\\sharpen.vdf");
    EXPECT_FALSE(answered);

    // No plug-in beside the test program: the options report the configuration error.
    EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    // The hook set above does nothing, so the expected error is only read back from the log, where
    // it must be the last entry. The failed configuration still returns false like any other
    // executed command.
    EXPECT_FALSE(Execute(loaded, 1550));
    EXPECT_STREQ(EngineLog().GetAt(EngineLog().GetCount() - 1).text, "realVideo config error");
}

// Uses a real trackbar, because the handlers read its position and compare the keyboard focus with
// it. The second window, m_other, exists only to take the focus away from the slider.
class SliderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the trackbar's window class; without it, creating m_track can fail.
        InitCommonControls();
        m_parent =
            CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        m_track = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, m_parent, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(m_track);
        ::SendMessage(m_track, TBM_SETRANGEMAX, TRUE, 200);
        m_other =
            CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 40, 20, 20, m_parent, nullptr, nullptr, nullptr);
        // m_wnd only borrows the handle. TearDown clears it before the windows go, so the wrapper
        // never holds a destroyed window; destroying the parent also destroys both children.
        m_wnd.m_hWnd = m_track;
    }
    void TearDown() override {
        m_wnd.m_hWnd = nullptr;
        DestroyWindow(m_parent);
    }
    int Position() { return int(::SendMessage(m_track, TBM_GETPOS, 0, 0)); }
    // Setting the position by message sends no scroll notification, so the profile learns of the
    // move only when the test executes the command. The focus decides whether that move counts as
    // the user's.
    void Move(int to, bool focused) {
        ::SendMessage(m_track, TBM_SETPOS, TRUE, to);
        SetFocus(focused ? m_track : m_other);
    }
    HWND m_parent = nullptr, m_track = nullptr, m_other = nullptr;
    CWnd m_wnd;
};

// The rows cover values inside the range and beyond its ends: quality 12 is held to 8, factor 3 is
// raised to 10 and factor 150 is lowered to 100. The trackbar's own range reaches 200, so these
// limits come from the handler and not from the control.
TEST_F(SliderCommands, TakenOnlyWhileMovedAndHeldWithinRange) {
    struct Case {
        unsigned id;
        int32_t tlxCompressProfile::*field;
        int position;
        int32_t taken;
    } cases[] = {{1245, &tlxCompressProfile::MpegQuality, 5, 5},
                 {1245, &tlxCompressProfile::MpegQuality, 12, 8},
                 {7105, &tlxCompressProfile::EncodingFactor, 100, 100},
                 {7105, &tlxCompressProfile::EncodingFactor, 3, 10},
                 {7105, &tlxCompressProfile::EncodingFactor, 150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.position);
        tlxCompressProfile p{TestConversion()};
        // Remembers the profile's own value, since a command sent while another window has the
        // focus must leave it unchanged.
        const int32_t before = p.*c.field;
        Move(c.position, false);
        Execute(p, c.id, 0, &m_wnd);
        EXPECT_EQ(p.*c.field, before) << "a slider without the focus is not taken";
        Move(c.position, true);
        EXPECT_FALSE(Execute(p, c.id, 0, &m_wnd));
        EXPECT_EQ(p.*c.field, c.taken);
        // While it has the focus a state request leaves it alone; without, it shows the setting.
        Move(77, true);
        // 77 is not among the values taken above, so the position shows whether the state request
        // moved the slider. It must not while the user holds it, or the thumb would jump back
        // during a drag.
        bool answered = true;
        EXPECT_EQ(Ask(p, c.id, &answered, &m_wnd).enabled, 1);
        EXPECT_FALSE(answered);
        EXPECT_EQ(Position(), 77);
        Move(77, false);
        Ask(p, c.id, nullptr, &m_wnd);
        EXPECT_EQ(Position(), c.taken);
    }
    tlxCompressProfile p{TestConversion()};
    EXPECT_EQ(Ask(p, 1260).text, "100") << "the default factor";

    // The bit-rate slider recalculates for the rate it sets.
    p.TotalMediaTime = kHour;
    // The trackbar cuts positions to its range, so its maximum is raised next; at 200 it could
    // never stand at 1725000.
    Execute(p, 2325);
    ::SendMessage(m_track, TBM_SETRANGEMAX, TRUE, 4000000);
    // Unlike command 1510 with its 0 to 100, this slider's position is the bit rate itself.
    // 1725000 is above the standard maximum, hence the permission, and the test never calls
    // CalcMedia, so the count of 2 must come from the command.
    Move(1725000, true);
    p.AllowNonStandardBitrates = true;
    Execute(p, 1255, 0, &m_wnd);
    EXPECT_EQ(p.vcdProfile.bitrate, 1725000);
    EXPECT_EQ(p.vcdProfile.discs, 2);
}

} // namespace

// The AVI page over compressors installed in the registry: the lists offered only for an AVI target,
// a choice taken on the list's selection end only and then shown selected, the audio formats of the
// chosen compressor, the compress switches, the configuration dialog and the master stream.
class AviPage : public fake::GraphTest {
protected:
    // Answers from the compressor's name alone, so no real codec is needed: a name with "alpha"
    // has a configuration dialog, "mu" has three formats (22050, 44100 and 66150 Hz), "nu" has
    // one, and others have none. The friendly name is the part after the last backslash, or the
    // whole name if there is none.
    struct Catalog : iCompressorCatalog {
        bool Describe(const CString& name, CompressorInfo& out) override {
            const std::string n = name.GetString();
            out.friendlyName = n.substr(n.rfind('\\') + 1).c_str();
            out.hasConfigDialog = n.find("alpha") != std::string::npos;
            const int formats = n.find("mu") != std::string::npos ? 3 : n.find("nu") != std::string::npos ? 1 : 0;
            for (int i = 0; i < formats; ++i) {
                CompressorFormat f;
                f.samplesPerSec = DWORD(22050 * (i + 1));
                f.text.Format("%d Hz", int(f.samplesPerSec));
                out.formats.push_back(f);
            }
            return true;
        }
        // Notes the name instead of opening a window, so a test can see which compressor's dialog
        // was asked for.
        bool ShowConfigDialog(const CString& name, HWND) override {
            shown.emplace_back(name.GetString());
            return true;
        }
        std::vector<std::string> shown;
    };

    void SetUp() override {
        GraphTest::SetUp();
        InitCommonControls();
        // Both categories are installed against name order, zeta before alpha and nu before mu, so
        // finding "Alpha Video" and "Mu Audio" at index 0 shows that the lists are sorted.
        InstallCompressor(CLSID_VideoCompressorCategory, "zeta", "Zeta Video");
        InstallCompressor(CLSID_VideoCompressorCategory, "alpha", "Alpha Video");
        InstallCompressor(CLSID_AudioCompressorCategory, "nu", "Nu Audio");
        InstallCompressor(CLSID_AudioCompressorCategory, "mu", "Mu Audio");
        m_parent = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        m_combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, m_parent, nullptr,
                                 nullptr, nullptr);
        // The three lines have nothing to do with the compressors' names; the handlers work with
        // the index of the selected line.
        for (const char* line : {"first", "second", "third"})
            ::SendMessage(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        m_list.m_hWnd = m_combo;
    }
    void TearDown() override {
        m_list.m_hWnd = nullptr;
        DestroyWindow(m_parent);
        GraphTest::TearDown();
    }
    // The list's user chooses a line: the selection changes, then the selection ends.
    void Choose(tlxCompressProfile& p, unsigned id, int line) {
        ::SendMessage(m_combo, CB_SETCURSEL, WPARAM(line), 0);
        EXPECT_FALSE(Execute(p, id, CBN_SELCHANGE, &m_list));
        // 9 is CBN_SELENDOK, the notification that the user has accepted a line. CBN_SELCHANGE
        // comes first, as in a real combo box, and alone must not change the profile.
        EXPECT_FALSE(Execute(p, id, 9, &m_list));
    }
    int Shown() { return int(::SendMessage(m_combo, CB_GETCURSEL, 0, 0)); }

    Catalog catalog;
    HWND m_parent = nullptr, m_combo = nullptr;
    CWnd m_list;
};

TEST_F(AviPage, CompressorListsAndFormats) {
    tlxCompressProfile p{TestConversion(catalog)};
    for (unsigned id : {1029u, 1030u, 1048u, 1049u, 1050u, 1031u, 1131u})
        EXPECT_EQ(Ask(p, id, nullptr, &m_list).enabled, 0) << id << ": not for an MPEG target";
    Execute(p, 1903);
    bool answered = false;
    EXPECT_EQ(Ask(p, 1029, &answered, &m_list).enabled, 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Shown(), -1) << "no compressor chosen yet";
    // The compress switch stays disabled until a video compressor has been chosen.
    EXPECT_EQ(Ask(p, 1049).enabled, 0);

    // Moving through the list changes nothing; the end of the selection takes the compressor.
    ::SendMessage(m_combo, CB_SETCURSEL, 1, 0);
    EXPECT_FALSE(Execute(p, 1029, CBN_SELCHANGE, &m_list));
    EXPECT_FALSE(p.aviProfile.VideoEncoder.HasCompressor());
    Choose(p, 1029, 0); // the lists are in name order: "Alpha Video" first
    EXPECT_EQ(p.aviProfile.VideoEncoder.DisplayName,
              CompressorDisplayName(CLSID_VideoCompressorCategory, "alpha").c_str());
    // Choosing a compressor in the list also switches compression on.
    EXPECT_TRUE(p.aviProfile.CompressVideo);
    ::SendMessage(m_combo, CB_SETCURSEL, 2, 0);
    Ask(p, 1029, nullptr, &m_list);
    EXPECT_EQ(Shown(), 0) << "the state request shows the chosen compressor";
    EXPECT_EQ(Ask(p, 1131).enabled, 1);
    EXPECT_EQ(Ask(p, 1031).enabled, 1) << "Alpha offers a configuration dialog";
    EXPECT_FALSE(Execute(p, 1031));
    EXPECT_EQ(catalog.shown, std::vector<std::string>{CompressorDisplayName(CLSID_VideoCompressorCategory, "alpha")});
    // Moving to "Zeta Video" must also withdraw the dialog button, as only names with "alpha"
    // offer a dialog.
    Choose(p, 1029, 1);
    EXPECT_EQ(p.aviProfile.VideoEncoder.FriendlyName, "zeta");
    EXPECT_EQ(Ask(p, 1031).enabled, 0);

    // Audio: "Mu Audio" offers three formats, the first chosen; one of them can be picked.
    Choose(p, 1030, 0);
    EXPECT_TRUE(p.aviProfile.CompressAudio);
    ASSERT_EQ(p.aviProfile.AudioEncoder.Formats.GetCount(), 3);
    EXPECT_EQ(Ask(p, 1048, &answered, &m_list).enabled, 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Shown(), 0);
    // Index 2 is the third format, 22050 x 3 = 66150 Hz.
    Choose(p, 1048, 2);
    EXPECT_EQ(p.aviProfile.AudioEncoder.FormatIndex, 2);
    EXPECT_EQ(p.aviProfile.AudioEncoder.GetFormatText(), "66150 Hz");
    ::SendMessage(m_combo, CB_SETCURSEL, 0, 0);
    Ask(p, 1048, nullptr, &m_list);
    EXPECT_EQ(Shown(), 2);
    // "Nu Audio" has a single format: nothing to choose.
    Choose(p, 1030, 1);
    // With one format the list is disabled, but that format is still the one in use.
    EXPECT_EQ(Ask(p, 1048).enabled, 0);
    EXPECT_EQ(p.aviProfile.AudioEncoder.GetFormatText(), "22050 Hz");
}

TEST_F(AviPage, SwitchesMasterStreamAndFilterFile) {
    tlxCompressProfile p{TestConversion(catalog)};
    Execute(p, 1903);
    // Setting the compressors directly leaves both compress flags off, unlike a choice in the
    // list, so the switches start unchecked and can be turned on and off again.
    p.aviProfile.VideoEncoder.SetCompressor(CompressorDisplayName(CLSID_VideoCompressorCategory, "zeta").c_str());
    p.aviProfile.AudioEncoder.SetCompressor(CompressorDisplayName(CLSID_AudioCompressorCategory, "nu").c_str());
    for (auto [id, flag] :
         {std::pair{1049u, &dsuOutputProfile::CompressVideo}, {1050u, &dsuOutputProfile::CompressAudio}}) {
        SCOPED_TRACE(id);
        bool answered = true;
        Recorder ui = Ask(p, id, &answered);
        EXPECT_FALSE(answered) << "the caller goes on offering a check box";
        EXPECT_EQ(ui.enabled, 1);
        EXPECT_EQ(ui.checked, 0);
        EXPECT_FALSE(Execute(p, id));
        EXPECT_TRUE(p.aviProfile.*flag);
        EXPECT_EQ(Ask(p, id).checked, 1);
        Execute(p, id);
        EXPECT_FALSE(p.aviProfile.*flag);
    }

    // The master stream goes round audio, video, none.
    p.aviProfile.MasterStream = 1;
    EXPECT_EQ(Ask(p, 1059).text, "Audio");
    const struct {
        int32_t next;
        const char* text;
    } turns[] = {{0, "Video"}, {-1, "None"}, {1, "Audio"}};
    for (const auto& t : turns) {
        EXPECT_FALSE(Execute(p, 1059));
        EXPECT_EQ(p.aviProfile.MasterStream, t.next);
        EXPECT_EQ(Ask(p, 1059).text, t.text);
    }

    // The filter file is chosen in the Open dialog; Cancel keeps the one before.
    const std::string path = ScratchFolder("profile_filter") + "\\sharpen.vdf";
    PutFileBytes(path, Bytes{'M', 'Z'}); // the open dialog only takes a file that exists
    {
        tlx::test::DialogScript choose({tlx::test::Type(0x480, path), tlx::test::Press(IDOK)});
        EXPECT_FALSE(Execute(p, 1293));
    }
    EXPECT_EQ(p.VDubFilterPath, path.c_str());
    {
        // The profile already holds a path at this point, so a handler that stored the dialog's
        // result without regard to Cancel would show up.
        tlx::test::DialogScript cancel({tlx::test::Press(IDCANCEL)});
        Execute(p, 1293);
    }
    EXPECT_EQ(p.VDubFilterPath, path.c_str());
    EXPECT_EQ(Ask(p, 1293).enabled, 1);
}

// An options file is outside input: its settings are taken, the library path it names is not.
TEST(ProfileCommands, OptionFilesDoNotChooseTheFilterLibrary) {
    const std::string path = ScratchFolder("profile_filter_path") + "\\shared.txpf";
    tlxCompressProfile shared{TestConversion()};
    shared.EncodingFactor = 55;
    shared.VDubFilterPath = "\\\\server\\share\\payload.vdf";
    // Saving must succeed first, since the checks below read this file.
    ASSERT_TRUE(SaveEncodingOptionsFile(&shared, path.c_str()));
    for (const char* mine : {"C:\\filters\\mine.vdf", ""}) {
        SCOPED_TRACE(mine);
        tlxCompressProfile p{TestConversion()};
        p.VDubFilterPath = mine;
        EXPECT_TRUE(p.OpenOptionsFile(path.c_str()));
        // The factor of 55 proves that the file was read, so an unchanged path is not merely the
        // result of a failed load.
        EXPECT_EQ(p.EncodingFactor, 55);
        EXPECT_EQ(p.VDubFilterPath, mine);
    }
    // The profile's own stored form keeps the path it was given (the dialog's copy, the settings).
    tlxCompressProfile copy{TestConversion()};
    // CopyFrom takes the path along, in contrast to OpenOptionsFile. Dropping it in code that both
    // share would lose the user's filter on each copy of the profile.
    copy.CopyFrom(&shared);
    EXPECT_EQ(copy.VDubFilterPath, shared.VDubFilterPath);
}

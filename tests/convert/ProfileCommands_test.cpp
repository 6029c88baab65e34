// The profile's command handler: choices checked after they are made (a format change recalculates
// the media size), the bit rate set before the disc counts are worked out, a reset recalculating,
// the permissions and their side effects, and the sliders taken only while the user moves them,
// within their ranges.
#include "app/AppLog.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CCmdTarget.h"
#include "platform/mfc/wnd/CWnd.h"
#include "platform/mfc/wnd/MessageMap.h"
#include "tests/foundation/TestStreams.h"
#include "tests/platform/comctl/DialogScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kUpdate = int(CN_UPDATE_COMMAND_UI);
constexpr int64_t kHour = 36000000000; // 100-ns units

// Records what a state request answers.
struct Recorder : CCmdUI {
    int enabled = -1, checked = -1;
    std::string text = "-";
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR t) override { text = t ? t : ""; }
};

Recorder Ask(tlxCompressProfile& p, unsigned id, bool* answered = nullptr, CWnd* control = nullptr) {
    Recorder ui;
    ui.m_nID = id;
    ui.m_pOther = control;
    const bool result = p.OnCmdMsg(id, kUpdate, &ui, nullptr);
    if (answered)
        *answered = result;
    return ui;
}

bool Execute(tlxCompressProfile& p, unsigned id, int code = 0, CWnd* control = nullptr) {
    Recorder ui;
    ui.m_nID = id;
    ui.m_pOther = control;
    return p.OnCmdMsg(id, code, &ui, nullptr);
}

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
        tlxCompressProfile p;
        p.Interlaced = 0;
        EXPECT_FALSE(Execute(p, c.id)) << "an executed command goes on being offered";
        EXPECT_EQ(p.*c.field, c.value);
        bool answered = false;
        Recorder ui = Ask(p, c.id, &answered);
        EXPECT_TRUE(answered);
        EXPECT_EQ(ui.enabled, 1);
        EXPECT_EQ(ui.checked, 1);
        EXPECT_EQ(Ask(p, c.other).checked, 0);
    }
    tlxCompressProfile p;
    ASSERT_FALSE(Execute(p, 12006));
    EXPECT_EQ(p.wmvProfile.WmVersion, 9);
    EXPECT_FALSE(p.OnCmdMsg(4711, 0, nullptr, nullptr)) << "not handled";
}

TEST(ProfileCommands, FormatChangeRecalculatesTheMediaSize) {
    tlxCompressProfile p;
    Execute(p, 2324); // one CD type for both formats
    Execute(p, 1900);
    const int64_t vcd = p.GetMediaSize();
    Execute(p, 1902);
    EXPECT_LT(p.GetMediaSize(), vcd) << "2048-byte sectors instead of 2324-byte ones";
    Execute(p, 1900);
    EXPECT_EQ(p.GetMediaSize(), vcd);
}

TEST(ProfileCommands, BitRateIsSetBeforeTheDiscsAreCounted) {
    struct Case {
        int position;
        int32_t bitrate;
        int32_t discs;
    } cases[] = {{0, 575000, 1}, {50, 1150000, 1}, {100, 1725000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        tlxCompressProfile p;
        p.TotalMediaTime = kHour;
        Execute(p, 2325); // the 80-minute CD
        p.CalcMedia();
        EXPECT_FALSE(Execute(p, 1510, c.position));
        EXPECT_EQ(p.vcdProfile.bitrate, c.bitrate);
        EXPECT_EQ(p.vcdProfile.discs, c.discs);
        const int32_t counted = p.vcdProfile.discs;
        p.CalcMedia();
        EXPECT_EQ(p.vcdProfile.discs, counted) << "the count already belonged to the new bit rate";
    }

    // A reset goes back to the default rate and counts the discs for it.
    tlxCompressProfile p;
    p.TotalMediaTime = kHour;
    Execute(p, 2325);
    p.AllowNonStandardBitrates = true;
    p.vcdProfile.bitrate = 3000000;
    p.CalcMedia();
    ASSERT_GT(p.vcdProfile.discs, 1);
    EXPECT_FALSE(Execute(p, 1506));
    EXPECT_EQ(p.vcdProfile.bitrate, 1150000);
    EXPECT_EQ(p.vcdProfile.discs, 1);
    Recorder text = Ask(p, 1254);
    EXPECT_EQ(text.text, "1150");
    EXPECT_EQ(Ask(p, 1413).text, "1 (1 - 2)");
}

TEST(ProfileCommands, Permissions) {
    tlxCompressProfile p;
    p.AllowNonStandardBitrates = true;
    p.vcdProfile.bitrate = 3000000;
    p.dvdProfile.bitrate = 100000;
    Execute(p, 1253);
    EXPECT_FALSE(p.AllowNonStandardBitrates);
    EXPECT_EQ(p.vcdProfile.bitrate, 1152400) << "lowered to the standard maximum";
    EXPECT_EQ(p.dvdProfile.bitrate, p.dvdProfile.stdMinBitrate) << "raised to the standard minimum";

    for (bool requant : {false, true}) {
        SCOPED_TRACE(requant);
        tlxCompressProfile q;
        q.AllowDirectVideo = q.AllowDirectAudio = true;
        q.AllowRequantVideo = requant;
        Execute(q, 1383);
        EXPECT_TRUE(q.AutoFitToMediaSize);
        EXPECT_EQ(q.AllowDirectVideo, requant);
        EXPECT_EQ(q.AllowDirectAudio, requant);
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
    tlxCompressProfile saved;
    saved.VideoFormat = tlxCompressProfile::FormatSVCD;
    saved.EncodingFactor = 40;
    {
        tlx::test::DialogScript save({tlx::test::Type(0x480, path), tlx::test::Press(IDOK)});
        EXPECT_FALSE(Execute(saved, 1923));
    }
    tlxCompressProfile loaded;
    {
        tlx::test::DialogScript open({tlx::test::Type(0x480, path), tlx::test::Press(IDOK)});
        EXPECT_FALSE(Execute(loaded, 1922));
    }
    EXPECT_EQ(loaded.VideoFormat, tlxCompressProfile::FormatSVCD);
    EXPECT_EQ(loaded.EncodingFactor, 40);
    for (unsigned id : {1922u, 1923u, 1550u}) {
        bool answered = false;
        EXPECT_EQ(Ask(loaded, id, &answered).enabled, 1) << id;
        EXPECT_TRUE(answered);
    }
    loaded.VDubFilterPath = "C:\\filters\\sharpen.vdf";
    bool answered = true;
    EXPECT_EQ(Ask(loaded, 7108, &answered).text, "C:\\filters\\sharpen.vdf");
    EXPECT_FALSE(answered);

    // No plug-in beside the test program: the options report the configuration error.
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    EXPECT_FALSE(Execute(loaded, 1550));
    EXPECT_STREQ(GetAppLog().GetAt(GetAppLog().GetCount() - 1).text, "realVideo config error");
}

class SliderCommands : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        m_parent = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                                  nullptr);
        m_track = CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, m_parent, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(m_track);
        ::SendMessage(m_track, TBM_SETRANGEMAX, TRUE, 200);
        m_other = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 40, 20, 20, m_parent, nullptr, nullptr,
                                 nullptr);
        m_wnd.m_hWnd = m_track;
    }
    void TearDown() override {
        m_wnd.m_hWnd = nullptr;
        DestroyWindow(m_parent);
    }
    int Position() { return int(::SendMessage(m_track, TBM_GETPOS, 0, 0)); }
    void Move(int to, bool focused) {
        ::SendMessage(m_track, TBM_SETPOS, TRUE, to);
        SetFocus(focused ? m_track : m_other);
    }
    HWND m_parent = nullptr, m_track = nullptr, m_other = nullptr;
    CWnd m_wnd;
};

TEST_F(SliderCommands, TakenOnlyWhileMovedAndHeldWithinRange) {
    struct Case {
        unsigned id;
        int32_t tlxCompressProfile::*field;
        int position;
        int32_t taken;
    } cases[] = {{1245, &tlxCompressProfile::MpegQuality, 5, 5},     {1245, &tlxCompressProfile::MpegQuality, 12, 8},
                 {7105, &tlxCompressProfile::EncodingFactor, 100, 100}, {7105, &tlxCompressProfile::EncodingFactor, 3, 10},
                 {7105, &tlxCompressProfile::EncodingFactor, 150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.position);
        tlxCompressProfile p;
        const int32_t before = p.*c.field;
        Move(c.position, false);
        Execute(p, c.id, 0, &m_wnd);
        EXPECT_EQ(p.*c.field, before) << "a slider without the focus is not taken";
        Move(c.position, true);
        EXPECT_FALSE(Execute(p, c.id, 0, &m_wnd));
        EXPECT_EQ(p.*c.field, c.taken);
        // While it has the focus a state request leaves it alone; without, it shows the setting.
        Move(77, true);
        bool answered = true;
        EXPECT_EQ(Ask(p, c.id, &answered, &m_wnd).enabled, 1);
        EXPECT_FALSE(answered);
        EXPECT_EQ(Position(), 77);
        Move(77, false);
        Ask(p, c.id, nullptr, &m_wnd);
        EXPECT_EQ(Position(), c.taken);
    }
    tlxCompressProfile p;
    EXPECT_EQ(Ask(p, 1260).text, "100") << "the default factor";

    // The bit-rate slider recalculates for the rate it sets.
    p.TotalMediaTime = kHour;
    Execute(p, 2325);
    ::SendMessage(m_track, TBM_SETRANGEMAX, TRUE, 4000000);
    Move(1725000, true);
    p.AllowNonStandardBitrates = true;
    Execute(p, 1255, 0, &m_wnd);
    EXPECT_EQ(p.vcdProfile.bitrate, 1725000);
    EXPECT_EQ(p.vcdProfile.discs, 2);
}

} // namespace

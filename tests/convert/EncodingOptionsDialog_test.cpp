// The encoding-options dialog driven like a user: it opens on the page of the profile's format, its
// pages' controls edit the copy through the profile's commands, OK takes the copy back and Cancel
// leaves the profile exactly as it was; the slider ranges (the default factor 100 shown), the bit-rate
// range widening at once, the help texts, the compressor lists; pictures in both languages.
#include "tests/convert/EngineLog.h"
#include "convert/CompressorCatalog.h"
#include "convert/dlgCaptureFormat.h"
#include "convert/tlxCompressProfile.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/UiLanguage.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/convert/InstalledCompressors.h"
#include "tests/support/TestPaths.h"

#include "foundation/xArchive.h"
#include "platform/mfc/CMemFile.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tlx::test::DialogScript;
using tlx::test::Press;
using tlx::test::TextOf;

// Fixture for tests that hand Run a list of steps to carry out while the dialog is open. The steps
// mostly store what they see in locals of the test, which checks them once the dialog has closed.
// The helpers find a control by its page's command and its own id, then send the messages that a
// user's action would cause, so the pages' own handlers do the work.
class EncodingOptions : public fake::GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // Registers the window classes of the common controls; the dialog's tree and sliders can't
        // be created without them.
        InitCommonControls();
        // The tests look up tree items and compare texts by their English wording, so the language
        // has to be set before a dialog opens.
        ApplyUiLanguage(UiLanguage::English);
        // An empty hook takes the error texts. ButtonsOpenTheirDialogsOrSayWhyNot puts a
        // collecting hook in its place for a while and then sets an empty one again.
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    }
    void TearDown() override {
        // RenderedInBothLanguages ends with German applied; without this the setting would outlast
        // the test.
        ApplyUiLanguage(UiLanguage::English);
        GraphTest::TearDown();
    }
    // Runs the profile's encoding-options dialog with the steps (each gets the dialog object and its
    // window) and Cancel or OK at the end; whether the profile took the dialog's copy.
    static bool Run(tlxCompressProfile& profile, std::vector<std::function<void(dlgCaptureFormat&, HWND)>> steps,
                    bool ok) {
        // The steps get the dialog object by an unchecked cast of the window's permanent CWnd, so
        // they may run only while the encoding-options dialog itself is the active window. A test
        // whose steps meet other windows has to build its own script. Each step is copied into its
        // wrapper, which therefore doesn't depend on the loop variable.
        std::vector<DialogScript::Step> script;
        for (auto& s : steps)
            script.push_back([s](HWND d) { s(*static_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(d)), d); });
        // The closing button is the last step, because EditOptions returns only after the dialog
        // is closed. The script also has to exist before that call.
        script.push_back(Press(ok ? IDOK : IDCANCEL));
        DialogScript run(script);
        const bool accepted = profile.EditOptions();
        // The count includes the closing button, so two steps give 3. A step that didn't run would
        // leave the test's locals at their starting values, and this tells that case from a wrong
        // result.
        EXPECT_EQ(DialogScript::Done(), script.size()) << "every step ran";
        return accepted;
    }
    // Works for hidden pages too, so a test can read a slider on a page it hasn't selected. An
    // unknown command gives a null handle, and Control then gives null as well.
    static HWND Page(dlgCaptureFormat& d, UINT command) {
        xCmdDialog* page = d.Pages().FindPage(command);
        return page ? page->m_hWnd : nullptr;
    }
    static HWND Control(dlgCaptureFormat& d, UINT page, UINT id) { return GetDlgItem(Page(d, page), int(id)); }
    // The page shown now, 0 for none.
    static UINT ShownPage(dlgCaptureFormat& d) {
        // A page without a window counts as not visible. Once two pages were found the value stays
        // at UINT(-1), since that is not 0 either, so a third page can't turn it back into a valid
        // command.
        UINT shown = 0;
        for (UINT command :
             {ID_ENC_GENERAL, ID_ENC_PREPROCESSING, ID_ENC_AVI, ID_ENC_WINDOWS_MEDIA, ID_ENC_EXTRA_1, ID_ENC_EXTRA_2,
              ID_ENC_REALMEDIA, ID_ENC_MPEG, ID_ENC_MPEG_VIDEO, ID_ENC_MPEG_AUDIO, ID_ENC_VCD, ID_ENC_SVCD, ID_ENC_DVD})
            if (IsWindowVisible(Page(d, command)))
                shown = shown ? UINT(-1) : command; // more than one shown: -1
        return shown;
    }
    // Selects the tree item with the text like a click on it.
    static void SelectTreeItem(HWND dlg, const char* text) {
        HWND tree = GetDlgItem(dlg, IDC_ENC_TREE);
        // Searches depth first: an item, then everything below it, then its next sibling, so the
        // first match in display order wins. It is a std::function because the lambda has to call
        // itself. A null item, as for a leaf's children, ends the search at once.
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM item) -> HTREEITEM {
            for (; item; item = HTREEITEM(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
                // Holds 63 characters and the terminator; a longer item text would be cut and so
                // not match.
                char buffer[64] = "";
                TVITEM tv{};
                tv.mask = TVIF_TEXT;
                tv.hItem = item;
                tv.pszText = buffer;
                tv.cchTextMax = sizeof buffer;
                SendMessage(tree, TVM_GETITEM, 0, LPARAM(&tv));
                if (std::string(buffer) == text)
                    return item;
                if (HTREEITEM below = find(HTREEITEM(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item)))))
                    return below;
            }
            return nullptr;
        };
        HTREEITEM item = find(HTREEITEM(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
        // The assertion leaves only this helper. The calling step goes on with the old page still
        // shown, though the test is marked as failed.
        ASSERT_NE(item, nullptr) << text;
        // Setting the caret item makes the tree itself notify its parent of the new selection, so
        // no notification has to be sent by hand as in Click and Choose.
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    }
    // A user's click on a button of a page.
    static void Click(HWND control) {
        // Only the parent is told; the button gets no message and doesn't toggle itself, so any
        // change seen afterwards comes from the page's handler. SendMessage returns when that
        // handler is done, so results can be read on the next line. For the same reason this
        // doesn't suit a button that opens a modal window.
        SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED), LPARAM(control));
    }
    // A user's choice in a drop-down list: the selection, then its end.
    static void Choose(HWND combo, int line) {
        // Lines count from 0. CB_SETCURSEL sends the parent no notification, so without the second
        // message the page wouldn't learn of the choice.
        SendMessage(combo, CB_SETCURSEL, WPARAM(line), 0);
        SendMessage(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELENDOK), LPARAM(combo));
    }
    // A user's drag of a slider: it has the focus while it moves.
    static void Drag(HWND slider, int position) {
        // TBM_SETPOS moves the thumb silently, and the scroll message then tells the page. That
        // message carries the position in 16 bits, so 7 arrives whole while a bit rate such as
        // 1151000 would arrive as 36888. The bit-rate test uses real mouse input instead.
        SetFocus(slider);
        SendMessage(slider, TBM_SETPOS, TRUE, position);
        SendMessage(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), LPARAM(slider));
    }
    static std::pair<int, int> Range(HWND slider) {
        return {int(SendMessage(slider, TBM_GETRANGEMIN, 0, 0)), int(SendMessage(slider, TBM_GETRANGEMAX, 0, 0))};
    }
    static int Position(HWND slider) { return int(SendMessage(slider, TBM_GETPOS, 0, 0)); }
    // The keyed form of the profile, to compare profiles whole.
    static std::vector<uint8_t> Stored(tlxCompressProfile& p) {
        // Two stages: the profile writes itself into the keyed archive, and that archive is then
        // written as bytes into a file in memory. Storing has to be switched on first, as
        // Serialize takes its direction from the archive.
        xArchive* archive = xArchive::Open(nullptr);
        archive->SetStoring(1);
        p.Serialize(archive);
        // 4096 is the step by which the memory file grows, not a limit on its size.
        CMemFile file(4096);
        {
            // CArchive buffers what it writes. It has to be closed before the length is taken
            // below, or the last bytes would be missing from the comparison.
            CArchive ar(&file, CArchive::store);
            archive->Serialize(ar);
            ar.Close();
        }
        archive->Close();
        const ULONGLONG size = file.GetLength();
        std::vector<uint8_t> bytes(size);
        // Writing left the file position at the end, where a read would return nothing.
        file.SeekToBegin();
        file.Read(bytes.data(), UINT(size));
        return bytes;
    }
};

TEST_F(EncodingOptions, OpensOnThePageOfTheProfilesFormat) {
    // Pairs of a format number and the page expected for it. The last format has no page, so
    // ShownPage must give 0 there.
    struct Case {
        int32_t format;
        UINT page;
    } cases[] = {{50, ID_ENC_VCD},  {82, ID_ENC_SVCD},           {83, ID_ENC_DVD},
                 {128, ID_ENC_AVI}, {256, ID_ENC_WINDOWS_MEDIA}, {512, ID_ENC_REALMEDIA},
                 {1024, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        tlxCompressProfile p{TestConversion()};
        p.VideoFormat = c.format;
        // Starts at a value other than 0, so a step that didn't run can't pass the last case,
        // which expects 0.
        UINT shown = 99;
        Run(p, {[&](dlgCaptureFormat& d, HWND) { shown = ShownPage(d); }}, false);
        EXPECT_EQ(shown, c.page);
    }
}

TEST_F(EncodingOptions, PagesEditTheCopyTakenBackOnlyOnOk) {
    // The same edits are made with both endings, each time on a fresh profile, so the closing
    // button is the only difference between the runs.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        tlxCompressProfile p{TestConversion()};
        // Taken before the dialog opens, as the state that Cancel has to preserve.
        const std::vector<uint8_t> before = Stored(p);
        UINT shownAfterClick = 0;
        std::string mediaText;
        const bool accepted = Run(p,
                                  {[&](dlgCaptureFormat& d, HWND dlg) {
                                       SelectTreeItem(dlg, "General");
                                       Choose(Control(d, ID_ENC_GENERAL, IDC_ENC_FORMAT), 2);      // DVD
                                       Choose(Control(d, ID_ENC_GENERAL, IDC_ENC_MEDIA_SIZE), 13); // 4.7 GB DVD
                                       Click(Control(d, ID_ENC_GENERAL, IDC_ENC_NTSC));
                                       // Kept to be compared after OK with the name the profile
                                       // itself gives its media type.
                                       mediaText = TextOf(Control(d, ID_ENC_GENERAL, IDC_ENC_MEDIA_SIZE_TEXT));
                                   },
                                   [&](dlgCaptureFormat& d, HWND dlg) {
                                       SelectTreeItem(dlg, "MPEG");
                                       Click(Control(d, ID_ENC_MPEG, IDC_ENC_FIT_TO_MEDIA));
                                       Drag(Control(d, ID_ENC_MPEG, IDC_ENC_SPEED), 7);
                                       SelectTreeItem(dlg, "DVD");
                                       shownAfterClick = ShownPage(d);
                                       Choose(Control(d, ID_ENC_DVD, IDC_ENC_INTERLACED), 2); // top field first
                                       // Checked on the dialog's own copy while it is open, and
                                       // with both endings. In the Cancel run this shows that
                                       // there really were edits to drop, so the unchanged profile
                                       // afterwards means something.
                                       EXPECT_EQ(d.m_profile.VideoFormat, tlxCompressProfile::FormatDVD);
                                       EXPECT_EQ(d.m_profile.CDType, 14);
                                       EXPECT_EQ(d.m_profile.TVStandard, 1);
                                       EXPECT_TRUE(d.m_profile.AutoFitToMediaSize);
                                       EXPECT_EQ(d.m_profile.MpegQuality, 7);
                                       EXPECT_EQ(d.m_profile.Interlaced, 2);
                                   }},
                                  ok);
        EXPECT_EQ(accepted, ok);
        EXPECT_EQ(shownAfterClick, UINT(ID_ENC_DVD));
        if (!ok) {
            // Compares the whole stored form, so a change to a stored field that no step touched
            // would show up too. The checks further down expect the edited values and are skipped
            // for Cancel.
            EXPECT_EQ(Stored(p), before) << "Cancel leaves the profile exactly as it was";
            continue;
        }
        EXPECT_EQ(p.VideoFormat, tlxCompressProfile::FormatDVD);
        EXPECT_EQ(p.CDType, 14);
        EXPECT_EQ(p.TVStandard, 1);
        EXPECT_TRUE(p.AutoFitToMediaSize);
        EXPECT_EQ(p.MpegQuality, 7);
        EXPECT_EQ(p.Interlaced, 2);
        EXPECT_EQ(mediaText, p.GetCDTypeName().GetString());
    }
}

TEST_F(EncodingOptions, SliderRangesAndTheBitRateWindowWidenedAtOnce) {
    tlxCompressProfile p{TestConversion()};
    // Lies inside the narrow range of 1150000 to 1152400 and inside the wide one, so the slider
    // can keep its position when the range changes.
    p.vcdProfile.bitrate = 1151000;
    std::pair<int, int> speed, factor, vcdBefore, vcdAfter;
    int factorShown = 0, vcdPositionAfter = 0;
    std::string factorText;
    Run(p, {[&](dlgCaptureFormat& d, HWND dlg) {
            speed = Range(Control(d, ID_ENC_MPEG, IDC_ENC_SPEED));
            factor = Range(Control(d, ID_ENC_MPEG_VIDEO, IDC_ENC_FACTOR));
            factorShown = Position(Control(d, ID_ENC_MPEG_VIDEO, IDC_ENC_FACTOR));
            factorText = TextOf(Control(d, ID_ENC_MPEG_VIDEO, IDC_ENC_FACTOR_TEXT));
            // Read before the click below and again after it in the same open dialog; the new
            // range must not need a reopening.
            vcdBefore = Range(Control(d, ID_ENC_VCD, IDC_ENC_VCD_BITRATE));
            SelectTreeItem(dlg, "MPEG");
            Click(Control(d, ID_ENC_MPEG, IDC_ENC_NONSTANDARD_BITRATES));
            vcdAfter = Range(Control(d, ID_ENC_VCD, IDC_ENC_VCD_BITRATE));
            vcdPositionAfter = Position(Control(d, ID_ENC_VCD, IDC_ENC_VCD_BITRATE));
        }},
        false);
    EXPECT_EQ(speed, std::make_pair(0, 8)) << "the nine speed settings";
    // The default of 100 is the very top of the range. A slider limits its position to its range,
    // so with a lower maximum the thumb could not stand at the default.
    EXPECT_EQ(factor, std::make_pair(10, 100));
    EXPECT_EQ(factorShown, 100) << "the default factor can be shown";
    EXPECT_EQ(factorText, "100");
    EXPECT_EQ(vcdBefore, std::make_pair(1150000, 1152400));
    // The range grows from 2400 to 3000000 bit/s around the same position, which must not move.
    EXPECT_EQ(vcdAfter, std::make_pair(500000, 3500000));
    EXPECT_EQ(vcdPositionAfter, 1151000);
}

// The bit-rate sliders as a user moves them on the screen: a click on the track beside the thumb, a
// drag of the thumb and the keys each move the slider and reach the profile (VCD, SVCD and DVD).
TEST_F(EncodingOptions, BitRateSlidersMoveByMouseAndKeys) {
    struct Case {
        UINT page, slider;
        const char* item;
        // A pointer to the profile member for the format. It can be applied to the dialog's copy
        // and to the test's own profile, so one loop body checks both for VCD, SVCD and DVD.
        CompressSettings::MPEGProfile CompressSettings::*profile;
    } cases[] = {{ID_ENC_VCD, IDC_ENC_VCD_BITRATE, "VCD", &tlxCompressProfile::vcdProfile},
                 {ID_ENC_SVCD, IDC_ENC_SVCD_BITRATE, "SVCD", &tlxCompressProfile::svcdProfile},
                 {ID_ENC_DVD, IDC_ENC_DVD_BITRATE, "DVD", &tlxCompressProfile::dvdProfile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        tlxCompressProfile p{TestConversion()};
        // Gives the sliders their wide range, 500000 to 3500000 for VCD, which leaves room to tell
        // a page step, a quarter of the track and a single arrow step apart.
        p.AllowNonStandardBitrates = true;
        // Set by the first step and used by the two lambdas below through a reference, so neither
        // may be called before that step has run.
        HWND slider = nullptr;
        int low = 0, high = 0, start = 0, afterClick = 0, afterDrag = 0, afterHome = 0, afterEnd = 0, afterLeft = 0;
        int32_t profileAfterClick = 0, profileAfterDrag = 0;
        // The slider reports its rectangles in client coordinates, while the mouse input is given
        // in screen coordinates.
        auto screen = [&](int x, int y) {
            POINT at{x, y};
            ClientToScreen(slider, &at);
            return at;
        };
        // Asks for the thumb's place anew each time, since the input between two calls moves it.
        auto thumbCentre = [&] {
            RECT t{};
            SendMessage(slider, TBM_GETTHUMBRECT, 0, LPARAM(&t));
            return POINT{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
        };
        using tlx::user::InputMouseButton;
        using tlx::user::MouseButton;
        // Each step reads what the input of the step before it did and then makes the next input,
        // so the dialog can handle the input in between. Reading the position in the same step
        // could still give the old value.
        const bool ok = Run(p,
                            {[&](dlgCaptureFormat& d, HWND dlg) {
                                 // Mouse input goes to whatever window lies under the point, so
                                 // the slider's page has to be the one shown. Messages sent
                                 // straight to a control don't need this.
                                 SelectTreeItem(dlg, c.item);
                                 slider = Control(d, c.page, c.slider);
                                 std::tie(low, high) = Range(slider);
                                 start = Position(slider);
                                 RECT channel{};
                                 SendMessage(slider, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
                                 // Two pixels inside the right end of the channel. This lies on
                                 // the free track as long as the starting value isn't close to the
                                 // maximum.
                                 const POINT track = screen(channel.right - 2, thumbCentre().y); // right of the thumb
                                 InputMouseButton(MouseButton::Left, true, track);
                                 InputMouseButton(MouseButton::Left, false, track);
                             },
                             [&](dlgCaptureFormat& d, HWND) {
                                 afterClick = Position(slider);
                                 profileAfterClick = (d.m_profile.*c.profile).bitrate;
                                 const POINT thumb = thumbCentre();
                                 RECT channel{};
                                 SendMessage(slider, TBM_GETCHANNELRECT, 0, LPARAM(&channel));
                                 InputMouseButton(MouseButton::Left, true, screen(thumb.x, thumb.y));
                                 // The weighted mean is a quarter of the way along: a channel from
                                 // 10 to 210 gives (30 + 210) / 4 = 60, which is 50 of its 200
                                 // pixels. The button is released at the same point, so the
                                 // release adds no further movement.
                                 tlx::user::InputMouseMove(screen((channel.left * 3 + channel.right) / 4, thumb.y));
                                 InputMouseButton(MouseButton::Left, false,
                                                  screen((channel.left * 3 + channel.right) / 4, thumb.y));
                             },
                             [&](dlgCaptureFormat& d, HWND) {
                                 afterDrag = Position(slider);
                                 profileAfterDrag = (d.m_profile.*c.profile).bitrate;
                                 // Keys go to the window with the focus. Nothing sets it here; the
                                 // mouse presses on the slider in the earlier steps have given it
                                 // the focus.
                                 tlx::user::InputKey(VK_HOME, true);
                                 tlx::user::InputKey(VK_HOME, false);
                             },
                             [&](dlgCaptureFormat&, HWND) {
                                 afterHome = Position(slider);
                                 tlx::user::InputKey(VK_END, true);
                                 tlx::user::InputKey(VK_END, false);
                             },
                             [&](dlgCaptureFormat&, HWND) {
                                 afterEnd = Position(slider);
                                 tlx::user::InputKey(VK_LEFT, true);
                                 tlx::user::InputKey(VK_LEFT, false);
                             },
                             [&](dlgCaptureFormat&, HWND) { afterLeft = Position(slider); }},
                            true);
        ASSERT_TRUE(ok);
        EXPECT_GT(afterClick, start) << "a click on the track right of the thumb moves it up a page";
        // The profile holds the slider's position unscaled, in bits per second.
        EXPECT_EQ(profileAfterClick, afterClick);
        EXPECT_GT(afterDrag, low);
        // A loose bound, because pixels don't map exactly to bit rates. For VCD a quarter is about
        // 1250000, and the test accepts anything between 500000 and 2000000.
        EXPECT_LT(afterDrag, low + (high - low) / 2) << "the thumb dragged to a quarter of the track";
        EXPECT_EQ(profileAfterDrag, afterDrag);
        EXPECT_EQ(afterHome, low);
        EXPECT_EQ(afterEnd, high);
        // Measured from the position the End key left, so VCD goes from 3500000 to 3499000.
        EXPECT_EQ(afterLeft, high - 1000) << "an arrow moves by the 1 kbit/s the text shows";
        EXPECT_EQ((p.*c.profile).bitrate, afterLeft) << "OK takes the position the keys left";
    }
}

TEST_F(EncodingOptions, HelpButtonsShowTheirTexts) {
    tlxCompressProfile p{TestConversion()};
    std::vector<std::string> shown;
    bool visible = false;
    Run(p, {[&](dlgCaptureFormat& d, HWND) {
            // Has to be checked before the first click, since that click creates the tip.
            EXPECT_EQ(d.HelpTip(), nullptr) << "made on first use";
            for (auto [page, button] : {std::pair{ID_ENC_MPEG, IDC_ENC_MPEG_HELP},
                                        {ID_ENC_VCD, IDC_ENC_VCD_HELP},
                                        {ID_ENC_SVCD, IDC_ENC_SVCD_HELP},
                                        {ID_ENC_DVD, IDC_ENC_DVD_HELP}}) {
                Click(Control(d, page, button));
                char text[512] = "";
                TOOLINFO tool{};
                tool.cbSize = sizeof tool;
                // The tooltip control finds a tool by its window and id together. Both are the
                // page's parent window here; with another pair the text would stay empty and the
                // checks below would fail.
                tool.hwnd = GetParent(Page(d, page));
                tool.uId = UINT_PTR(tool.hwnd);
                tool.lpszText = text;
                SendMessage(d.HelpTip(), TTM_GETTEXT, sizeof text, LPARAM(&tool));
                shown.emplace_back(text);
            }
            // Asked while the dialog is still open, as the tip isn't on the screen once the dialog
            // has closed.
            visible = IsWindowVisible(d.HelpTip());
        }},
        false);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0].find("Slower encoding"), std::string::npos) << shown[0];
    // With a start position of 0, rfind looks only at the beginning, so this tests for a prefix.
    EXPECT_EQ(shown[1].rfind("VCD:", 0), 0u) << shown[1];
    EXPECT_EQ(shown[2].rfind("SVCD:", 0), 0u) << shown[2];
    EXPECT_EQ(shown[3].rfind("DVD:", 0), 0u) << shown[3];
    EXPECT_TRUE(visible);
}

TEST_F(EncodingOptions, AviPageListsTheInstalledCompressors) {
    InstallCompressor(CLSID_VideoCompressorCategory, "v1", "Zeta Video");
    InstallCompressor(CLSID_VideoCompressorCategory, "v2", "Alpha Video");
    // An audio compressor must not turn up among the video ones; the comparison of the whole video
    // list below would show it.
    InstallCompressor(CLSID_AudioCompressorCategory, "a1", "Mu Audio");
    tlxCompressProfile p{TestConversion()};
    p.VideoFormat = tlxCompressProfile::FormatAVI;
    std::vector<std::string> videoLines;
    std::string chosenVideo, compressText;
    // Both start at the opposite of what is expected, so the checks can't pass on untouched
    // values.
    bool compressChecked = false, formatEnabled = true;
    const bool ok = Run(p, {[&](dlgCaptureFormat& d, HWND) {
                            HWND video = Control(d, ID_ENC_AVI, IDC_ENC_VIDEO_COMPRESSOR);
                            for (int i = 0; i < int(SendMessage(video, CB_GETCOUNT, 0, 0)); ++i) {
                                // CB_GETLBTEXT takes no buffer size, so a line has to fit in 64
                                // bytes with its terminator.
                                char line[64] = "";
                                SendMessage(video, CB_GETLBTEXT, WPARAM(i), LPARAM(line));
                                videoLines.emplace_back(line);
                            }
                            Choose(video, 1);
                            chosenVideo = tlx::test::ComboSelection(Page(d, ID_ENC_AVI), IDC_ENC_VIDEO_COMPRESSOR);
                            // No step clicks this box; choosing a compressor has to check it.
                            compressChecked = IsDlgButtonChecked(Page(d, ID_ENC_AVI), IDC_ENC_COMPRESS_VIDEO) != 0;
                            Click(Control(d, ID_ENC_AVI, IDC_ENC_MASTER_STREAM));
                            compressText = TextOf(Control(d, ID_ENC_AVI, IDC_ENC_MASTER_STREAM));
                            formatEnabled = IsWindowEnabled(Control(d, ID_ENC_AVI, IDC_ENC_AUDIO_FORMAT));
                        }},
                        true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(videoLines, (std::vector<std::string>{"Alpha Video", "Zeta Video"}));
    EXPECT_EQ(chosenVideo, "Zeta Video");
    EXPECT_TRUE(compressChecked);
    EXPECT_EQ(compressText, "None") << "the master stream went from video to none";
    EXPECT_FALSE(formatEnabled) << "no audio compressor with formats chosen";
    // The profile keeps the display name that identifies the compressor, not the friendly name the
    // list shows.
    EXPECT_EQ(p.aviProfile.VideoEncoder.DisplayName,
              CompressorDisplayName(CLSID_VideoCompressorCategory, "v1").c_str());
    EXPECT_TRUE(p.aviProfile.CompressVideo);
    // The button's "None" is stored as -1.
    EXPECT_EQ(p.aviProfile.MasterStream, -1);
}

// Every audio compressor the AVI page lists (the program's, as the media layer installs them) shows
// the sound formats it offers once chosen (PCM offers none: it keeps its input's), and "Configure..." is enabled for a
// video compressor exactly when it has a configuration dialog. The compressor taken back on OK shows its formats again
// in the dialog opened anew.
TEST_F(EncodingOptions, AviPageCompressorsOfferTheirFormatsAndDialogs) {
    // Puts the program's own filters in place, as this test is about what real compressors offer
    // and not about made-up names.
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    tlxCompressProfile p{TestConversion()};
    p.VideoFormat = tlxCompressProfile::FormatAVI;
    struct Shown {
        std::string compressor;
        int formats;
        bool enabled;
        // Left at 0 by formatsShown and filled in afterwards from the catalog, so the list on the
        // page and the compressor's own description stay two separate sources.
        int offered = 0; // by the compressor, as the catalog describes it
    };
    const auto formatsShown = [](dlgCaptureFormat& d) {
        HWND formats = Control(d, ID_ENC_AVI, IDC_ENC_AUDIO_FORMAT);
        return Shown{tlx::test::ComboSelection(Page(d, ID_ENC_AVI), IDC_ENC_AUDIO_COMPRESSOR),
                     int(SendMessage(formats, CB_GETCOUNT, 0, 0)), IsWindowEnabled(formats) != FALSE};
    };
    std::vector<Shown> audio;
    std::vector<std::string> wrongConfigure;
    int videoCount = 0;
    ASSERT_TRUE(Run(
        p, {[&](dlgCaptureFormat& d, HWND) {
            HWND list = Control(d, ID_ENC_AVI, IDC_ENC_AUDIO_COMPRESSOR);
            for (int i = 0; i < int(SendMessage(list, CB_GETCOUNT, 0, 0)); ++i) {
                Choose(list, i);
                audio.push_back(formatsShown(d));
                // Looks up the compressor that Choose has just put into the dialog's copy, so the
                // description belongs to the same line as the formats counted above.
                CompressorInfo info;
                p.Compressors().Describe(d.m_profile.aviProfile.AudioEncoder.DisplayName, info);
                audio.back().offered = int(info.formats.size());
            }
            HWND video = Control(d, ID_ENC_AVI, IDC_ENC_VIDEO_COMPRESSOR);
            videoCount = int(SendMessage(video, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < videoCount; ++i) {
                Choose(video, i);
                CompressorInfo info;
                const bool described = p.Compressors().Describe(d.m_profile.aviProfile.VideoEncoder.DisplayName, info);
                const bool enabled = IsWindowEnabled(Control(d, ID_ENC_AVI, IDC_ENC_CONFIGURE_VIDEO));
                // A compressor the catalog can't describe counts as wrong too. Names are collected
                // instead of a flag, so a failure says which compressors are affected.
                if (!described || enabled != info.hasConfigDialog)
                    wrongConfigure.push_back(tlx::test::ComboSelection(Page(d, ID_ENC_AVI), IDC_ENC_VIDEO_COMPRESSOR));
            }
            // Found by its exact text, since its line depends on what is installed; -1 starts the
            // search at the top. It has to be the last audio choice, because OK takes back
            // whatever is chosen then.
            Choose(list,
                   int(SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("MPEG Layer-2 Audio Compressor"))));
        }},
        true));
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_GE(audio.size(), 2u) << "the media layer's audio compressors are listed";
    EXPECT_GT(videoCount, 0);
    int offering = 0;
    for (const Shown& shown : audio) {
        SCOPED_TRACE(shown.compressor);
        offering += shown.offered > 0;
        EXPECT_EQ(shown.formats, shown.offered) << "the list shows the formats the compressor offers";
        // One format is no choice: with 0 or 1 lines the list is disabled, with 2 it is enabled.
        EXPECT_EQ(shown.enabled, shown.formats > 1) << "a choice of formats is offered";
    }
    EXPECT_GE(offering, 2) << "the MPEG sound compressors offer formats";
    EXPECT_EQ(wrongConfigure, std::vector<std::string>{}) << "Configure... does not follow the compressor's dialog";

    EXPECT_STREQ(p.aviProfile.AudioEncoder.FriendlyName, "MPEG Layer-2 Audio Compressor");
    Shown reopened{};
    // A new dialog on the same profile. Nothing is chosen in it, so what it shows can come only
    // from the values OK took back.
    Run(p, {[&](dlgCaptureFormat& d, HWND) { reopened = formatsShown(d); }}, false);
    EXPECT_EQ(reopened.compressor, "MPEG Layer-2 Audio Compressor");
    EXPECT_GT(reopened.formats, 1);
    EXPECT_TRUE(reopened.enabled);
}

// The Windows Media page lists the versions the system's writer offers and the profiles of the
// chosen version; another version lists its own profiles, and the profile chosen is taken back.
TEST_F(EncodingOptions, WindowsMediaPageListsWhatTheWriterOffers) {
    // Reads a list's lines in order. A line has to fit in 128 bytes with its terminator, because
    // the message isn't told the buffer's size.
    auto lines = [](HWND combo) {
        std::vector<std::string> all;
        for (int i = 0; i < int(SendMessage(combo, CB_GETCOUNT, 0, 0)); ++i) {
            char line[128] = "";
            SendMessage(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(line));
            all.emplace_back(line);
        }
        return all;
    };
    // The same three names are expected for version 8 and for version 4, so the lists alone can't
    // tell the versions apart; the numbers in the profile at the end do.
    const std::vector<std::string> profileNames = {"Video for dial-up modems (56 Kbps)",
                                                   "Video for broadband (300 Kbps)", "Video for LAN (768 Kbps)"};
    tlxCompressProfile p{TestConversion()};
    p.VideoFormat = tlxCompressProfile::FormatWMV;
    std::vector<std::string> versions, profiles, profilesAfter;
    std::string version, profile, versionAfter, profileAfter;
    const bool ok = Run(p,
                        {[&](dlgCaptureFormat& d, HWND) {
                             HWND page = Page(d, ID_ENC_WINDOWS_MEDIA);
                             versions = lines(GetDlgItem(page, IDC_ENC_WM_VERSION));
                             profiles = lines(GetDlgItem(page, IDC_ENC_WM_PROFILE));
                             version = tlx::test::ComboSelection(page, IDC_ENC_WM_VERSION);
                             profile = tlx::test::ComboSelection(page, IDC_ENC_WM_PROFILE);
                             Choose(GetDlgItem(page, IDC_ENC_WM_VERSION), 0);
                         },
                         [&](dlgCaptureFormat& d, HWND) {
                             HWND page = Page(d, ID_ENC_WINDOWS_MEDIA);
                             Choose(GetDlgItem(page, IDC_ENC_WM_PROFILE), 2);
                             versionAfter = tlx::test::ComboSelection(page, IDC_ENC_WM_VERSION);
                             profileAfter = tlx::test::ComboSelection(page, IDC_ENC_WM_PROFILE);
                             profilesAfter = lines(GetDlgItem(page, IDC_ENC_WM_PROFILE));
                         }},
                        true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(versions, (std::vector<std::string>{"Windows Media 4", "Windows Media 7", "Windows Media 8"}));
    EXPECT_EQ(profiles, profileNames);
    EXPECT_EQ(version, "Windows Media 8");
    EXPECT_EQ(profile, "Video for broadband (300 Kbps)");
    EXPECT_EQ(versionAfter, "Windows Media 4");
    EXPECT_EQ(profilesAfter, profileNames);
    EXPECT_EQ(profileAfter, "Video for LAN (768 Kbps)");
    EXPECT_EQ(p.wmvProfile.WmVersion, 4);
    EXPECT_EQ(p.wmvProfile.WmSecond, 403);
}

TEST_F(EncodingOptions, RenderedInBothLanguages) {
    struct Shown {
        UiLanguage language;
        const char *caption, *fit, *suffix;
    } shown[] = {{UiLanguage::English, "Set Encoding Format", "Fit to the media size", "en"},
                 {UiLanguage::German, "Konvertierungsformat einstellen", "An die Mediengröße anpassen", "de"}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.suffix);
        // Applied before the dialog is opened, so its texts are created in this language.
        ApplyUiLanguage(s.language);
        tlxCompressProfile p{TestConversion()};
        p.VideoFormat = tlxCompressProfile::FormatDVD;
        p.SetCDType(14);
        std::string caption, fit, strip;
        COLORREF left = 0, right = 0;
        // Redraws the dialog with all its children and waits for the painting, so the picture
        // shows the page just selected. Page and language are both part of the name, as in
        // encoding_options_dvd_en.png, so no picture overwrites another.
        auto picture = [&](HWND dlg, const char* page) {
            UpdateWindow(dlg);
            RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            const std::string png =
                std::string(TLX_TEST_BINARY_DIR) + "/encoding_options_" + page + "_" + s.suffix + ".png";
            EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, png.c_str())) << png;
        };
        Run(p,
            {[&](dlgCaptureFormat&, HWND dlg) {
                 caption = TextOf(dlg);
                 // No tree item is selected first: the profile's format is DVD, so the dialog
                 // opens on that page.
                 picture(dlg, "dvd");
             },
             [&](dlgCaptureFormat& d, HWND dlg) {
                 SelectTreeItem(dlg, "MPEG");
                 fit = TextOf(Control(d, ID_ENC_MPEG, IDC_ENC_FIT_TO_MEDIA));
                 // The colours at the two ends of the strip; they are expected to be the same in
                 // both languages.
                 left = d.Strip().ColourAt(0.0);
                 right = d.Strip().ColourAt(1.0);
                 picture(dlg, "mpeg");
             },
             [&](dlgCaptureFormat&, HWND dlg) {
                 // Of the tree items used here only this one has a translated text; "MPEG" and
                 // "AVI" are the same in both languages.
                 SelectTreeItem(dlg, s.language == UiLanguage::German ? "Allgemein" : "General");
                 picture(dlg, "general");
             },
             [&](dlgCaptureFormat&, HWND dlg) {
                 SelectTreeItem(dlg, "AVI");
                 picture(dlg, "avi");
             }},
            false);
        EXPECT_EQ(caption, s.caption);
        EXPECT_EQ(fit, s.fit);
        EXPECT_EQ(left, RGB(0, 0, 85));
        EXPECT_EQ(right, RGB(0, 255, 0));
    }
}

} // namespace

// The buttons that open another window: the options files' Open and Save dialogs, the filter file's
// Open dialog, and the RealMedia options, which answer with a message where the plug-in is missing.
TEST_F(EncodingOptions, ButtonsOpenTheirDialogsOrSayWhyNot) {
    tlxCompressProfile p{TestConversion()};
    struct Case {
        UINT page, button;
    } const kCases[] = {{ID_ENC_GENERAL, IDC_ENC_OPEN_OPTIONS},
                        {ID_ENC_GENERAL, IDC_ENC_SAVE_OPTIONS},
                        {ID_ENC_PREPROCESSING, IDC_ENC_FILTER_BROWSE},
                        {ID_ENC_REALMEDIA, IDC_ENC_REAL_OPTIONS}};
    std::vector<std::string> opened;
    // Two steps for each button, one to click it and one to deal with what opened, then one to
    // cancel: nine in all. Run can't be used, because its steps take the active window to be the
    // encoding-options dialog.
    std::vector<DialogScript::Step> steps;
    for (const Case& c : kCases) {
        // The click as the button sends it; the window it opens is the active one at the next step,
        // which the user leaves with Cancel (or OK).
        steps.push_back([c](HWND dialog) {
            auto& d = *static_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(dialog));
            HWND button = Control(d, c.page, c.button);
            ASSERT_TRUE(button && IsWindowEnabled(button)) << c.button;
            // Posted, not sent: a modal window would keep SendMessage from returning, so this step
            // couldn't end and the next one couldn't close that window.
            PostMessage(GetParent(button), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), LPARAM(button));
        });
        steps.push_back([&opened](HWND active) {
            // A window without a permanent CWnd gives null here and counts as another window too.
            // If the options dialog is still the active one, nothing opened: an empty text is
            // recorded and nothing is posted, so the dialog stays open for the next button.
            const bool other = !dynamic_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(active));
            opened.push_back(other ? TextOf(active) : "");
            // A message box with just an OK button has no Cancel to press, so it is closed with
            // OK.
            if (other)
                PostMessage(active, WM_COMMAND, GetDlgItem(active, IDCANCEL) ? IDCANCEL : IDOK, 0);
        });
    }
    steps.push_back(Press(IDCANCEL));
    std::vector<std::string> errors; // what the error dialog would show
    // This hook writes into a local vector, so it has to be replaced before the test returns; the
    // empty one set below does that.
    EngineLog().SetErrorHook([&](xLogger&, const CString& text) { errors.emplace_back(text); });
    {
        DialogScript script(steps);
        EXPECT_FALSE(p.EditOptions());
    }
    EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    // The fourth entry is counted but not compared, since the RealMedia button answers through the
    // error hook.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "Open");
    EXPECT_EQ(opened[1], "Save As");
    EXPECT_EQ(opened[2], "Open");
    // Exactly one text is expected, so the other three buttons must not have logged an error.
    EXPECT_EQ(errors, std::vector<std::string>{"realVideo config error"}) << "without the plug-in the error is shown";
}

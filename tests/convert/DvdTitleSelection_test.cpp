// The DVD title selection: the lines of its lists, the title sets of a folder and their VOB files found
// whatever their letter case, the choice at OK, and the window driven like a user on dvdauthor discs,
// with pictures in both languages.
#include "DvdTestSupport.h"

#include "tests/convert/EngineLog.h"
#include "convert/IfoDlg.h"
#include "convert/SelectDvdTitle.h"
#include "foundation/Settings.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/platform/comctl/DialogScript.h"

#include "platform/user/Render.h"

#include <gtest/gtest.h>

using namespace dvdtest;
using namespace tlx::test;

namespace {

// A 720x576 4:3 title at 25 fps: one chain of 1:30:00 and 13 frames with an English AC-3 stream, a
// German MPEG stream and a reserved one; subpictures in French and with an unset language.
mpdx::TitleInfo sampleTitle() {
    mpdx::TitleInfo t;
    t.aspect = 0;
    t.width = 720;
    t.height = 576;
    // The first number of an entry is the coding the lines print: 0 reads as AC3, 2 as MPEG and 5
    // as reserved(5). The zero language of the third stream has no name, so it falls back to plain
    // "Audio".
    t.audioStreams = {{0, 48000, 6, {'e', 'n'}}, {2, 48000, 2, {'d', 'e'}}, {5, 0, 2, {0, 0}}};
    // The second pair is no language code; its line reads "NN".
    t.subpictureLanguages = {{'f', 'r'}, {'\xff', '1'}};
    mpdx::PgcInfo pgc;
    pgc.hours = 1;
    pgc.minutes = 30;
    pgc.frames = 13;
    pgc.frameRate = 25;
    // Both numbers of a pair are equal, so a row of the audio list and the stream behind it share
    // one index here: row 2 gives streamIndex 2.
    pgc.audioStreams = {{0, 0}, {1, 1}, {2, 2}};
    pgc.subpictureStreams = {0, 1};
    t.pgcs.push_back(pgc);
    return t;
}

// Puts "Z:" in front and turns slashes round: "/tmp/a" becomes "Z:\tmp\a". The path has to be
// absolute, since "a/b" would give "Z:a\b", which has no root after the drive.
std::string windowsForm(const fs::path& p) {
    std::string out = "Z:";
    for (char c : p.string())
        out += c == '/' ? '\\' : c;
    return out;
}

TEST(DvdTitleLinesTest, ListLinesReadAsTheUserSeesThem) {
    const mpdx::TitleInfo t = sampleTitle();
    EXPECT_EQ(dvdtitles::TitleLine(3), "Title 03 \t VTS_03_0.IFO");
    // The 13 frames are dropped from this line, which ends at 0 sec, while LengthSeconds rounds
    // the same chain up to 5401.
    EXPECT_EQ(dvdtitles::PgcLine(t, 0), "Pgc01   25 Hz  720x576  4:3, 1 hr 30 min 0 sec");
    // An index past the last chain gives an empty line, not an error; the audio and subtitle lines
    // below follow the same rule.
    EXPECT_EQ(dvdtitles::PgcLine(t, 1), "");
    // The channel count in the user's language.
    mpdx::TitleInfo mono = t;
    mono.audioStreams[0].channels = 1;
    // The language is shared state that outlasts this block, so German is checked first and
    // English set again before the remaining lines, which expect English words.
    ApplyUiLanguage(UiLanguage::German);
    // The word for the channels is translated, but the stream's language name is not: it stays
    // "English" under the German interface.
    EXPECT_EQ(dvdtitles::AudioLine(t, 0, 0), "AC3,  48 kHz, 6 Kanäle   English");
    EXPECT_EQ(dvdtitles::AudioLine(mono, 0, 0), "AC3,  48 kHz, 1 Kanal   English");
    ApplyUiLanguage(UiLanguage::English);
    EXPECT_EQ(dvdtitles::AudioLine(mono, 0, 0), "AC3,  48 kHz, 1 channel   English");
    EXPECT_EQ(dvdtitles::AudioLine(t, 0, 0), "AC3,  48 kHz, 6 channels   English");
    EXPECT_EQ(dvdtitles::AudioLine(t, 0, 1), "MPEG,  48 kHz, 2 channels   Deutsch");
    EXPECT_EQ(dvdtitles::AudioLine(t, 0, 2), "reserved(5),  0 kHz, 2 channels   Audio");
    EXPECT_EQ(dvdtitles::AudioLine(t, 0, 3), "");
    EXPECT_EQ(dvdtitles::SubtitleLine(t, 0, 0), "0 French");
    EXPECT_EQ(dvdtitles::SubtitleLine(t, 0, 1), "1 NN");
    // A chain index of -1, which is what a list box reports with no row selected, is accepted and
    // gives an empty line.
    EXPECT_EQ(dvdtitles::SubtitleLine(t, -1, 0), "");
    mpdx::TitleInfo wide = t;
    // Aspect code 3 prints as 16:9 where 0 printed as 4:3. With zero hours the hour part is left
    // out altogether, not shown as "0 hr".
    wide.aspect = 3;
    wide.pgcs[0].hours = 0;
    EXPECT_EQ(dvdtitles::PgcLine(wide, 0), "Pgc01   25 Hz  720x576 16:9, 30 min 0 sec");
}

TEST(DvdTitleLinesTest, LengthCountsFramesAsAFractionOfASecond) {
    // The base is 1:30:00, or 5400 seconds. 13/25 is 0.52 and rounds up to 5401, 12/25 is 0.48 and
    // rounds down, 16/30 rounds up, and exactly half, 15/30, stays at 5400. The last row has a
    // frame rate of zero, which must not end in a division.
    struct Row {
        int frames, rate, seconds;
    } rows[] = {{13, 25, 5401}, {12, 25, 5400}, {16, 30, 5401}, {15, 30, 5400}, {0, 0, 5400}};
    for (auto& r : rows) {
        mpdx::PgcInfo pgc = sampleTitle().pgcs[0];
        pgc.frames = r.frames;
        pgc.frameRate = r.rate;
        EXPECT_EQ(dvdtitles::LengthSeconds(pgc), r.seconds) << r.frames << "/" << r.rate;
    }
}

TEST(DvdTitleLinesTest, ChoiceTakesTheSelectedStreamsAndNeedsAChain) {
    // The second entry has no chains, which is also how ScanTitleSets reports a title set it
    // cannot read.
    std::vector<mpdx::TitleInfo> titles = {sampleTitle(), mpdx::TitleInfo{}};
    DvdTitleChoice choice;
    // The two lists are rows of the stream lists, here the first and third audio stream and the
    // second subtitle. Title index 0 comes out as title 1, while the chain keeps its index from
    // zero.
    ASSERT_TRUE(dvdtitles::MakeChoice(titles, 0, 0, {0, 2}, {1}, true, false, choice));
    EXPECT_EQ(choice.title, 1);
    EXPECT_EQ(choice.pgc, 0);
    EXPECT_TRUE(choice.useQuickCopy);
    EXPECT_TRUE(choice.useAudioTempFile);
    ASSERT_EQ(choice.audio.size(), 2u);
    EXPECT_EQ(choice.audio[0].displayName, "English AC3");
    EXPECT_EQ(choice.audio[0].type, 0);
    EXPECT_EQ(choice.audio[1].displayName, "Audio");
    // A reserved coding has no type of its own and is stored as -1; its stream index still tells
    // which stream was meant.
    EXPECT_EQ(choice.audio[1].type, -1);
    EXPECT_EQ(choice.audio[1].streamIndex, 2);
    EXPECT_EQ(choice.subtitles, std::vector<int32_t>{1});
    EXPECT_EQ(choice.lengthSeconds, 5401);

    // The same record is filled again on purpose: the German track must now be at index 0, so the
    // earlier two tracks have to be replaced and not added to. With a single track the temp file
    // flag goes back to false.
    ASSERT_TRUE(dvdtitles::MakeChoice(titles, 0, 0, {1}, {}, false, false, choice));
    EXPECT_FALSE(choice.useAudioTempFile);
    EXPECT_EQ(choice.audio[0].displayName, "Deutsch MPEG-Audio");
    // The second title set has no chains: nothing is chosen and the earlier choice stays.
    EXPECT_FALSE(dvdtitles::MakeChoice(titles, 1, 0, {}, {}, false, false, choice));
    // Index 2 lies past both entries and is refused like the set without chains.
    EXPECT_FALSE(dvdtitles::MakeChoice(titles, 2, 0, {}, {}, false, false, choice));
    EXPECT_EQ(choice.title, 1);
}

TEST(DvdTitleFilesTest, TitleSetsAndVobsAreFoundWhateverTheirLetterCase) {
    dvdtest::ScratchFolder scratch;
    const fs::path ts = referenceSet(Reference::Ntsc) / "VIDEO_TS";
    const fs::path dir = scratch.path() / "video_ts";
    fs::create_directories(dir);
    fs::copy_file(ts / "VTS_01_0.IFO", dir / "vts_01_0.ifo");
    fs::copy_file(ts / "VTS_02_0.IFO", dir / "VTS_02_0.IFO");
    writeBytes(dir / "Vts_03_0.Ifo", {1, 2, 3});              // unreadable: listed without chains
    fs::copy_file(ts / "VTS_01_0.IFO", dir / "VTS_05_0.IFO"); // after a gap: not listed
    const std::string folder = windowsForm(dir);
    // The folder is passed with a trailing backslash here and without one further down; both forms
    // have to work.
    const std::vector<mpdx::TitleInfo> titles = dvdtitles::ScanTitleSets(folder + "\\");
    // The scan counts up from 01 and stops at the first missing number, 04, so set 05 is not
    // reached.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_FALSE(titles[0].pgcs.empty());
    EXPECT_FALSE(titles[1].pgcs.empty());
    // The unreadable set keeps its place in the result, because a title's number is its index plus
    // one; leaving it out would shift the titles after it.
    EXPECT_TRUE(titles[2].pgcs.empty());

    // The menu VOB is never part of a title; the list runs while the numbers follow each other.
    for (const char* name : {"VTS_02_0.VOB", "vts_02_1.vob", "VTS_02_2.VOB", "VTS_02_4.VOB", "VTS_03_3.VOB"})
        writeBytes(dir / name, {0});
    // Number 0 is skipped, 1 and 2 are taken, and the missing 3 ends the list before 4. The paths
    // carry the names as they are spelled on disk.
    EXPECT_EQ(dvdtitles::TitleVobs(folder, 2),
              (std::vector<std::string>{folder + "\\vts_02_1.vob", folder + "\\VTS_02_2.VOB"}));
    // The run may begin above 1: with VTS_03_3.VOB as the set's one file, the list starts there.
    EXPECT_EQ(dvdtitles::TitleVobs(folder, 3), std::vector<std::string>{folder + "\\VTS_03_3.VOB"});
    EXPECT_TRUE(dvdtitles::TitleVobs(folder, 1).empty());
    // The result is the spelling found in the folder, not the one asked for, and it is empty when
    // no file matches.
    EXPECT_EQ(dvdtitles::FindNoCase(folder, "VTS_01_0.IFO"), folder + "\\vts_01_0.ifo");
    EXPECT_EQ(dvdtitles::FindNoCase(folder, "VTS_09_0.IFO"), "");
}

// Runs the real modal windows. A DialogScript is set up before the call that opens a window,
// because that call does not return until the window closes; the steps act from inside it and
// leave what they read in locals of the test, which are checked afterwards.
class TitleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        // The hook does nothing, so errors logged while a damaged set is read have no effect
        // through it.
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
    }
    // Puts English back for the tests that follow, also after a test that ended in German or
    // stopped at a failed assertion.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    static int Count(HWND dlg, int list) { return int(SendDlgItemMessage(dlg, list, LB_GETCOUNT, 0, 0)); }
    // LB_GETSELCOUNT works on multiple-selection lists, such as the audio and subtitle lists; a
    // single-selection list answers LB_ERR.
    static int SelCount(HWND dlg, int list) { return int(SendDlgItemMessage(dlg, list, LB_GETSELCOUNT, 0, 0)); }
    // A step for the single-selection lists of titles and chains. It captures its arguments by
    // value because it runs later, when the script reaches it.
    static DialogScript::Step Choose(int list, int at) {
        return [list, at](HWND dlg) {
            SendDlgItemMessage(dlg, list, LB_SETCURSEL, at, 0);
            // LB_SETCURSEL does not notify the parent, so the message a user's click would cause
            // is sent by hand; without it the window would not react to the new row.
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, list)));
        };
    }
    ScratchHome home{"dvdtitles"};
};

TEST_F(TitleDialogTest, ChosenTitleFillsTheSourceAndTheVobList) {
    const std::string folder = windowsForm(referenceSet(Reference::Pal) / "VIDEO_TS");
    // Has to be stored before the selection starts: the folder browser opens at this folder, and
    // the script just confirms it.
    ASSERT_EQ(WriteSettingString(kDvdSettingsKey, "LastDir", folder.c_str()), 0);
    int titles = 0, chains = 0, audio = 0, subtitles = 0, audioSelected = 0, subtitlesSelected = 0;
    bool ok = false;
    DialogScript script({Press(IDOK), // the folder browser, at the last folder
                         [&](HWND dlg) {
                             titles = Count(dlg, IDC_DVD_TITLES);
                             chains = Count(dlg, IDC_DVD_PGCS);
                             audio = Count(dlg, IDC_DVD_AUDIO);
                             subtitles = Count(dlg, IDC_DVD_SUBTITLES);
                         },
                         Press(IDC_DVD_QUICKCOPY),
                         [&](HWND dlg) {
                             audioSelected = SelCount(dlg, IDC_DVD_AUDIO);
                             subtitlesSelected = SelCount(dlg, IDC_DVD_SUBTITLES);
                         },
                         Choose(IDC_DVD_PGCS, 1), [&](HWND dlg) { ok = IsWindowEnabled(GetDlgItem(dlg, IDOK)); },
                         Press(IDOK)});
    std::string chosen = "x";
    DvdTitleChoice source;
    // The return value is 0 for a confirmed choice and 1 for a cancelled one. 83 is a target
    // format under which QuickCopy is accepted; 50, used further down, is refused.
    EXPECT_EQ(SelectDVDTitle(chosen, source, 83), 0);
    EXPECT_EQ(chosen, folder);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(chains, 2);
    EXPECT_EQ(audio, 2);
    EXPECT_EQ(subtitles, 1);
    EXPECT_EQ(audioSelected, 2) << "QuickCopy takes every stream";
    EXPECT_EQ(subtitlesSelected, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(source.title, 1);
    // The chain was picked as row 1 and is stored as 1, counted from zero, whereas the title above
    // is counted from one.
    EXPECT_EQ(source.pgc, 1);
    EXPECT_TRUE(source.useQuickCopy);
    ASSERT_FALSE(source.vobs.empty());
    EXPECT_EQ(source.vobs[0], folder + "\\VTS_01_1.VOB");
}

// A folder whose second title set has a damaged information file: a message names the file and says
// that its titles cannot be chosen; the window lists it without chains and with OK greyed.
TEST_F(TitleDialogTest, ADamagedTitleSetIsNamedInAMessage) {
    dvdtest::ScratchFolder scratch;
    const fs::path ts = referenceSet(Reference::Ntsc) / "VIDEO_TS";
    const fs::path dir = scratch.path() / "VIDEO_TS";
    fs::create_directories(dir);
    fs::copy_file(ts / "VTS_01_0.IFO", dir / "VTS_01_0.IFO");
    // The file begins with the identifier of a title set and ends two bytes later, so its name and
    // first bytes look right but there is nothing behind them to read.
    writeBytes(dir / "VTS_02_0.IFO", {'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'T', 'S', 0, 0});
    ASSERT_EQ(WriteSettingString(kDvdSettingsKey, "LastDir", windowsForm(dir).c_str()), 0);
    std::string told;
    // Both start at values the checks below reject, so a step that did not run cannot pass
    // unnoticed.
    int chains = -1;
    bool ok = true;
    DialogScript script({Press(IDOK), // the folder browser, at the last folder
                         [&](HWND box) { told = TextOf(GetDlgItem(box, 0xFFFF)); }, Press(IDOK),
                         Choose(IDC_DVD_TITLES, 1),
                         [&](HWND dlg) {
                             chains = Count(dlg, IDC_DVD_PGCS);
                             ok = IsWindowEnabled(GetDlgItem(dlg, IDOK));
                         },
                         Press(IDCANCEL)});
    std::string chosen;
    DvdTitleChoice source;
    EXPECT_EQ(SelectDVDTitle(chosen, source, 83), 1);
    // The message shows the path in its Linux form, although the folder was handed over in the
    // Windows form.
    EXPECT_EQ(told, "The title set " + (dir / "VTS_02_0.IFO").string() +
                        " cannot be read: it is damaged or not a title set's information file. Its titles cannot be "
                        "chosen.");
    EXPECT_EQ(chains, 0);
    EXPECT_FALSE(ok);
}

TEST_F(TitleDialogTest, CopyModesNeedADvdTargetAndCancelChangesNothing) {
    ASSERT_EQ(
        WriteSettingString(kDvdSettingsKey, "LastDir", windowsForm(referenceSet(Reference::Ntsc) / "VIDEO_TS").c_str()),
        0);
    std::vector<std::string> boxes;
    // Notes a message box's text, then posts OK instead of sending it, so the step has returned
    // before the box closes.
    auto answer = [&](HWND box) {
        boxes.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
        PostMessage(box, WM_COMMAND, IDOK, 0);
    };
    int quick = -1, requant = -1, titles = 0;
    DialogScript script({Press(IDOK), Press(IDC_DVD_QUICKCOPY), answer, Press(IDC_DVD_REQUANT), answer,
                         [&](HWND dlg) {
                             titles = Count(dlg, IDC_DVD_TITLES);
                             quick = int(IsDlgButtonChecked(dlg, IDC_DVD_QUICKCOPY));
                             requant = int(IsDlgButtonChecked(dlg, IDC_DVD_REQUANT));
                         },
                         Press(IDCANCEL)});
    std::string chosen;
    DvdTitleChoice source;
    // A marker value: still finding 7 after the cancel shows that the record was not written to.
    source.title = 7;
    EXPECT_EQ(SelectDVDTitle(chosen, source, 50), 1);
    // The refused modes must not stay ticked once their message is closed.
    EXPECT_EQ(quick, 0);
    EXPECT_EQ(requant, 0);
    EXPECT_EQ(titles, 2);
    EXPECT_EQ(boxes, (std::vector<std::string>{"QuickCopy nur möglich bei DVD nach DVD - Kopie",
                                               "RequantDVD nur möglich bei DVD nach DVD - Kopie"}));
    EXPECT_EQ(source.title, 7);
    EXPECT_TRUE(source.vobs.empty());

    // A cancelled browser empties the folder.
    DialogScript cancel({Press(IDCANCEL)});
    chosen = "left over";
    EXPECT_EQ(SelectDVDTitle(chosen, source, -1), 1);
    EXPECT_EQ(chosen, "");
}

TEST_F(TitleDialogTest, DoubleClickOnATitleChoosesIt) {
    // Opened directly, without SelectDVDTitle and its folder browser, so the test itself has to
    // supply the titles and the target record before DoModal. The record is a local that outlives
    // the modal call.
    IfoDlg dlg;
    dlg.m_titles = dvdtitles::ScanTitleSets(windowsForm(referenceSet(Reference::Ntsc) / "VIDEO_TS"));
    DvdTitleChoice source;
    dlg.m_source = &source;
    DialogScript script({Choose(IDC_DVD_TITLES, 1), [](HWND dlg) {
                             // The script has no step for OK: the double click alone must close
                             // the window with IDOK and make the choice.
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_DVD_TITLES, LBN_DBLCLK),
                                         LPARAM(GetDlgItem(dlg, IDC_DVD_TITLES)));
                         }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(source.title, 2);
    EXPECT_EQ(source.audio.size(), 1u) << "the first audio track is chosen";
    EXPECT_FALSE(source.useAudioTempFile);
}

// Under QuickCopy a stream the user leaves out of either list is chosen again at once.
TEST_F(TitleDialogTest, QuickCopyKeepsEveryStreamChosen) {
    IfoDlg dlg;
    dlg.m_titles = dvdtitles::ScanTitleSets(windowsForm(referenceSet(Reference::Pal) / "VIDEO_TS"));
    // Needed before the QuickCopy press, which is otherwise answered with a message box as in the
    // test for other targets.
    dlg.m_targetFormat = 83;
    DvdTitleChoice source;
    dlg.m_source = &source;
    // Takes the first row out of a multiple-selection list. LB_SETSEL sends no notification
    // either, so the LBN_SELCHANGE that makes the window restore the row is sent by hand.
    auto leaveOut = [](int list) {
        return [list](HWND dlg) {
            SendDlgItemMessage(dlg, list, LB_SETSEL, FALSE, 0);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, list)));
        };
    };
    int audio = -1, subtitles = -1;
    DialogScript script({Press(IDC_DVD_QUICKCOPY), leaveOut(IDC_DVD_AUDIO), leaveOut(IDC_DVD_SUBTITLES),
                         [&](HWND dlg) {
                             audio = SelCount(dlg, IDC_DVD_AUDIO);
                             subtitles = SelCount(dlg, IDC_DVD_SUBTITLES);
                         },
                         Press(IDCANCEL)});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(audio, 2);
    EXPECT_EQ(subtitles, 1);
}

// A conversion takes one sound track: OK with two chosen says so and the window stays for another
// choice; with QuickCopy every track is taken.
TEST_F(TitleDialogTest, SeveralSoundTracksAreRefusedUnlessCopied) {
    const std::vector<mpdx::TitleInfo> titles =
        dvdtitles::ScanTitleSets(windowsForm(referenceSet(Reference::Languages) / "VIDEO_TS"));
    ASSERT_EQ(titles.size(), 1u);
    struct Case {
        int format;
        bool quickCopy;
        size_t tracks;
        // Format 83 appears with and without QuickCopy, which shows that copying lifts the limit
        // and not the target format itself.
        bool refused;
    } cases[] = {{82, false, 1, true}, {50, false, 1, true}, {83, false, 1, true}, {83, true, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.quickCopy ? " QuickCopy" : ""));
        IfoDlg dlg;
        dlg.m_titles = titles;
        dlg.m_targetFormat = c.format;
        DvdTitleChoice source;
        dlg.m_source = &source;
        std::vector<std::string> boxes;
        int stayed = -1;
        // Built step by step because the rounds differ: a refused one has a message box to answer
        // and needs a second OK.
        std::vector<DialogScript::Step> steps;
        if (c.quickCopy)
            steps.push_back(Press(IDC_DVD_QUICKCOPY));
        steps.push_back([](HWND dlg) { // the second track as well
            // Row 1 is added to row 0, which the window has already selected on opening; that
            // makes the two tracks counted in the refused rounds.
            SendDlgItemMessage(dlg, IDC_DVD_AUDIO, LB_SETSEL, TRUE, 1);
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_DVD_AUDIO, LBN_SELCHANGE),
                        LPARAM(GetDlgItem(dlg, IDC_DVD_AUDIO)));
        });
        steps.push_back(Press(IDOK));
        if (c.refused) {
            steps.push_back([&](HWND box) {
                boxes.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
                PostMessage(box, WM_COMMAND, IDOK, 0);
            });
            steps.push_back([&](HWND dlg) { // still open, the choice as it was; now one track
                stayed = SelCount(dlg, IDC_DVD_AUDIO);
                // No notification follows this change, so the single track in the result shows
                // that OK reads the selection from the list itself.
                SendDlgItemMessage(dlg, IDC_DVD_AUDIO, LB_SETSEL, FALSE, 0);
            });
            steps.push_back(Press(IDOK));
        }
        DialogScript script(steps);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(source.audio.size(), c.tracks);
        EXPECT_EQ(source.useAudioTempFile, c.tracks > 1);
        if (c.refused) {
            EXPECT_EQ(stayed, 2);
            EXPECT_EQ(boxes,
                      std::vector<std::string>{"A conversion takes one audio track of the title. Choose one "
                                               "audio track, or choose QuickCopy to copy every track to a DVD."});
            // Stops the test before the next line would index an empty list.
            ASSERT_EQ(source.audio.size(), 1u);
            EXPECT_EQ(source.audio[0].streamIndex, 1) << "the German track, left chosen";
        }
    }
}

TEST_F(TitleDialogTest, RenderedInBothLanguages) {
    for (auto [language, caption, file] : {std::tuple{UiLanguage::English, "Select DVD Title", "dvdtitles_en.png"},
                                           std::tuple{UiLanguage::German, "DVD-Titel wählen", "dvdtitles_de.png"}}) {
        // Set before the window is created, so that its caption and texts come up in this
        // language.
        ApplyUiLanguage(language);
        IfoDlg dlg;
        dlg.m_titles = dvdtitles::ScanTitleSets(windowsForm(referenceSet(Reference::Pal) / "VIDEO_TS"));
        // The rows are now the scanned title at 0, the sample at 1 and the unreadable one at 2;
        // the steps below choose by these positions.
        dlg.m_titles.push_back(sampleTitle());
        dlg.m_titles.push_back(mpdx::TitleInfo{}); // its information could not be read
        DvdTitleChoice source;
        dlg.m_source = &source;
        std::string shown;
        bool okWithoutChains = true;
        DialogScript script({Choose(IDC_DVD_TITLES, 2),
                             [&](HWND dlg) { okWithoutChains = IsWindowEnabled(GetDlgItem(dlg, IDOK)); },
                             Press(IDOK), // refused: the window stays
                             Choose(IDC_DVD_TITLES, 1),
                             [&, file = file](HWND dlg) {
                                 shown = TextOf(dlg);
                                 // Carries out any pending painting first, so the picture shows
                                 // the title just chosen.
                                 UpdateWindow(dlg);
                                 const std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + file;
                                 // The picture is written for viewing and not compared with a
                                 // reference; the check is that rendering succeeds.
                                 EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, png.c_str()));
                             },
                             Press(IDCANCEL)});
        // Ending with IDCANCEL also proves that the earlier OK, pressed on the title without
        // chains, did not close the window.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, caption);
        EXPECT_FALSE(okWithoutChains);
        // Neither the refused OK nor the cancel may have filled the record.
        EXPECT_EQ(source.title, 0);
    }
}

} // namespace

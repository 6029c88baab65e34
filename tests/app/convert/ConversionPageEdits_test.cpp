// Editing the conversion list's titles through the program's windows: a click on a track's thumbnail
// opens the track editor (with the VOB box for a DVD title) and a new title shows in the list; the
// start-menu editor's header, footer and a title picked in its preview reach the preview picture and
// the list; and while a conversion graph runs the skin leaves its backgrounds undrawn.
#include "tests/app/convert/PageScript.h"
#include "tests/app/AppShellSupport.h"

#include "DvdTestSupport.h"

#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "disc/ArchiveMenu.h"
#include "disc/MenuButtonLayout.h"
#include "disc/MenuLayout.h"
#include "disc/MenuStillPicture.h"
#include "disc/dlgArchiveStartMenu.h"
#include "resources/ArchiveDialogIds.h"
#include "skin/tlxSkinWindow.h"
#include "tests/disc/MenuPixels.h"
#include "tests/platform/comctl/DialogScript.h"

#include "platform/comctl/CommCtrl.h"

#include <deque>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

using namespace convmodtest;

// A click on the thumbnail cell of a row of the list.
void ClickThumbnail(HWND list, int row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 20, (r.top + r.bottom) / 2);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(list, WM_LBUTTONUP, 0, at);
}

// A click on button `index` of `count` in the start-menu editor's preview.
void ClickMenuButton(HWND editor, int count, int index) {
    auto* dialog = static_cast<dlgArchiveStartMenu*>(CWnd::FromHandlePermanent(editor));
    const RECT area = dialog->PreviewRect();
    RECT b{};
    MenuButtonRect(count, index, b);
    const int x =
        area.left + ((b.left + b.right) / 2 * (area.right - area.left) + MENU_PICTURE_WIDTH - 1) / MENU_PICTURE_WIDTH;
    const int y =
        area.top + ((b.top + b.bottom) / 2 * (area.bottom - area.top) + MENU_PICTURE_HEIGHT - 1) / MENU_PICTURE_HEIGHT;
    SendMessage(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

TEST(ConversionPageEdits, ThumbnailClickStartMenuEditsAndTheBackgroundSwitch) {
    ScratchRun run("conversion_edits");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    // A source no other test uses: life's cellular automaton in an MOV with MPEG-4 Part 2 and PCM.
    const std::string movie = MadeMedia("edits life.mov", "-f lavfi -i life=size=320x240:rate=25:mold=10 -f lavfi "
                                                          "-i sine=frequency=880:duration=2 -t 2 -c:v mpeg4 -q:v 5 "
                                                          "-pix_fmt yuv420p -c:a pcm_s16le");
    const auto volume = dvdtest::referenceSet(dvdtest::Reference::Pal);

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    GetOptions().m_TempDir = (run.home().folder() + "\\Temp").c_str();
    ChooseFirstTitleOf(*module, volume);
    AnswerEveryQuestionYes(*module);

    HWND page = nullptr, list = nullptr;
    bool vobBoxShown = false, fileVobBoxShown = true;
    std::string editorTitle;
    int vobsListed = 0;
    int drawWhileRunning = -1;
    std::unique_ptr<DialogScript> dialog;
    const auto track = [&](int i) -> tlxConvertTrack& { return module->Tracks().GetAt(i); };
    PageScript steps({
        {nullptr,
         [&](HWND w) {
             page = ::GetDlgItem(w, ID_MODE_CONVERT);
             list = ::GetDlgItem(page, kTrackList);
             ASSERT_TRUE(list);
             CStringArray paths;
             paths.Add(movie.c_str());
             module->AddFiles(&paths, false);
             SendMessage(page, WM_COMMAND, kAddDvdTitle, 0);
         }},
        {[&] { return module->Tracks().GetCount() == 2; },
         [&](HWND) {
             // The DVD title's thumbnail: the editor with its VOB box; a new title typed.
             dialog = std::make_unique<DialogScript>(
                 std::vector<DialogScript::Step>{[&](HWND editor) {
                                                     HWND vobs = GetDlgItem(editor, IDC_TRACK_VOBS);
                                                     vobBoxShown = IsWindowVisible(vobs) != FALSE;
                                                     vobsListed = int(SendMessage(vobs, CB_GETCOUNT, 0, 0));
                                                     editorTitle = TextOf(GetDlgItem(editor, IDC_TRACK_TITLE));
                                                 },
                                                 TypeFocused(IDC_TRACK_TITLE, "Harbour at night"), Press(IDOK)});
             ClickThumbnail(list, 1);
             dialog.reset();
             // The file's thumbnail: no VOB box; Cancel changes nothing.
             dialog = std::make_unique<DialogScript>(std::vector<DialogScript::Step>{
                 [&](HWND editor) { fileVobBoxShown = IsWindowVisible(GetDlgItem(editor, IDC_TRACK_VOBS)) != FALSE; },
                 TypeFocused(IDC_TRACK_TITLE, "never taken"), Press(IDCANCEL)});
             ClickThumbnail(list, 0);
             dialog.reset();
         }},
        {nullptr,
         [&](HWND) {
             EXPECT_TRUE(vobBoxShown);
             EXPECT_GT(vobsListed, 0);
             EXPECT_FALSE(fileVobBoxShown);
             EXPECT_STREQ(track(1).title, "Harbour at night");
             EXPECT_STREQ(track(1).GetDisplayText(0), "Harbour at night") << "the list shows the new title";
             EXPECT_STREQ(track(0).title, "");
             // The start menu of the batch (DVD): header and footer typed, the first title renamed
             // through a click on its button in the preview.
             SendMessage(page, WM_COMMAND, kDvd, 0);
             dialog = std::make_unique<DialogScript>(std::vector<DialogScript::Step>{
                 TypeFocused(IDC_MENU_HEADER, "Evening Programme"), TypeFocused(IDC_MENU_FOOTER, "Choose a film"),
                 [](HWND editor) { ClickMenuButton(editor, 2, 0); }, TypeFocused(IDC_TRACK_TITLE, "Life"), Press(IDOK),
                 Press(IDOK)});
             SendMessage(page, WM_COMMAND, 2321, 0);
             EXPECT_EQ(DialogScript::Done(), 6u) << "every step of the editors ran";
             dialog.reset();
         }},
        {nullptr,
         [&](HWND) {
             EXPECT_STREQ(track(0).title, "Life");
             EXPECT_STREQ(track(0).GetDisplayText(0), "Life");
             EXPECT_STREQ(track(1).title, "Harbour at night");
             auto* menu = static_cast<tlxArchiveMenu*>(module->StartMenu());
             EXPECT_STREQ(menu->m_header.text, "Evening Programme");
             const StillPicture* picture = menu->Picture();
             ASSERT_NE(picture, nullptr);
             EXPECT_GT(WhitePixels(*picture, RECT{8, 20, picture->Width() - 16, 76}), 100) << "the header";
             EXPECT_GT(WhitePixels(*picture, RECT{8, 500, picture->Width() - 16, 556}), 100) << "the footer";
             RECT first{};
             MenuButtonRect(2, 0, first);
             EXPECT_GT(WhitePixels(*picture, RECT{first.left, first.top - 64, first.right, first.top - 8}), 20)
                 << "the first button's title";
             // Only the file is converted: the DVD title leaves the list.
             module->Tracks().Select(0, false, 0); // the click on its thumbnail selected it
             module->Tracks().Select(1, true, 0);
             SendMessage(page, WM_COMMAND, kRemoveTracks, 0);
             ASSERT_EQ(module->Tracks().GetCount(), 1);
             SendMessage(page, WM_COMMAND, kConvert, 0);
             EXPECT_TRUE(module->Running());
             drawWhileRunning = g_skinDrawBackground;
         }},
        {[&] { return !module->Running(); },
         [&](HWND w) {
             EXPECT_EQ(drawWhileRunning, 0) << "no backgrounds drawn while the graph runs";
             EXPECT_EQ(g_skinDrawBackground, 1) << "drawn again once it ended";
             SendMessage(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(steps.done, 5);
    EXPECT_FALSE(editorTitle.empty()) << "the editor starts with the title's name";
    app.ExitInstance();
}

} // namespace

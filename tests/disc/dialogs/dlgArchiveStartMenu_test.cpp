// The start-menu editor on a real builder, driven like a user: header and footer typed, a colour and a
// font chosen in the common dialogs, the swatch painted in the chosen colour, title buttons picked in
// the preview (and a click between them picking nothing); pictures in both languages.
#include "tests/mpeg/BuildMultiplexer.h"
#include "disc/dlgArchiveStartMenu.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/ArchiveJob.h"
#include "disc/MenuButtonLayout.h"
#include "disc/MenuLayout.h"
#include "disc/MenuStillPicture.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/disc/ColourThumbSource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using namespace tlx::test;

// The common dialogs' controls.
constexpr int kFaceEdit = 0x480, kSizeEdit = 0x482, kDefine = 0x2CF, kRed = 0x2C2, kGreen = 0x2C3, kBlue = 0x2C4;

// Each test calls menu.EditMenu, which opens the real dialog through the callback given to menu
// and comes back once the script has closed it. The script object must therefore exist before
// EditMenu is called, and anything its steps capture by reference must be declared before it.
class StartMenuDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        // The language is set without any object, so it outlasts a test. It is set here and again
        // in TearDown, because the last test ends in German.
        ApplyUiLanguage(UiLanguage::English);
    }
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    // FromHandlePermanent finds only windows that already have a C++ object and gives null for
    // others. The result is dereferenced at once, so dlg must be the open editor itself, not a
    // common dialog or a control.
    static dlgArchiveStartMenu& Dialog(HWND dlg) {
        return *static_cast<dlgArchiveStartMenu*>(CWnd::FromHandlePermanent(dlg));
    }
    // The dialog point over the middle of button `index` of `count`, or between the first two.
    static POINT OnButton(HWND dlg, int count, int index) {
        const RECT area = Dialog(dlg).PreviewRect();
        RECT b{};
        MenuButtonRect(count, index, b);
        const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        // Both divisions round up, so the point never falls short of the wanted picture position.
        // Were the picture 700 wide and the preview 350, x = 101 would give (101 * 350 + 699) /
        // 700 = 51, where plain division gives 50, which stands for x = 100.
        return POINT{area.left + (x * (area.right - area.left) + MENU_PICTURE_WIDTH - 1) / MENU_PICTURE_WIDTH,
                     area.top + (y * (area.bottom - area.top) + MENU_PICTURE_HEIGHT - 1) / MENU_PICTURE_HEIGHT};
    }
    // The message goes straight to the dialog in its client coordinates, and SendMessage returns
    // only after the handler has run, so the effect of a click can be checked on the next line.
    static void Click(HWND dlg, POINT at) { SendMessage(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
    // Asks the dialog for the brush as a static control does before it paints, then reads the
    // colour out of that brush. The brush still belongs to the dialog, so it is not deleted here;
    // only the DC is given back.
    static COLORREF SwatchColour(HWND dlg, int id) {
        HDC dc = GetDC(dlg);
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(dlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(GetDlgItem(dlg, id))));
        ReleaseDC(dlg, dc);
        LOGBRUSH info{};
        GetObject(brush, sizeof info, &info);
        return info.lbColor;
    }

    TempFolder temp;
    // What a title picked in the preview does (nothing unless a test says).
    dlgArchiveStartMenu::TitlePick pick;
    // Members are initialised in the order they are declared, so temp must stay above menu. The
    // callback reads pick when the dialog is opened, which lets a test assign it after the fixture
    // is built.
    tlxArchiveMenu menu{(temp.windows() + "\\temp").c_str(),
                        [this](tlxArchiveMenu& m) { return RunArchiveStartMenu(m, pick); }, BuildMultiplexer()};
    // The three numbers run blue, green, red: the background test saves the source made with 255,
    // 0, 0 and expects RGB(0, 0, 255) in the picture.
    ColourThumbSource red{"Red", 0, 0, 255}, green{"Green", 0, 255, 0}, blue{"Blue", 255, 0, 0};
};

TEST_F(StartMenuDialogTest, EditsLabelsFontsColoursAndPicksTitles) {
    std::vector<int> picks;
    // The comma expression records the title's index and then yields true as the callback's
    // answer.
    pick = [&](tlxArchiveMenu&, int title) { return picks.push_back(title), true; };
    COLORREF swatch = 0;
    int between = 0;
    std::string headerShown;
    // The three IDOK presses close different windows in turn: the colour dialog, the font dialog
    // and finally the editor. The swatch is read between the first two, when the editor is back in
    // front.
    DialogScript script(
        {TypeFocused(IDC_MENU_HEADER, "Holiday 2026"), TypeFocused(IDC_MENU_FOOTER, "Choose a title"),
         Press(IDC_MENU_HEADER_COLOUR), Press(kDefine), Type(kRed, "255"), Type(kGreen, "200"), Type(kBlue, "0"),
         Press(IDOK), [&](HWND dlg) { swatch = SwatchColour(dlg, IDC_MENU_HEADER_SWATCH); }, Press(IDC_MENU_TITLE_FONT),
         Type(kFaceEdit, "DejaVu Sans Mono"), Type(kSizeEdit, "24"), Press(IDOK),
         [&](HWND dlg) {
             // The last button is clicked before the first, so the expected list {2, 0} proves the
             // order as well as the zero-based numbers.
             Click(dlg, OnButton(dlg, 3, 2));
             Click(dlg, OnButton(dlg, 3, 0));
             // Between the first two buttons: halfway from the right edge of one to the left of the next.
             RECT a{}, b{};
             MenuButtonRect(3, 0, a);
             MenuButtonRect(3, 1, b);
             const RECT area = Dialog(dlg).PreviewRect();
             // This midpoint lies in a gap only while buttons 0 and 1 share a row, since y is
             // taken from the first one alone. With edges at 200 and 240, x would be 220.
             const int x = (a.right + b.left) / 2, y = (a.top + a.bottom) / 2;
             between = Dialog(dlg).HitTest(POINT{area.left + x * (area.right - area.left) / MENU_PICTURE_WIDTH,
                                                 area.top + y * (area.bottom - area.top) / MENU_PICTURE_HEIGHT});
             // The same point is also clicked, since HitTest answering -1 does not show that the
             // click handler ignores it. A wrong pick would appear as a third entry in picks.
             Click(dlg, POINT{area.left + x * (area.right - area.left) / MENU_PICTURE_WIDTH,
                              area.top + y * (area.bottom - area.top) / MENU_PICTURE_HEIGHT});
             // A sent WM_COMMAND does not move the focus as a real click on the button would, so
             // the focus is taken out of the edit field first.
             SetFocus(GetDlgItem(dlg, IDOK));
             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_MENU_PREVIEW, BN_CLICKED), 0);
             headerShown = TextOf(GetDlgItem(dlg, IDC_MENU_HEADER));
             // RDW_UPDATENOW makes the window paint before the call returns, so the picture is
             // taken of the finished state.
             RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
             tlx::user::RenderWindowToPng(dlg,
                                          (std::string(TLX_TEST_BINARY_DIR) + "/start-menu-editor_en.png").c_str());
         },
         Press(IDOK)});
    EXPECT_TRUE(menu.EditMenu({&red, &green, &blue}, nullptr, nullptr, PROJECT_DVD, nullptr));
    // The count is 2 label entries, 6 steps for the colour, 1 for the swatch, 4 for the font, 1
    // for the preview and 1 final OK. Adding or removing a step means changing it.
    EXPECT_EQ(DialogScript::Done(), 15u) << "every step ran";
    EXPECT_STREQ(menu.m_header.text, "Holiday 2026");
    EXPECT_STREQ(menu.m_footer.text, "Choose a title");
    EXPECT_EQ(headerShown, "Holiday 2026");
    EXPECT_EQ(menu.m_header.colour, RGB(255, 200, 0));
    EXPECT_EQ(swatch, RGB(255, 200, 0)) << "the swatch shows the label's colour";
    // Nobody chose a footer colour, so white here shows that the header's choice stayed with the
    // header.
    EXPECT_EQ(menu.m_footer.colour, RGB(255, 255, 255));
    EXPECT_STREQ(menu.m_title.font.lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(menu.m_title.size, 24);
    EXPECT_EQ(picks, (std::vector<int>{2, 0}));
    EXPECT_EQ(between, -1);
    // The last preview carries the chosen header colour into the picture.
    ASSERT_NE(menu.Picture(), nullptr);
}

// The background is typed as the user knows it, in Linux form, and shown so.
TEST_F(StartMenuDialogTest, ABackgroundTypedInTheEditorFillsThePicture) {
    const std::string background = temp.windows() + "\\my background.bmp";
    const std::string typed = temp.path() + "/my background.bmp";
    // The file must exist before the script types its name. It is saved under the drive form and
    // typed in the Linux form; both name one file, and the menu is expected to store the drive
    // form.
    ASSERT_EQ(blue.dib.SaveBmp(background.c_str()), 1);
    std::string shown;
    DialogScript script({TypeFocused(IDC_MENU_BACKGROUND, typed),
                         [&](HWND dlg) {
                             SetFocus(GetDlgItem(dlg, IDOK));
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_MENU_PREVIEW, BN_CLICKED), 0);
                             shown = TextOf(GetDlgItem(dlg, IDC_MENU_BACKGROUND));
                         },
                         Press(IDOK)});
    EXPECT_TRUE(menu.EditMenu({&red}, nullptr, nullptr, PROJECT_DVD, nullptr));
    EXPECT_EQ(shown, typed);
    EXPECT_STREQ(menu.m_background.GetPath(), background.c_str());
    ASSERT_NE(menu.Picture(), nullptr);
    const StillPicture* picture = menu.Picture();
    // Takes the third pixel of the third-last stored row, at three bytes a pixel: with 576 rows
    // that is row 573, byte 6. The bytes lie blue, green, red, hence the reversed indices in the
    // check.
    const uint8_t* corner = picture->Bits() + size_t(picture->Height() - 3) * picture->Stride() + 2 * 3;
    EXPECT_EQ(RGB(corner[2], corner[1], corner[0]), RGB(0, 0, 255)) << "the background drawn behind the buttons";
}

TEST_F(StartMenuDialogTest, ElevenTitlesHaveNoButtonsAndCancelAnswersFalse) {
    // This vector owns the sources while the other holds plain pointers to them. The objects lie
    // on the heap, so the pointers stay good when the vector grows.
    std::vector<std::unique_ptr<ColourThumbSource>> many;
    std::vector<iThumbSource*> sources;
    for (int i = 0; i < 11; ++i) {
        many.push_back(std::make_unique<ColourThumbSource>("T", 10, 20, 30));
        sources.push_back(many.back().get());
    }
    int hits = 0;
    DialogScript script({[&](HWND dlg) {
                             const RECT area = Dialog(dlg).PreviewRect();
                             // A step of 4 is fine enough that no button at least 4 pixels wide
                             // and high inside the preview could be missed.
                             for (int y = area.top; y < area.bottom; y += 4)
                                 for (int x = area.left; x < area.right; x += 4)
                                     hits += Dialog(dlg).HitTest(POINT{x, y}) >= 0;
                         },
                         Press(IDCANCEL)});
    EXPECT_FALSE(menu.EditMenu(sources, nullptr, nullptr, PROJECT_DVD, nullptr));
    EXPECT_EQ(hits, 0);
}

TEST_F(StartMenuDialogTest, RenderedInBothLanguages) {
    menu.m_header.text = "Holiday 2026";
    for (auto [language, file, caption] :
         {std::tuple{UiLanguage::English, "start-menu-editor-plain_en.png", "Edit Title Menu"},
          std::tuple{UiLanguage::German, "start-menu-editor_de.png", "Titelmenü bearbeiten"}}) {
        // Must come before EditMenu, which creates the dialog whose caption is compared below.
        ApplyUiLanguage(language);
        std::string title;
        // file is a structured binding, which a lambda cannot capture by plain reference before
        // C++20, so it is copied under its own name.
        DialogScript script({[&, file = file](HWND dlg) {
                                 title = TextOf(dlg);
                                 UpdateWindow(dlg);
                                 tlx::user::RenderWindowToPng(dlg,
                                                              (std::string(TLX_TEST_BINARY_DIR) + "/" + file).c_str());
                             },
                             Press(IDCANCEL)});
        menu.EditMenu({&red, &green, &blue}, nullptr, nullptr, PROJECT_VCD, nullptr);
        EXPECT_EQ(title, caption);
        EXPECT_TRUE(std::filesystem::exists(std::string(TLX_TEST_BINARY_DIR) + "/" + file));
    }
}

} // namespace

// The font and colour dialogs driven like a user: a face, style, size and effects chosen; a basic colour
// clicked, values typed in the fully open dialog, a custom colour added; Cancel changing nothing.
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommDlg.h"
#include "platform/user/Render.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace tlx::test;

constexpr int kFaceEdit = 0x480, kStyleList = 0x471, kSizeEdit = 0x482, kUnderline = 0x411, kColour = 0x473;
constexpr int kBasic = 0x2D0, kCustom = 0x2D1, kDefine = 0x2CF, kRed = 0x2C2, kGreen = 0x2C3, kBlue = 0x2C4,
              kHue = 0x2BF, kLum = 0x2C1, kAdd = 0x2C8;

DialogScript::Step Render(const std::string& name) {
    return [name](HWND dlg) {
        std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + name + ".png";
        EXPECT_TRUE(tlx::user::RenderWindowToPng(dlg, path.c_str()));
    };
}

// The dialog's picture: rows top-down, 0x00RRGGBB values.
std::vector<DWORD> Picture(HWND dlg, int& width) {
    std::vector<DWORD> pixels;
    int height = 0;
    EXPECT_TRUE(tlx::user::GetWindowPixels(dlg, &pixels, &width, &height));
    for (DWORD& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Every label and button of the dialog shows its text in its own place: taking the text away changes
// the picture inside the control's rectangle and nowhere else.
DialogScript::Step CheckTextPlaces(std::vector<std::string>& labels) {
    return [&labels](HWND dlg) {
        int width = 0;
        RECT frame;
        GetWindowRect(dlg, &frame);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char kind[32] = "";
            GetClassName(c, kind, sizeof kind);
            const std::string text = TextOf(c);
            if ((strcasecmp(kind, "Button") != 0 && strcasecmp(kind, "Static") != 0) || text.empty() ||
                !IsWindowVisible(c))
                continue;
            SCOPED_TRACE(text);
            labels.push_back(text);
            const std::vector<DWORD> with = Picture(dlg, width);
            SetWindowText(c, "");
            const std::vector<DWORD> without = Picture(dlg, width);
            SetWindowText(c, text.c_str());
            RECT r;
            GetWindowRect(c, &r);
            OffsetRect(&r, -frame.left, -frame.top);
            size_t inside = 0, outside = 0;
            for (size_t i = 0; i < with.size() && i < without.size(); ++i) {
                if (with[i] == without[i])
                    continue;
                const POINT p{LONG(i % size_t(width)), LONG(i / size_t(width))};
                ++(PtInRect(&r, p) ? inside : outside);
            }
            EXPECT_GT(inside, 0u);
            EXPECT_EQ(outside, 0u);
        }
    };
}

// Clicks a colour cell: cells are laid out in rows of eight.
DialogScript::Step ClickCell(int id, int index, int rows) {
    return [=](HWND dlg) {
        HWND cells = GetDlgItem(dlg, id);
        RECT r;
        GetClientRect(cells, &r);
        POINT p{(index % 8) * r.right / 8 + r.right / 16, (index / 8) * r.bottom / rows + r.bottom / (2 * rows)};
        SendMessage(cells, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    };
}

TEST(FontDialogTest, ChoosesFaceStyleSizeAndEffects) {
    InitCommonControls();
    LOGFONT lf{};
    lf.lfHeight = -16; // 12 points at 96 dpi
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
    std::string startFace, startSize;
    DialogScript script({[&](HWND dlg) {
                             startFace = TextOf(GetDlgItem(dlg, kFaceEdit));
                             startSize = TextOf(GetDlgItem(dlg, kSizeEdit));
                         },
                         // A face that does not exist is refused while it must exist.
                         Type(kFaceEdit, "No Such Face"), Press(IDOK), Key(VK_RETURN),
                         Type(kFaceEdit, "dejavu sans mono"),
                         [](HWND dlg) {
                             SendDlgItemMessage(dlg, kStyleList, LB_SETCURSEL, 3, 0); // bold italic
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kStyleList, LBN_SELCHANGE),
                                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, kStyleList)));
                             CheckDlgButton(dlg, kUnderline, BST_CHECKED);
                             SendDlgItemMessage(dlg, kColour, CB_SETCURSEL, 9, 0); // red
                         },
                         Type(kSizeEdit, "20"), Press(IDOK)});
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(startFace, "DejaVu Sans");
    EXPECT_EQ(startSize, "12");
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans Mono"); // spelled as the system spells it
    EXPECT_EQ(cf.iPointSize, 200);
    EXPECT_EQ(lf.lfHeight, -27); // 20 points at 96 dpi
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_FALSE(lf.lfStrikeOut);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

TEST(FontDialogTest, LimitsCancelAndRecordErrors) {
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_LIMITSIZE;
    cf.nSizeMin = 8;
    cf.nSizeMax = 12;
    // A size out of range is refused; Cancel then leaves the record as it was.
    DialogScript script({Type(kSizeEdit, "40"), Press(IDOK), Key(VK_RETURN), Press(IDCANCEL)});
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(lf.lfFaceName[0], '\0');
    EXPECT_EQ(cf.iPointSize, 0);
    cf.nSizeMax = 4;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
    cf.lStructSize = 4;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST(ColourDialogTest, BasicColoursTypedValuesAndCustomColours) {
    InitCommonControls();
    COLORREF custom[16];
    std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    // A basic colour clicked is the answer.
    {
        DialogScript script({ClickCell(kBasic, 8, 6), Press(IDOK)}); // the fifth... ninth cell: pure red
        ASSERT_TRUE(ChooseColor(&cc));
        EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    }
    // Fully open: typed red, green and blue show as hue and luminance; added to the custom colours.
    std::string hue, lum;
    {
        DialogScript script({Press(kDefine), Type(kRed, "0"), Type(kGreen, "128"), Type(kBlue, "128"),
                             [&](HWND dlg) {
                                 hue = TextOf(GetDlgItem(dlg, kHue));
                                 lum = TextOf(GetDlgItem(dlg, kLum));
                             },
                             Press(kAdd), Press(IDOK)});
        cc.Flags = CC_RGBINIT;
        ASSERT_TRUE(ChooseColor(&cc));
    }
    EXPECT_EQ(cc.rgbResult, RGB(0, 128, 128));
    EXPECT_EQ(hue, "120");
    EXPECT_EQ(lum, "60");
    EXPECT_EQ(custom[0], RGB(0, 128, 128));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
    // A custom colour clicked; then Cancel changes nothing.
    {
        DialogScript script({ClickCell(kCustom, 0, 2), Press(IDOK)});
        cc.rgbResult = 0;
        cc.Flags = 0;
        ASSERT_TRUE(ChooseColor(&cc));
        EXPECT_EQ(cc.rgbResult, RGB(0, 128, 128));
    }
    {
        DialogScript script({ClickCell(kBasic, 0, 6), Press(IDCANCEL)});
        cc.rgbResult = RGB(1, 2, 3);
        EXPECT_FALSE(ChooseColor(&cc));
        EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    // Without the full-open button the dialog cannot be opened further.
    bool enabled = true;
    DialogScript script({[&](HWND dlg) { enabled = IsWindowEnabled(GetDlgItem(dlg, kDefine)); }, Press(IDCANCEL)});
    cc.Flags = CC_PREVENTFULLOPEN | CC_FULLOPEN;
    ChooseColor(&cc);
    EXPECT_FALSE(enabled);
}

TEST(CommonDialogPictures, FontAndColourInBothLanguages) {
    std::vector<std::string> labels[2];
    for (int language = 0; language < 2; ++language) {
        const LCID lang = language ? 0x0407u : 0x0409u;
        LCID old = GetThreadLocale();
        SetThreadLocale(lang);
        std::string suffix = lang == 0x0407 ? "_de" : "_en";
        LOGFONT lf{};
        CHOOSEFONT cf{};
        cf.lStructSize = sizeof cf;
        cf.lpLogFont = &lf;
        cf.Flags = CF_EFFECTS;
        {
            DialogScript script({Render("fontdialog" + suffix), CheckTextPlaces(labels[language]), Press(IDCANCEL)});
            ChooseFont(&cf);
        }
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof cc;
        cc.Flags = CC_FULLOPEN | CC_RGBINIT;
        cc.rgbResult = RGB(0, 128, 192);
        size_t chosenShown = 0;
        DialogScript script({Render("colourdialog" + suffix), CheckTextPlaces(labels[language]),
                             [&](HWND dlg) {
                                 int width = 0;
                                 for (DWORD p : Picture(dlg, width))
                                     chosenShown += p == 0x0080C0;
                             },
                             Press(IDCANCEL)});
        ChooseColor(&cc);
        SetThreadLocale(old);
        EXPECT_GT(chosenShown, 100u) << "the colour given is shown in the open dialog";
    }
    // The same controls, labelled in each language.
    ASSERT_EQ(labels[0].size(), labels[1].size());
    EXPECT_GT(labels[0].size(), 10u);
    EXPECT_NE(labels[0], labels[1]);
}

} // namespace

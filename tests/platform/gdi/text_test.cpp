// Text: fonts, extents, metrics, TextOut and DrawText with its formats.
#include "GdiTestSupport.h"

#include <string>

namespace {

// Text is checked mostly by comparing measurements with each other or with drawn pixels, so few
// expectations depend on the exact glyph shapes. A scope object selects a font into a canvas's
// device context and puts the previous one back, and a helper measures strings in the font
// selected at that moment. The scope must therefore be declared after its canvas and before the
// first measurement. Tests that draw more than once on a canvas clear it in between, or leftover
// ink would spoil the next check.
struct FontScope {
    FontScope(HDC dc, int height, int weight = FW_NORMAL, const char* face = "Tahoma") : dc(dc) {
        font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        old = SelectObject(dc, font);
    }
    // The font is deselected before it is deleted, because GDI does not delete an object still
    // selected in a device context. Nested scopes end in reverse order, so each one restores the
    // font of the scope around it.
    ~FontScope() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

// The length is in bytes, not characters, so a two-byte UTF-8 letter counts as 2.
SIZE Extent(HDC dc, const char* s) {
    SIZE sz{};
    GetTextExtentPoint32(dc, s, (int)strlen(s), &sz);
    return sz;
}

TEST(Text, ExtentsGrowWithTextAndFontSize) {
    TestCanvas c(10, 10);
    int lastWidth = 0, lastHeight = 0;
    // The sizes must rise, since each pass compares its width and height with those of the pass
    // before.
    for (int px : {8, 11, 16, 24}) {
        // A negative height asks for the character height without internal leading, so the cell
        // may be taller. At 16, a cell of 19 would have to report a leading of 3.
        FontScope f(c.dc, -px);
        SIZE a = Extent(c.dc, "Talvix"), b = Extent(c.dc, "Talvix Talvix");
        EXPECT_GT(b.cx, a.cx);
        EXPECT_EQ(a.cy, b.cy);
        EXPECT_GT(a.cx, lastWidth) << px;
        EXPECT_GT(a.cy, lastHeight) << px;
        EXPECT_GE(a.cy, px);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
        EXPECT_EQ(a.cy, tm.tmHeight);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmHeight - px, tm.tmInternalLeading);
        lastWidth = a.cx;
        lastHeight = a.cy;
    }
    // Bold is wider; a positive height is the cell height.
    SIZE normal, bold;
    {
        FontScope f(c.dc, -12);
        normal = Extent(c.dc, "Talvix");
    }
    {
        FontScope f(c.dc, -12, FW_BOLD);
        bold = Extent(c.dc, "Talvix");
    }
    EXPECT_GT(bold.cx, normal.cx);
    FontScope cell(c.dc, 20);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(20, tm.tmHeight, 1);
    SIZE empty = Extent(c.dc, "");
    EXPECT_EQ(0, empty.cx);
    // Heights at the ends of the range give the smallest and the largest size, not a failure.
    for (LONG height : {(LONG)0x80000000, (LONG)0x7FFFFFFF}) {
        FontScope extreme(c.dc, height);
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm)) << height;
        EXPECT_GT(tm.tmHeight, 1000) << height;
    }
}

TEST(Text, Utf8AndStrayBytes) {
    TestCanvas c(60, 20);
    FontScope f(c.dc, -14);
    // 0xE4 alone opens a three-byte UTF-8 sequence that never continues. Read as Latin-1 it is the
    // same letter as the pair C3 A4, so the widths must agree.
    SIZE umlaut = Extent(c.dc, "\xC3\xA4"), latin1 = Extent(c.dc, "\xE4");
    EXPECT_GT(umlaut.cx, 0);
    EXPECT_EQ(umlaut.cx, latin1.cx); // a byte that is no UTF-8 is read as Latin-1
    // Five characters in seven bytes. The literal is split because the "e" would otherwise be
    // taken as another digit of the hex escape.
    TextOut(c.dc, 2, 2,
            "Gr\xC3\xB6\xC3\x9F"
            "e",
            7);
    EXPECT_GT(c.CountNot(kWhite, RECT{0, 0, 60, 20}), 20);
}

// A control character left in a text (a tab drawn without tab expansion) leaves a blank, never a box.
TEST(Text, ControlCharactersDrawAsBlanks) {
    for (const char* control : {"\t", "\x01", "\x1F", "\x7F"}) {
        TestCanvas withControl(120, 24), withBlank(120, 24);
        FontScope a(withControl.dc, -14), b(withBlank.dc, -14);
        std::string text = std::string("ab") + control + "cd";
        TextOut(withControl.dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
        TextOut(withBlank.dc, 2, 2, "ab cd", 5);
        EXPECT_EQ(std::memcmp(withControl.px, withBlank.px, 120 * 24 * 4), 0) << int(control[0]);
    }
}

TEST(Text, TextOutPlacesTextByAlignmentAndPaintsOpaqueBackground) {
    TestCanvas c(100, 40);
    FontScope f(c.dc, -16);
    // A new device context starts in OPAQUE mode, so setting the colour is enough to get a painted
    // background.
    SetBkColor(c.dc, kRed);
    SIZE sz = Extent(c.dc, "Hi");
    TextOut(c.dc, 10, 5, "Hi", 2);
    // The opaque background covers exactly the text cell.
    EXPECT_EQ(kRed, c.At(10, 5));
    EXPECT_EQ(kRed, c.At(10 + sz.cx - 1, 5 + sz.cy - 1));
    EXPECT_EQ(kWhite, c.At(10 + sz.cx, 5));
    EXPECT_EQ(kWhite, c.At(9, 5));

    c.Fill(kWhite);
    SetBkMode(c.dc, TRANSPARENT);
    // The point given to TextOut now means the lower right corner of the text instead of the upper
    // left.
    SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
    TextOut(c.dc, 90, 35, "Hi", 2);
    RECT ink = c.InkBox(kWhite);
    EXPECT_LE(ink.right, 90);
    // The lower limit catches text that is placed too far to the left, which the check above would
    // let through.
    EXPECT_GT(ink.right, 80);
    EXPECT_LE(ink.bottom, 35);
    EXPECT_GE(ink.left, 90 - sz.cx);
}

TEST(Text, ExtTextOutFillsAndClips) {
    TestCanvas c(60, 20);
    FontScope f(c.dc, -14);
    SetBkColor(c.dc, kBlue);
    RECT rc{5, 2, 20, 18};
    // With no text: the documented way to fill a rectangle with the background colour.
    ExtTextOut(c.dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    // Columns 5 to 19 and rows 2 to 17 are filled; column 20 is already outside.
    EXPECT_EQ(kBlue, c.At(5, 2));
    EXPECT_EQ(kBlue, c.At(19, 17));
    EXPECT_EQ(kWhite, c.At(20, 17));
    c.Fill(kWhite);
    SetBkMode(c.dc, TRANSPARENT);
    // The text starts at x = 0, left of the rectangle, so clipping has to cut it on both sides.
    ExtTextOut(c.dc, 0, 2, ETO_CLIPPED, &rc, "WWWWWW", 6, nullptr);
    RECT ink = c.InkBox(kWhite);
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 20);
}

TEST(Text, DrawTextCalcRectWordBreakAndAlignment) {
    TestCanvas c(200, 100);
    FontScope f(c.dc, -12);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    const char* text = "one two three four five six";
    RECT single{0, 0, 10, 10};
    int h = DrawText(c.dc, text, -1, &single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(tm.tmHeight, h);
    EXPECT_EQ(Extent(c.dc, text).cx, single.right);
    EXPECT_EQ(kWhite, c.At(1, 5)); // measuring draws nothing

    // The width has room for the first three words and two pixels more, so the other three go to a
    // second line. The height starts at 0 and is filled in by the call.
    RECT wrapped{0, 0, Extent(c.dc, "one two three").cx + 2, 0};
    h = DrawText(c.dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(2 * tm.tmHeight, h);
    EXPECT_EQ(2 * tm.tmHeight, wrapped.bottom);
    RECT narrow{0, 0, 5, 0}; // a word wider than the rectangle widens it
    DrawText(c.dc, "unbreakable", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(Extent(c.dc, "unbreakable").cx, narrow.right);

    // Centred both ways on a single line.
    RECT box{20, 20, 180, 80};
    SetBkMode(c.dc, TRANSPARENT);
    DrawText(c.dc, "Mitte", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.InkBox(kWhite);
    // The box has its centre at (100, 50). The tolerance is needed because the cell is centred,
    // while the ink need not fill it evenly.
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 50, 4);
    c.Fill(kWhite);
    DrawText(c.dc, "Rechts", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    ink = c.InkBox(kWhite);
    EXPECT_LE(ink.right, 180);
    EXPECT_GT(ink.right, 172);
    EXPECT_LE(ink.bottom, 80);
    EXPECT_GT(ink.top, 60);
}

TEST(Text, EllipsesShortenWhatDoesNotFit) {
    TestCanvas c(300, 30);
    FontScope f(c.dc, -12);
    // The width is taken from a short piece of the path, so it follows the font and is too small
    // for all three inputs.
    int width = Extent(c.dc, "C:\\Videos\\fi").cx;
    struct Case {
        UINT flag;
        const char* input;
        std::string expectSuffix;
    } cases[] = {{DT_END_ELLIPSIS, "A long title that does not fit", "..."},
                 {DT_PATH_ELLIPSIS, "C:\\Videos\\Holidays\\clip.mpg", "\\clip.mpg"},
                 {DT_WORD_ELLIPSIS, "Words that are far too many", "..."}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.input);
        // DT_MODIFYSTRING writes the shortened text back, so the buffer must be writable and have
        // spare room; the longest input has 30 characters.
        char buf[64];
        snprintf(buf, sizeof buf, "%s", k.input);
        RECT rc{0, 0, width, 20};
        DrawText(c.dc, buf, -1, &rc, k.flag | DT_SINGLELINE | DT_MODIFYSTRING);
        std::string out = buf;
        EXPECT_NE(std::string(k.input), out);
        // A path keeps its last part and gets the dots in the middle, so its expected ending is
        // the file name, and the dots are looked for separately.
        EXPECT_EQ(k.expectSuffix, out.substr(out.size() - k.expectSuffix.size()));
        if (k.flag == DT_PATH_ELLIPSIS) {
            EXPECT_NE(std::string::npos, out.find("..."));
        }
        // Everything drawn stays inside the rectangle.
        c.Fill(kWhite);
        // The first call shortened the buffer. It is filled again so that this call has to shorten
        // the text by itself while drawing.
        snprintf(buf, sizeof buf, "%s", k.input);
        DrawText(c.dc, buf, -1, &rc, k.flag | DT_SINGLELINE);
        EXPECT_LE(c.InkBox(kWhite).right, width);
    }
    // Text that fits is left alone.
    char fits[] = "ok";
    RECT rc{0, 0, 200, 20};
    DrawText(c.dc, fits, -1, &rc, DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_STREQ("ok", fits);
    // A character beyond U+FFFF is written back whole, in its four bytes.
    char astral[] = "\xF0\x9F\x8E\xAC and a tail far too long";
    // There is room for the four-byte character and a little more, so the cut falls in the tail.
    RECT narrow{0, 0, Extent(c.dc, "\xF0\x9F\x8E\xAC and a").cx, 20};
    DrawText(c.dc, astral, -1, &narrow, DT_END_ELLIPSIS | DT_SINGLELINE | DT_MODIFYSTRING);
    std::string shortened = astral;
    EXPECT_EQ("\xF0\x9F\x8E\xAC", shortened.substr(0, 4));
    EXPECT_EQ("...", shortened.substr(shortened.size() - 3));
}

TEST(Text, ExtentExCountsFittingBytesAndTabsExpand) {
    TestCanvas c(200, 30);
    FontScope f(c.dc, -12);
    const char* text = "a\xC3\xA4"
                       "b"; // a, ä (two bytes), b
    // The count starts at -1 so that a call that never sets it cannot pass for a result.
    int fit = -1, dx[4] = {0, 0, 0, 0};
    SIZE whole;
    int aWidth = Extent(c.dc, "a").cx, aaWidth = Extent(c.dc, "a\xC3\xA4").cx;
    // The limit is exactly the width of the first two letters, so a text that just reaches it
    // still counts as fitting. The widths are expected for all four bytes, including the last,
    // which does not fit.
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, text, 4, aaWidth, &fit, dx, &whole));
    EXPECT_EQ(3, fit); // "a" and both bytes of "ä"
    EXPECT_EQ(aWidth, dx[0]);
    // Both bytes of the letter carry the same width, the one reached after the whole letter.
    EXPECT_EQ(aaWidth, dx[1]);
    EXPECT_EQ(aaWidth, dx[2]);
    EXPECT_EQ(whole.cx, dx[3]);
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, text, 4, aWidth - 1, &fit, nullptr, nullptr));
    EXPECT_EQ(0, fit);

    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    RECT withTabs{0, 0, 0, 0};
    DrawText(c.dc, "a\tb", -1, &withTabs, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // The first tab stop is eight average widths from the left. "a" ends before it, so "b" starts
    // exactly there.
    EXPECT_EQ(8 * tm.tmAveCharWidth + Extent(c.dc, "b").cx, withTabs.right);
}

TEST(Text, MnemonicPrefixes) {
    TestCanvas a(100, 30), b(100, 30);
    FontScope fa(a.dc, -14), fb(b.dc, -14);
    RECT ra{0, 0, 100, 30}, rb = ra;
    // "&&" is a literal ampersand and "&D" underlines D: both measure without the prefixes.
    RECT calc{0, 0, 0, 0};
    DrawText(a.dc, "&Datei && mehr", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(Extent(a.dc, "Datei & mehr").cx, calc.right);
    calc = {0, 0, 0, 0};
    DrawText(a.dc, "&Datei", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(Extent(a.dc, "&Datei").cx, calc.right);

    // Without DT_VCENTER or DT_BOTTOM the text sits at the top, so tmAscent can be compared
    // directly with y in the loop below.
    DrawText(a.dc, "&Datei", -1, &ra, DT_SINGLELINE);
    DrawText(b.dc, "Datei", -1, &rb, DT_SINGLELINE);
    TEXTMETRIC tm;
    GetTextMetrics(a.dc, &tm);
    int dWidth = Extent(a.dc, "D").cx;
    // The two pictures differ only by the underline below the D.
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                ++differing;
                EXPECT_LT(x, dWidth + 1);
                EXPECT_GT(y, tm.tmAscent - 1);
            }
    // Without this the loop would also pass if no underline were drawn at all.
    EXPECT_GT(differing, 2);
    // DT_HIDEPREFIX hides the underline but still removes the prefix.
    a.Fill(kWhite);
    // The second canvas still holds the plain "Datei", so the two pictures must now match byte for
    // byte.
    DrawText(a.dc, "&Datei", -1, &ra, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(0, memcmp(a.px, b.px, 100 * 30 * 4));
}

} // namespace

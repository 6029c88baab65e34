// The edit control's editing rules: selection and replacement, limits, number-only fields, whole UTF-8
// characters, and multi-line text with its lines and scrolling.
#include "platform/user/Controls.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tlx::test::MessageLog;

// Keeps a visible popup as the parent of the edit controls under test, so destroying it in the
// destructor takes the controls with it. Members initialise in declaration order: log has to stand
// before parent, whose window is created through it.
struct Fixture {
    MessageLog log{"EditParent"};
    HWND parent = log.Create("parent", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{0, 0, 300, 200});
    std::vector<WORD> codes;
    // The rectangle gives edges in the parent's client area, turned here into position and size:
    // the default {5, 5, 200, 25} makes a control 195 wide and 20 high. Each control gets the same
    // id 9, so tests tell them apart by handle alone.
    HWND Make(DWORD style, const char* text, RECT r = RECT{5, 5, 200, 25}) {
        return CreateWindowEx(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    }
    ~Fixture() { DestroyWindow(parent); }
};

// Returns at most 255 bytes, since GetWindowText cuts longer text to fit the buffer and its
// terminator.
std::string Text(HWND h) {
    char buf[256];
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Sends one WM_CHAR per code point, not per UTF-8 byte, so a single message can add several bytes
// to the text. SendMessage returns after the control has handled it, so the result can be read at
// once.
void Type(HWND h, const std::u32string& chars) {
    for (char32_t c : chars)
        SendMessage(h, WM_CHAR, c, 1);
}

TEST(EditTest, SelectionReplacementLimitsAndNumberFields) {
    Fixture f;
    HWND e = f.Make(ES_AUTOHSCROLL, "Hello world");
    // An end of -1 means the end of the text: from 6 in the 11 bytes of "Hello world" this selects
    // "world", which EM_REPLACESEL then swaps for "there".
    SendMessage(e, EM_SETSEL, 6, -1);
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 11u);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("there"));
    EXPECT_EQ(Text(e), "Hello there");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    // A single-line field keeps only the first line of what it is given.
    SetWindowText(e, "one\r\ntwo");
    EXPECT_EQ(Text(e), "one");
    // The limit counts the text already present: "one" takes 3 of 5, so "4" and "5" still fit and
    // "678" is dropped.
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    SendMessage(e, EM_SETSEL, 3, 3);
    Type(e, U"45678");
    EXPECT_EQ(Text(e), "one45");
    // The filter works character by character: 'a' and '-' are refused while the digits around
    // them go in.
    HWND n = f.Make(ES_NUMBER, "");
    Type(n, U"1a2-3");
    EXPECT_EQ(Text(n), "123");
    HWND ro = f.Make(ES_READONLY, "fixed");
    Type(ro, U"x");
    SendMessage(ro, WM_CHAR, 8, 1);
    EXPECT_EQ(Text(ro), "fixed");
}

TEST(EditTest, CaretMovesAndDeletesWholeCharacters) {
    Fixture f;
    HWND e = f.Make(0, "");
    Type(e, U"Grüß");
    // Four characters, six bytes: ü and ß take two each.
    EXPECT_EQ(Text(e), "Gr\xc3\xbc\xc3\x9f");
    SendMessage(e, WM_CHAR, 8, 1); // backspace removes the two bytes of ß
    EXPECT_EQ(Text(e), "Gr\xc3\xbc");
    // The caret stands at byte 4 after the backspace. Left must step over both bytes of ü to 2,
    // and Delete must then remove both; moving by single bytes would leave half a character
    // behind.
    SendMessage(e, WM_KEYDOWN, VK_LEFT, 0);
    SendMessage(e, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Text(e), "Gr");
    SendMessage(e, EM_SETSEL, 0, 3); // inside a character: kept whole
    Type(e, U"X");
    EXPECT_EQ(Text(e), "X");
}

// A click puts the caret on the character boundary nearest to it, the text starting two pixels in.
TEST(EditTest, ClickPutsCaretOnNearestBoundary) {
    Fixture f;
    // Five bytes with boundaries at 0, 1, 2, 4 and 5; offset 3 lies inside ü, so no click may put
    // the caret there.
    const std::string text = "Wi\xc3\xbcW"; // a two-byte character between wide and narrow ones
    HWND e = f.Make(0, text.c_str());
    HDC dc = GetDC(e);
    // The control is given no font of its own, so the expected positions hold only if it draws
    // with this stock font.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    auto width = [&](size_t n) {
        SIZE sz{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(n), &sz);
        return static_cast<int>(sz.cx);
    };
    // Points one pixel off a boundary must snap back to it, and 190, well past the text, gives its
    // end. Positions are in the control's client area, hence the 2 added to each measured width.
    struct Case {
        int x;
        DWORD caret;
    } cases[] = {{0, 0},
                 {2 + width(1), 1},
                 {2 + width(2) + 1, 2},
                 {2 + width(4), 4},
                 {2 + width(4) + 1, 4},
                 {2 + width(5) - 1, 5},
                 {190, 5}};
    // The old font goes back only after the table is built, because width() measures with whatever
    // font the device context holds.
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    for (const Case& c : cases) {
        SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 5));
        SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(c.x, 5));
        // 99 lies outside the text, so an EM_GETSEL that writes nothing fails even the case
        // expecting 0.
        DWORD a = 99, b = 99;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(a, c.caret) << "x " << c.x;
        EXPECT_EQ(b, c.caret) << "x " << c.x;
    }
}

TEST(EditTest, MultiLineTextHasLinesAndScrolls) {
    Fixture f;
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    text += "last";
    HWND e = f.Make(ES_MULTILINE | ES_READONLY | WS_VSCROLL, text.c_str(), RECT{5, 5, 200, 105});
    // Thirty lines end in a break and "last" follows without one, which makes 31.
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 31);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 8);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 8, 0), 6);
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 9, 0), 1);
    // EM_GETLINE reads the buffer's capacity from its first WORD and adds no terminator, so the
    // string below is built from the returned length.
    char buf[16] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf;
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 30, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::string(buf, 4), "last");
    SendMessage(e, EM_LINESCROLL, 0, 5);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 5);
    SendMessage(e, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    SendMessage(e, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Read-only text does not change, but can still be selected.
    Type(e, U"x");
    SendMessage(e, EM_SETSEL, 0, 4);
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b, 4u);
    // The text is 264 bytes long, more than Text() can return, so its length has to show that the
    // typed character was refused.
    EXPECT_EQ(GetWindowTextLength(e), static_cast<int>(text.size()));
}

} // namespace

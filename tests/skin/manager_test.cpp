// The skin manager: finding skins, loading ini values and pictures, selecting, placing controls, fonts
// and colours; and the program's own generated skin binding every element set of the main window.
#include "SkinTestSupport.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinSettings.h"
#include "skin/tlxZoneWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/LogSink.h"

using namespace skintest;

namespace {

// Even an empty skin.ini is written, because a folder without one is not taken for a skin. The
// small background picture lets the tests check that pictures load, and skinpos.ini is left out
// unless a test supplies positions.
void WriteSkin(const TempFolder& dir, const std::string& name, const std::string& ini, const std::string& pos = "") {
    dir.WriteText(name + "/skin.ini", ini);
    if (!pos.empty())
        dir.WriteText(name + "/skinpos.ini", pos);
    dir.Write(name + "/background.bmp", Solid(4, 4, 0x102030));
}

// Copies the names into standard strings so that whole lists can be compared at once. The order is
// the manager's own; a test that expects more than one skin sorts the result first.
std::vector<std::string> Names(tlxSkinManager& m) {
    xArray<CString, const char*> names;
    m.GetSkinNames(names);
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); ++i)
        out.push_back((const char*)names[i]);
    return out;
}

// Keeps every name it is told, in order, so a test can check that a refused selection told nothing
// as well as what an accepted one told.
struct Listener : iSkinListener {
    void OnSkinChanged(const char* name) override { told.push_back(name); }
    std::vector<std::string> told;
};

std::string g_boxText;
// A message box blocks its caller but dispatches timer messages in its own loop, so this runs
// while the box is open. It copies the text that mentions skins and only then presses Return;
// without that key the call that opened the box would not come back.
void CALLBACK ReadBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    for (HWND c = GetWindow(GetActiveWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[512] = {};
        GetWindowText(c, text, sizeof text);
        if (std::string(text).find("skins") != std::string::npos)
            g_boxText = text;
    }
    tlx::user::InputKey(VK_RETURN, true);
    tlx::user::InputKey(VK_RETURN, false);
}

} // namespace

TEST(SkinManager, FindsSkinFoldersAndLoadsByNameWithFallback) {
    TempFolder dir;
    WriteSkin(dir, "A", "[Module]\nTextColor=0000FF\n");
    std::filesystem::create_directories(dir.path() + "/B"); // no skin.ini: not a skin
    dir.WriteText("C.txt", "not a folder");
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(dir.windows().c_str()));
    EXPECT_EQ(Names(m), std::vector<std::string>{"A"});
    // An unknown name is not an error: the call succeeds and the one skin found, A, becomes
    // current.
    EXPECT_TRUE(m.LoadSkin("nowhere"));
    EXPECT_EQ(std::string(m.GetCurrentSkin()), "A");
    EXPECT_EQ(g_skinSettings.textColor, 0xFFu) << "0000FF is pure red as a colour value";
    EXPECT_TRUE(m.Background().IsValid());

    Listener listener;
    m.SetListener(&listener);
    // With one skin the only valid index is 0, so -1 and 1 lie just outside on either side.
    // Choosing 0 notifies the listener even though A is already current.
    EXPECT_FALSE(m.SelectSkin(-1));
    EXPECT_FALSE(m.SelectSkin(1));
    EXPECT_TRUE(listener.told.empty());
    EXPECT_TRUE(m.SelectSkin(0));
    EXPECT_EQ(listener.told, std::vector<std::string>{"A"});
    // The manager outlives this test while the listener is a local object, so it has to be taken
    // out before it goes out of scope.
    m.SetListener(nullptr);
}

TEST(SkinManager, AnEmptySkinsFolderSaysSoAndGivesTheNullSkin) {
    TempFolder dir;
    g_boxText.clear();
    // The timer must be started before GetSkinManager, which does not return until the box is
    // closed. It has no window, so the system chooses its id and the callback stops it by the id
    // it receives.
    SetTimer(nullptr, 0, 10, ReadBox);
    iSkinManager* m = GetSkinManager(dir.windows().c_str());
    EXPECT_NE(m, &TheSkinManager());
    EXPECT_NE(g_boxText.find("The application cannot find any skins on path:"), std::string::npos) << g_boxText;
    EXPECT_NE(g_boxText.find(dir.windows() + "."), std::string::npos) << g_boxText;
    EXPECT_NE(g_boxText.find("Skinning will be disabled."), std::string::npos) << g_boxText;
    // The null skin answers everything and changes nothing.
    EXPECT_TRUE(m->LoadSkin("x"));
    // The real manager refuses an index out of range; this one accepts any such call, and leaves
    // the caller's font face and height as they were.
    EXPECT_TRUE(m->SelectSkin(5));
    CString face = "Keep";
    int height = 7;
    EXPECT_EQ(m->GetDefaultFont(&face, &height), 0);
    EXPECT_EQ(std::string(face), "Keep");
    EXPECT_EQ(height, 7);
    // Even for a null window the result can be used, so callers may add items without first asking
    // whether skinning is on.
    iZoneWnd* items = m->BindElement(nullptr, "tabs");
    ASSERT_NE(items, nullptr);
    items->AddItem(255, 32829, 0, 0, 0);
}

TEST(SkinManager, IniValuesAsTheSkinStatesThem) {
    // Hexadecimal digits are read up to the first character that is not one, after an optional 0x
    // or 0X. So 12zz gives 0x12, while an empty text or one without leading digits gives 0.
    const struct {
        const char* text;
        COLORREF value;
    } colours[] = {{"0000FF", 0xFF}, {"0xFF0000", 0xFF0000}, {"12zz", 0x12}, {"", 0}, {"zz", 0}, {"0Xab", 0xAB}};
    for (const auto& c : colours)
        EXPECT_EQ(ParseSkinColor(c.text), c.value) << c.text;

    TempFolder dir;
    WriteSkin(dir, "S",
              "[GroupBox]\nBorderAlpha=300\nBackgroundAlpha=7\n[ListView]\nFocusBackgroundColor=0x00FF00\n"
              "[DefaultFont]\nHeight=-13\nTextColorDisabled=808080\n");
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(dir.windows().c_str()));
    ASSERT_TRUE(m.LoadSkin("S"));
    // Alpha values are kept modulo 256 and not clamped: 300 becomes 44, not 255. A key that is
    // absent, like the caption's alpha, reads as 0.
    EXPECT_EQ(g_skinSettings.borderAlpha, 300 % 256);
    EXPECT_EQ(g_skinSettings.backgroundAlpha, 7);
    EXPECT_EQ(g_skinSettings.captionBackgroundAlpha, 0);
    EXPECT_EQ(g_skinSettings.listFocusBackgroundColor, 0x00FF00u);
    EXPECT_EQ(std::string(g_skinSettings.fontFace), "Tahoma");
    LOGFONT lf{};
    ASSERT_TRUE(GetObject(GetSkinFont(), sizeof lf, &lf));
    // The [DefaultFont] section does not reach this font: it keeps the height -11, while the -13
    // from the file is handed out by GetDefaultFont below.
    EXPECT_EQ(lf.lfHeight, -11);
    // The variables start with values the skin does not contain, which shows which of them were
    // written: a key that is present replaces the value, one that is absent leaves it alone.
    CString face = "Caller";
    int height = 99;
    COLORREF normal = 1, disabled = 2;
    m.GetDefaultFont(&face, &height);
    m.GetDefaultTextColors(&normal, &disabled);
    EXPECT_EQ(std::string(face), "Caller") << "no Font key leaves the caller's face";
    EXPECT_EQ(height, -13);
    EXPECT_EQ(normal, 1u) << "no TextColor key leaves the caller's colour";
    EXPECT_EQ(disabled, 0x808080u);
}

TEST(SkinManager, PlaceControlMovesOnlyWhenLeftAndTopAreSet) {
    TempFolder dir;
    WriteSkin(dir, "P", "", "[7]\nLeft=0\nTop=20\nWidth=50\nHeight=10\n[8]\nLeft=30\nTop=40\nWidth=50\nHeight=10\n");
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(dir.windows().c_str()));
    ASSERT_TRUE(m.LoadSkin("P"));
    RecordingParent parent(10, 10, 200, 100);
    HWND seven = parent.Child("Static", 7, 1, 2, 3, 4), eight = parent.Child("Static", 8, 1, 2, 3, 4);
    CWnd* dialog = CWnd::FromHandle(parent.hwnd);
    // The return value is 0 whether or not the control moved, so only its rectangle tells. For
    // control 7 a Left of 0 counts as not set, and then its Top, Width and Height are ignored too:
    // it stays at 1 with a width of 3.
    EXPECT_EQ(m.PlaceControl(dialog, 7), 0);
    EXPECT_EQ(m.PlaceControl(dialog, 8), 0);
    RECT r;
    GetWindowRect(seven, &r);
    MapWindowPoints(nullptr, parent.hwnd, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right - r.left, 3);
    GetWindowRect(eight, &r);
    MapWindowPoints(nullptr, parent.hwnd, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(r.bottom - r.top, 10);
}

// Values that would put a control outside its window (or give it no size) leave it where the dialog has
// it, and an error line names the skin, the control and the values.
TEST(SkinManager, PlaceControlRefusesRectanglesOutsideTheWindow) {
    // Each row breaks one limit of the 200 x 100 parent. Row 11 starts inside but ends at 90 + 50
    // = 140. In row 12 the right edge would be 2147485000, more than a 32-bit int holds, so a
    // wrapped sum would come out negative and look as if it were within the width.
    struct Row {
        int id;
        const char* values;
    } rows[] = {{7, "Left=500\nTop=20\nWidth=50\nHeight=10"}, {8, "Left=30\nTop=40\nWidth=-5\nHeight=10"},
                {9, "Left=30\nTop=40\nWidth=50\nHeight=0"},   {10, "Left=-30\nTop=40\nWidth=50\nHeight=10"},
                {11, "Left=30\nTop=90\nWidth=50\nHeight=50"}, {12, "Left=2147483000\nTop=40\nWidth=2000\nHeight=10"}};
    std::string pos;
    for (const Row& row : rows)
        pos += "[" + std::to_string(row.id) + "]\n" + row.values + "\n";
    TempFolder dir;
    WriteSkin(dir, "Far", "", pos);
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(dir.windows().c_str()));
    ASSERT_TRUE(m.LoadSkin("Far"));
    // Only error lines are kept, so messages of other levels cannot disturb the count of one line
    // for each refused control.
    struct Lines : tlx::iLogReceiver {
        void Receive(const tlx::LogLine& line) override {
            if (line.level == tlx::LogLevel::Error)
                errors.push_back(line.text);
        }
        std::vector<std::string> errors;
    } lines;
    // Installed after the skin is loaded, so that only lines from placing are collected. The
    // receiver is a local object, which is why the previous one is remembered and put back at the
    // end.
    tlx::iLogReceiver* before = tlx::SetLogReceiver(&lines);
    RecordingParent parent(10, 10, 200, 100);
    CWnd* dialog = CWnd::FromHandle(parent.hwnd);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.values);
        HWND control = parent.Child("Static", row.id, 1, 2, 3, 4);
        // Comparing with the count from before the call shows that this control caused exactly one
        // line, not merely that some error was logged.
        const size_t told = lines.errors.size();
        EXPECT_EQ(m.PlaceControl(dialog, row.id), 0);
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, parent.hwnd, (POINT*)&r, 2);
        EXPECT_EQ(r.left, 1);
        EXPECT_EQ(r.top, 2);
        EXPECT_EQ(r.right - r.left, 3);
        ASSERT_EQ(lines.errors.size(), told + 1);
        EXPECT_NE(lines.errors.back().find("The skin Far cannot be placed: its control " + std::to_string(row.id)),
                  std::string::npos)
            << lines.errors.back();
    }
    tlx::SetLogReceiver(before);
}

TEST(SkinManager, TheProgramsSkinHoldsEveryZoneTheMainWindowBinds) {
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(SkinsFolder().c_str()));
    std::vector<std::string> names = Names(m);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"english", "german"}));
    // The levels each control is bound with, by element name. They are searched for one by one, so
    // a picture may hold further levels, such as its surround, without failing.
    const struct {
        const char* element;
        std::vector<int> zones;
    } sets[] = {
        {"tabs", {127, 195, 255}},
        {"convert_control", {36, 225, 160, 255}},
        {"convert_progress", {214, 196, 164, 236, 212, 247, 124}},
        {"convert_panel", {95, 116, 100, 124, 162, 208, 229, 161, 156, 50, 225, 160, 175, 206, 91, 92, 86, 165}},
        {"btn_player", {110, 129, 119, 44, 53, 62, 72, 81, 90, 100}},
        {"audio_control", {66, 127, 96, 255, 37, 36, 225, 160}},
        {"tracks_buttons", {96, 128, 164, 192}},
        {"player_panel", {212, 169, 242, 115}},
        {"cutter_control", {37, 96, 255, 36, 225, 160}},
    };
    for (const char* skin : {"english", "german"}) {
        ASSERT_TRUE(m.LoadSkin(skin));
        for (const char* fixed : {"slider", "buttons", "rounds", "check", "background", "list"}) {
            tlxSkinElement e;
            EXPECT_TRUE(e.Load(m.GetSkinFolder(), fixed)) << skin << " " << fixed;
        }
        EXPECT_TRUE(m.Foreground().IsValid());
        EXPECT_TRUE(m.ModuleFront().HasAlpha());
        for (const auto& s : sets) {
            tlxSkinElement e;
            ASSERT_TRUE(e.Load(m.GetSkinFolder(), s.element)) << s.element;
            xArray<int, int> found;
            e.GetZoneValues(found);
            // An empty array has no first element whose address could be taken, so two null
            // pointers stand for the empty range and the missing zones are then reported one by
            // one.
            std::vector<int> have(found.GetSize() ? &found[0] : nullptr,
                                  found.GetSize() ? &found[0] + found.GetSize() : nullptr);
            for (int z : s.zones)
                EXPECT_NE(std::find(have.begin(), have.end(), z), have.end()) << s.element << " zone " << z;
            // Every set listed above must report a picture width for each of these looks, in both
            // languages.
            for (int state :
                 {tlxSkinElement::OVER, tlxSkinElement::DOWN, tlxSkinElement::DISABLED, tlxSkinElement::POS})
                EXPECT_GT(e.GetSize(state).cx, 0) << s.element << " state " << state;
        }
    }
}

TEST(SkinManager, ASkinChangeReloadsTheSetsBoundByName) {
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(SkinsFolder().c_str()));
    ASSERT_TRUE(m.LoadSkin("english"));
    RecordingParent parent(10, 10, 400, 60);
    HWND tabs = parent.Child("Button", 1202, 4, 4, 10, 10);
    m.BindElement(tabs, "tabs");
    // The element is fetched once and used again after the skin change without binding anew, so
    // the test also requires that the set is reloaded in place and this pointer stays valid.
    tlxSkinElement* bound = FindZoneWnd(tabs)->GetElement();
    ASSERT_NE(bound, nullptr);
    ASSERT_TRUE(m.LoadSkin("german"));
    tlxSkinElement german;
    ASSERT_TRUE(german.Load(m.GetSkinFolder(), "tabs"));
    // The picture is asked for only after the change, since the reload may replace the image the
    // element held. A freshly loaded German set serves as the reference, and equal widths are
    // required before the pixels are compared at the same coordinates.
    CxImage* now = bound->GetImage(tlxSkinElement::NORMAL, false);
    CxImage* expected = german.GetImage(tlxSkinElement::NORMAL, false);
    ASSERT_EQ(now->GetWidth(), expected->GetWidth());
    int differing = 0;
    for (int y = 0; y < now->GetHeight(); ++y)
        for (int x = 0; x < now->GetWidth(); ++x)
            differing += now->GetPixel(x, y) != expected->GetPixel(x, y);
    EXPECT_EQ(differing, 0) << "the tab strip shows the German pictures";
}

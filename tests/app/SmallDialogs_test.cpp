// The small dialogs: the about box's version lines, the selector's choice (OK, double click, nothing
// selected), the render dialog's talk with its owner, and pictures of each in both languages.
#include "app/Selector.h"
#include "app/dlgAbout.h"
#include "app/dlgTimelineRender.h"
#include "app/tlxApp.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"
#include "tests/support/TestPaths.h"

#include "platform/win32/SystemVersion.h"
#include "platform/win32/Windows.h"

#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test makes its dialog with Create rather than running a modal loop, so messages can be sent
// from the test and the controls read back straight after. The usual path is to choose the
// language, fill the dialog's data, call Create, compare texts or state, and call DestroyWindow.
// The static helpers read a control, read a title or write a picture. The chosen UI language is
// shared by the whole process, so it must be applied before Create and is put back after each
// test.
class SmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { app_.m_hInstance = GetModuleHandle(nullptr); } // as start-up sets it
    // The loops over kLanguages end on German, and an ASSERT can leave a test in the middle of
    // one; without this reset, later tests would meet German texts.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    tlx::test::QuietApp app_;
    static std::string Text(HWND dlg, int control) {
        // Text beyond 255 characters is cut off, so an expected string has to be shorter than
        // that.
        char text[256] = "";
        GetDlgItemText(dlg, control, text, sizeof text);
        return text;
    }
    static std::string Caption(HWND dlg) {
        char text[128] = "";
        GetWindowText(dlg, text, sizeof text);
        return text;
    }
    // The window is shown and painted at once, since no message loop runs here to deliver a
    // pending paint. The size limit only catches a nearly empty file; the picture's content is not
    // compared. A failing ASSERT returns from this helper alone, and the calling test goes on.
    static void Render(HWND dlg, const std::string& name) {
        ShowWindow(dlg, SW_SHOW);
        UpdateWindow(dlg);
        std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + name;
        ASSERT_TRUE(tlx::user::RenderWindowToPng(dlg, png.c_str()));
        EXPECT_GT(std::filesystem::file_size(png), 500u);
    }
    struct Language {
        UiLanguage language;
        const char* suffix;
    };
    // The order matters: the about box test uses an entry's position here as the index of its
    // expected title.
    static constexpr Language kLanguages[] = {{UiLanguage::English, "en"}, {UiLanguage::German, "de"}};
};

TEST_F(SmallDialogsTest, AboutBoxShowsEachVersionOnItsLine) {
    // The texts are given by position: the first two appear as they are, the others behind a
    // label, so the third, "1.3.0", is expected as "Lumecta Engine: 1.3.0".
    AboutVersions v{
        "Linux 6.1 x86_64", "Version 2.4.1", "1.3.0", "1.3.2", "libburn 1.5.4", "",
    };
    const struct {
        int control;
        const char* text;
    } lines[] = {{IDC_ABOUT_WINDOWS, "Linux 6.1 x86_64"},
                 {IDC_ABOUT_VERSION, "Version 2.4.1"},
                 {IDC_ABOUT_ENCODER_FILTER, "Lumecta Engine: 1.3.0"},
                 {IDC_ABOUT_ENCODER_LIBRARY, "Lumecta DLL: 1.3.2"},
                 {IDC_ABOUT_BURN_ENGINE, "Disquill Engine: libburn 1.5.4"},
                 {IDC_ABOUT_BURN_LIBRARY, "Disquill DLL: "}};
    const char* captions[] = {"About Talvix", "Info über Talvix"};
    for (const auto& l : kLanguages) {
        ApplyUiLanguage(l.language);
        dlgAbout dlg(v);
        ASSERT_TRUE(dlg.Create(IDD_ABOUT));
        // The index is the distance of l from the array's start, 0 for English and 1 for German.
        // This needs l to be a reference; a copy would lie outside the array.
        EXPECT_EQ(Caption(dlg.m_hWnd), captions[&l - kLanguages]);
        for (const auto& line : lines)
            EXPECT_EQ(Text(dlg.m_hWnd, line.control), line.text) << line.control;
        Render(dlg.m_hWnd, std::string("about_") + l.suffix + ".png");
        dlg.DestroyWindow();
    }
}

// The program's icon stands in the about box also when start-up was given no instance, as the
// program's main gives none.
TEST_F(SmallDialogsTest, AboutBoxShowsTheProgramsIcon) {
    app_.m_hInstance = nullptr;
    dlgAbout dlg(AboutVersions{});
    ASSERT_TRUE(dlg.Create(IDD_ABOUT));
    HICON shown = nullptr;
    // The icon control is found by its kind, not by an id. The type bits of a static control hold
    // a number, not separate flags, so they are masked and compared as a whole. With no such
    // control, or one without an icon, shown stays null and the test fails.
    for (HWND child = GetWindow(dlg.m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLong(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            shown = reinterpret_cast<HICON>(SendMessage(child, STM_GETICON, 0, 0));
    EXPECT_NE(shown, nullptr);
    dlg.DestroyWindow();
}

// The system's name (a distribution's, with the kernel's release) fits its line of the about box, as
// do the other lines (the versions this program gathers among them), in both languages.
TEST_F(SmallDialogsTest, AboutBoxTextsFitTheirLines) {
    const std::string system = SystemVersionText();
    char program[200] = "", filter[200] = "", library[200] = "";
    GatherVersionTexts(nullptr, program, filter, library, nullptr, nullptr, nullptr);
    // The first name depends on the machine running the test; the fixed long one keeps the check
    // demanding everywhere. Two names, two languages and six lines make 24 measurements.
    for (const std::string& windows : {system, std::string("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64")}) {
        AboutVersions v{windows.c_str(), program, filter, library, "libburn 1.5.4", "libisofs 1.5.4"};
        for (const auto& l : kLanguages) {
            ApplyUiLanguage(l.language);
            dlgAbout dlg(v);
            ASSERT_TRUE(dlg.Create(IDD_ABOUT));
            for (int id : {IDC_ABOUT_WINDOWS, IDC_ABOUT_VERSION, IDC_ABOUT_ENCODER_FILTER, IDC_ABOUT_ENCODER_LIBRARY,
                           IDC_ABOUT_BURN_ENGINE, IDC_ABOUT_BURN_LIBRARY}) {
                HWND line = GetDlgItem(dlg.m_hWnd, id);
                const std::string text = Text(dlg.m_hWnd, id);
                HDC dc = GetDC(line);
                // A fresh device context has the default font, so the control's own font is
                // selected before measuring; otherwise the width would not be that of the text on
                // screen. The old font goes back before the context is released.
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(line, WM_GETFONT, 0, 0)));
                SIZE size{};
                GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
                SelectObject(dc, old);
                ReleaseDC(line, dc);
                RECT client;
                GetClientRect(line, &client);
                // A client rectangle starts at 0, so its right edge is the width available; text
                // exactly as wide still fits.
                EXPECT_LE(size.cx, client.right) << l.suffix << ": " << text;
            }
            dlg.DestroyWindow();
        }
    }
}

TEST_F(SmallDialogsTest, SelectorYieldsTheChosenIndex) {
    struct Row {
        const char* what;
        int select;   // the list's selection before closing, -1 none
        UINT command; // how the dialog is closed
        WORD code;
        // A fresh Selector stands on 1, so the expected 0 for "nothing selected" shows that OK
        // replaces the old index even without a selection, whereas Cancel leaves 1 although row 2
        // is marked.
        int expected;
    } rows[] = {{"opens on 1", 1, IDOK, BN_CLICKED, 1},
                {"OK", 2, IDOK, BN_CLICKED, 2},
                {"nothing selected", -1, IDOK, BN_CLICKED, 0},
                {"double click", 0, IDC_SELECTOR_LIST, LBN_DBLCLK, 0},
                {"cancel keeps the old index", 2, IDCANCEL, BN_CLICKED, 1}};
    for (auto& r : rows) {
        Selector dlg;
        // The texts are added before Create, when there is no list control yet. The null entry
        // keeps its place, so the count is 4 and "High" has index 3.
        for (const char* text : std::initializer_list<const char*>{"Idle", "Normal", nullptr, "High"})
            dlg.AddText(text);
        ASSERT_TRUE(dlg.Create(IDD_SELECTOR));
        HWND list = GetDlgItem(dlg.m_hWnd, IDC_SELECTOR_LIST);
        ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1) << "the selected index is shown";
        EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 2, 0), 0) << "a null text is an empty row";
        // Setting the selection by message sends no selection notification, so the dialog gets the
        // choice from the command that follows.
        SendMessage(list, LB_SETCURSEL, WPARAM(r.select), 0);
        SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(r.command, r.code), LPARAM(list));
        EXPECT_EQ(dlg.m_selected, r.expected) << r.what;
        EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd)) << r.what << ": the dialog ended";
        // Ending the dialog only hides a window made with Create; it still has to be destroyed.
        dlg.DestroyWindow();
    }
    for (const auto& l : kLanguages) {
        ApplyUiLanguage(l.language);
        Selector dlg;
        for (const char* text : {"Idle", "Normal", "High"})
            dlg.AddText(text);
        ASSERT_TRUE(dlg.Create(IDD_SELECTOR));
        EXPECT_EQ(Caption(dlg.m_hWnd), l.language == UiLanguage::English ? "Selection" : "Auswahl");
        Render(dlg.m_hWnd, std::string("selector_") + l.suffix + ".png");
        dlg.DestroyWindow();
    }
}

// Stands in for the cutter: records what it is asked and serves the Stop button's state.
class RenderOwner : public CCmdTarget {
public:
    // Every call is recorded before it is answered, state queries included, so tests clear the
    // record before an action and look at its first entry. TRUE means handled; FALSE leaves the
    // command to the dialog, which is why Cancel can still close it.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
        seen.push_back({id, code, extra});
        if (code == int(CN_UPDATE_COMMAND_UI) && id == IDC_RENDER_STOP) {
            static_cast<CCmdUI*>(extra)->Enable(FALSE);
            return TRUE;
        }
        return FALSE;
    }
    struct Seen {
        UINT id;
        int code;
        void* extra;
    };
    std::vector<Seen> seen;
};

TEST_F(SmallDialogsTest, RenderDialogTellsItsOwnerAndLetsItServeTheControls) {
    RenderOwner owner;
    dlgTimelineRender dlg;
    // Owner and status are set before Create, because the dialog already calls its owner and shows
    // the status while it is being made.
    dlg.m_owner = &owner;
    dlg.m_status = "Ready";
    ASSERT_TRUE(dlg.Create(IDD_TIMELINE_RENDER));
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen[0].id, UINT(IDD_TIMELINE_RENDER));
    EXPECT_EQ(owner.seen[0].code, 0);
    ASSERT_NE(owner.seen[0].extra, nullptr);
    EXPECT_EQ(*static_cast<HWND*>(owner.seen[0].extra), dlg.m_hWnd) << "the owner learns the dialog's window";
    // Reads the control's own style bit; IsWindowVisible would also depend on whether the dialog
    // itself is shown. A missing control reads as hidden.
    auto shown = [&](int control) {
        return (GetWindowLong(GetDlgItem(dlg.m_hWnd, control), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    EXPECT_TRUE(shown(IDC_RENDER_LOSSLESS));
    EXPECT_FALSE(shown(IDC_RENDER_ADD_TO_PLAYLIST));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_RENDER_STOP))) << "the owner's state is shown";
    EXPECT_EQ(Text(dlg.m_hWnd, IDC_RENDER_STATUS), "Ready");

    owner.seen.clear();
    SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_RENDER_START, BN_CLICKED),
                LPARAM(GetDlgItem(dlg.m_hWnd, IDC_RENDER_START)));
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen[0].id, UINT(IDC_RENDER_START)) << "Render goes to the owner";

    owner.seen.clear();
    SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen[0].id, UINT(IDCANCEL)) << "the owner hears of Cancel first, to stop a render";
    EXPECT_FALSE(IsWindowVisible(dlg.m_hWnd)) << "then the dialog ends";
    dlg.DestroyWindow();

    for (const auto& l : kLanguages) {
        ApplyUiLanguage(l.language);
        dlgTimelineRender shown;
        shown.m_owner = &owner;
        shown.m_status = "clip1.mpg";
        ASSERT_TRUE(shown.Create(IDD_TIMELINE_RENDER));
        EXPECT_EQ(Caption(shown.m_hWnd), l.language == UiLanguage::English ? "Render Cutlist" : "Schnittliste Rendern");
        Render(shown.m_hWnd, std::string("render_") + l.suffix + ".png");
        shown.DestroyWindow();
    }
}

} // namespace

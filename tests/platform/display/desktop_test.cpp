// What a desktop reads of the program's windows on the X server: titles, class and icon, the owner of a
// box made without one, and "always on top" as it is turned on and off. Run with no window manager and
// again under one.
#include "tests/support/PumpUntil.h"
#include "tests/support/ScreenSuite.h"
#include "tests/support/XWindows.h"
#include "tests/platform/user/TemplateBuilder.h"

#include "platform/gdi/Icon.h"
#include "platform/user/Controls.h"
#include "platform/user/MessageBox.h"
#include "platform/user/User.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace tlx;
using namespace std::chrono_literals;
using testsupport::PumpUntil;

namespace {

constexpr uint32_t kIconColour = 0xFF3060C0; // opaque ARGB

class DesktopWindows : public test::ScreenSuite {
protected:
    static void SetUpTestSuite() {
        ScreenSuite::SetUpTestSuite();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "DesktopTestWindow";
        RegisterClass(&wc);
    }
    void TearDown() override {
        for (HWND h : made_)
            DestroyWindow(h);
        testsupport::PumpFor(100ms);
    }
    HWND Show(HWND h) {
        made_.push_back(h);
        ShowWindow(h, SW_SHOWNORMAL);
        UpdateWindow(h);
        return h;
    }
    HWND ShowWindowTitled(const char* title, int x, HWND owner = nullptr) {
        return Show(CreateWindowEx(0, "DesktopTestWindow", title, WS_OVERLAPPEDWINDOW, x, 60, 400, 300, owner, nullptr,
                                   nullptr, nullptr));
    }
    // The window's X11 window once the screen shows it (0 when it does not within the time).
    static unsigned long OnScreen(const std::string& title) {
        unsigned long xid = 0;
        PumpUntil([&] { return (xid = test::FindXWindow(title)) != 0; }, 10s);
        return xid;
    }
    std::vector<HWND> made_;
};

// A 16 x 16 icon of one colour.
HICON PlainIcon() {
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::fill_n(static_cast<uint32_t*>(bits), 16 * 16, kIconColour);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// WM_NAME in the form every tool reads (Latin-1 where it fits, else COMPOUND_TEXT), and _NET_WM_NAME
// as the UTF-8 the program set, after every change of the title.
TEST_F(DesktopWindows, TitlesReachTheDesktopInTheFormsItReads) {
    struct Case {
        const char* title;
        const char* type;
        const char* latin1; // the bytes of a STRING; null for COMPOUND_TEXT
    };
    const Case cases[] = {
        {"Plain title", "STRING", "Plain title"},
        {"Info \xC3\xBC"
         "ber Talvix",
         "STRING",
         "Info \xFC"
         "ber Talvix"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e 5 \xE2\x82\xAC",
         "COMPOUND_TEXT", nullptr},
    };
    HWND window = ShowWindowTitled("First title", 100);
    ASSERT_NE(OnScreen("First title"), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetWindowText(window, c.title);
        const unsigned long xid = OnScreen(c.title);
        ASSERT_NE(xid, 0u) << "the title did not reach _NET_WM_NAME";
        EXPECT_TRUE(PumpUntil([&] { return test::ReadXTextAsUtf8(xid, "WM_NAME") == c.title; }, 5s))
            << "WM_NAME reads " << test::ReadXTextAsUtf8(xid, "WM_NAME");
        EXPECT_EQ(test::ReadXText(xid, "WM_NAME").type, c.type);
        if (c.latin1) {
            EXPECT_EQ(test::ReadXText(xid, "WM_NAME").bytes, c.latin1);
        }
        EXPECT_EQ(test::ReadXText(xid, "_NET_WM_NAME").type, "UTF8_STRING");
    }
}

// Every top-level window carries the program's class and an icon: its own, else its owner's. Only an
// owned window names an owner.
TEST_F(DesktopWindows, EveryWindowCarriesTheProgramsClassAndIcon) {
    HWND main = ShowWindowTitled("Iconed main", 100);
    SendMessage(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(PlainIcon()));
    ShowWindowTitled("Owned without icon", 200, main);
    const unsigned long mainXid = OnScreen("Iconed main"), ownedXid = OnScreen("Owned without icon");
    ASSERT_TRUE(mainXid && ownedXid);
    for (unsigned long xid : {mainXid, ownedXid}) {
        std::vector<unsigned long> icon;
        EXPECT_TRUE(PumpUntil([&] { return (icon = test::ReadXCardinals(xid, "_NET_WM_ICON")).size() >= 2; }, 5s));
        ASSERT_EQ(icon.size(), 2u + 16 * 16);
        EXPECT_EQ(icon[0], 16u);
        EXPECT_EQ(icon[1], 16u);
        EXPECT_EQ(icon[2 + 8 * 16 + 8] & 0xFFFFFFFFu, kIconColour); // Xlib widens the items as signed
        EXPECT_EQ(test::ReadXClass(xid), (std::vector<std::string>{"talvix", "Talvix"}));
    }
    EXPECT_EQ(test::ReadXTransientFor(mainXid), 0u) << "a window of its own is transient for another";
    EXPECT_EQ(test::ReadXTransientFor(ownedXid), mainXid);
}

// Steps run by a timer from inside a modal loop; each returns true when done. A box whose steps cannot
// finish is ended after a while, so that a failing test ends.
struct TimedSteps {
    std::vector<std::function<bool()>> steps;
    std::function<void()> giveUp;
    size_t next = 0;
    int ticks = 0;
    static inline TimedSteps* current = nullptr;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimedSteps& s = *current;
        if (s.next < s.steps.size() && s.steps[s.next]())
            ++s.next;
        if (++s.ticks == 600 && s.giveUp) // 30 s
            s.giveUp();
    }
};

// Runs xdotool once and is done when it has ended.
struct Tool {
    pid_t pid = -1;
    bool Done(const std::vector<std::string>& args) {
        int code = 0;
        if (pid < 0)
            pid = test::StartProgram(args);
        return pid < 0 || test::ProgramExited(pid, &code);
    }
};

std::vector<std::string> ClickAt(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return {"xdotool",
            "mousemove",
            "--sync",
            std::to_string((r.left + r.right) / 2),
            std::to_string((r.top + r.bottom) / 2),
            "click",
            "1"};
}

// A box made with no owner while a dialog is active belongs to that dialog: transient for it, modal,
// stacked over it; the dialog takes no click meanwhile and the box takes the first.
TEST_F(DesktopWindows, ABoxMadeWithoutAnOwnerHoldsTheActiveDialog) {
    test::TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 40, 40, 200, 100, u"Asking dialog");
    t.Item(0x80, u"Press", 100, BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14);
    static int pressed;
    pressed = 0;
    HWND dialog = Show(CreateDialogIndirectParam(
        nullptr, t.Get(), nullptr,
        [](HWND, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
            if (msg == WM_COMMAND && LOWORD(wParam) == 100)
                ++pressed;
            return msg == WM_INITDIALOG;
        },
        0));
    const unsigned long dialogXid = OnScreen("Asking dialog");
    ASSERT_NE(dialogXid, 0u);
    ASSERT_EQ(GetActiveWindow(), dialog);

    unsigned long boxXid = 0, transientFor = 0;
    bool modal = false, above = false, dialogEnabled = true;
    HWND box = nullptr;
    Tool pressDialog, pressCancel;
    TimedSteps steps;
    steps.steps = {
        [&] {
            box = GetActiveWindow();
            boxXid = test::FindXWindow("Unowned question");
            return boxXid && test::HasXAtom(boxXid, "_NET_WM_STATE", "_NET_WM_STATE_MODAL") &&
                   test::XStackedAbove(boxXid, dialogXid);
        },
        [&] {
            transientFor = test::ReadXTransientFor(boxXid);
            modal = test::HasXAtom(boxXid, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
            above = test::XStackedAbove(boxXid, dialogXid);
            dialogEnabled = IsWindowEnabled(dialog);
            return true;
        },
        [&] { return pressDialog.Done(ClickAt(GetDlgItem(dialog, 100))); },
        [&] { return pressCancel.Done(ClickAt(GetDlgItem(box, IDCANCEL))); },
    };
    steps.giveUp = [&] { EndDialog(box ? box : GetActiveWindow(), IDABORT); };
    TimedSteps::current = &steps;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, TimedSteps::Tick);
    const int answer = MessageBox(nullptr, "Is this box over its dialog?", "Unowned question", MB_OKCANCEL);
    KillTimer(nullptr, timer);
    EXPECT_EQ(transientFor, dialogXid) << "the box is not transient for the dialog that was active";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(above) << "the box is under its dialog";
    EXPECT_FALSE(dialogEnabled);
    EXPECT_EQ(pressed, 0) << "the dialog took a click while its box was up";
    EXPECT_EQ(answer, IDCANCEL) << "the box did not take the click on its button";
}

// "Always on top" reaches the desktop at once, keeps the window over one shown after it, and goes at
// once when taken away.
TEST_F(DesktopWindows, AlwaysOnTopIsAppliedAndTakenAwayAtOnce) {
    HWND kept = ShowWindowTitled("Kept on top", 100);
    const unsigned long keptXid = OnScreen("Kept on top");
    ASSERT_NE(keptXid, 0u);
    EXPECT_FALSE(test::HasXAtom(keptXid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));

    SetWindowPos(kept, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return test::HasXAtom(keptXid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, 5s));
    HWND later = ShowWindowTitled("Shown later", 150);
    const unsigned long laterXid = OnScreen("Shown later");
    ASSERT_NE(laterXid, 0u);
    EXPECT_TRUE(PumpUntil([&] { return test::XStackedAbove(keptXid, laterXid); }, 5s))
        << "a window shown later covers the one kept on top";

    SetWindowPos(kept, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return !test::HasXAtom(keptXid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }, 5s));
    SetActiveWindow(kept);
    SetActiveWindow(later);
    EXPECT_TRUE(PumpUntil([&] { return test::XStackedAbove(laterXid, keptXid); }, 5s))
        << "the window is still kept on top";
}

// A window resized from outside, past the size it asked for, goes back to the program's size, which the
// program keeps.
TEST_F(DesktopWindows, AResizeForcedFromOutsideIsUndone) {
    HWND window = ShowWindowTitled("Fixed size", 100);
    const unsigned long xid = OnScreen("Fixed size");
    ASSERT_NE(xid, 0u);
    RECT before;
    GetWindowRect(window, &before);
    ASSERT_EQ(test::RunProgram({"xdotool", "windowsize", std::to_string(xid), "640", "520"}), 0);
    int width = 0, height = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            return test::ReadXSize(xid, &width, &height) && width == before.right - before.left &&
                   height == before.bottom - before.top;
        },
        10s))
        << "the window stays " << width << " x " << height;
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

} // namespace

// A list view and a trackbar in a real window on a virtual X screen: clicks and drags made with xdotool
// reach them as the platform's input and come back as their notifications. A dialog whose Open dialog
// closed over it keeps its controls on the screen.
#include "tests/platform/comctl/ParentRecorder.h"
#include "tests/support/PrivateSettings.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/VirtualScreen.h"

#include "platform/comctl/CommDlg.h"
#include "platform/display/Screen.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

using namespace tlx;

// LeakSanitizer looks this function up by its exact name, so it needs C linkage and has to stay
// outside the anonymous namespace. A leak is left out of the report when its stack matches one of
// these patterns; leaks elsewhere still count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

namespace {

using testsupport::PumpUntil;
using namespace std::chrono_literals;

// Waits a fixed time instead of for a condition, so that input already sent and the repainting it
// causes are handled before a test looks at the result.
void Settle() {
    testsupport::PumpFor(150ms);
}

// Runs xdotool while the message loop keeps going, so the program answers as the tool works.
void XdoTool(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    pid_t tool = test::StartProgram(command);
    // An ASSERT in this helper returns from the helper only. The calling test goes on with its
    // next line, so one failed tool run can be followed by further failures there.
    ASSERT_GT(tool, 0);
    int code = -1;
    ASSERT_TRUE(PumpUntil([&] { return test::ProgramExited(tool, &code); }, 10s));
    ASSERT_EQ(code, 0);
    // The tool's exit means that its input was sent, not that the windows have handled it, hence
    // the extra pumping before the caller checks anything.
    Settle();
}

std::vector<std::string> MoveTo(POINT p) {
    return {"mousemove", std::to_string(p.x), std::to_string(p.y)};
}

// Builds the arguments of a single xdotool run, which carries out its commands one after another:
// go to the start, press, ten short moves, release. One run keeps the button down for the whole
// path.
std::vector<std::string> DragPath(POINT from, POINT to) {
    std::vector<std::string> out = MoveTo(from);
    out.insert(out.end(), {"mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
        // Multiplying before dividing keeps the steps exact in integers. From x = 150 to 200 they
        // are 155, 160 and so on up to 200; a distance of 55 still ends on the target, where 55 /
        // 10 * 10 would stop at 50.
        POINT p{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10};
        std::vector<std::string> step = MoveTo(p);
        out.insert(out.end(), step.begin(), step.end());
        // Spreads the moves over about 0.2 s, so that the control can follow the pointer while the
        // button is down.
        out.insert(out.end(), {"sleep", "0.02"});
    }
    out.insert(out.end(), {"mouseup", "1"});
    return out;
}

class ComctlScreen : public ::testing::Test {
protected:
    // One screen serves the tests of the whole suite, so windows and pointer positions have to
    // stay within 800 by 600.
    static void SetUpTestSuite() { screen_ = new test::VirtualScreen(800, 600); }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies use the screen and
        // xdotool without asking again.
        if (!screen_->Up())
            GTEST_SKIP() << "no X server to show windows on";
        if (!test::HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
    }
    // Controls report their rectangles in client coordinates, but xdotool moves the pointer in
    // screen coordinates. The point is a copy, converted in place.
    static POINT OnScreen(HWND h, POINT p) {
        ClientToScreen(h, &p);
        return p;
    }
    static inline test::VirtualScreen* screen_ = nullptr;
};

TEST_F(ComctlScreen, ListViewAndTrackbarAnswerRealClicksAndDrags) {
    test::ParentRecorder parent(420, 320);
    // With LVS_OWNERDATA the list stores no row texts. It asks its parent for them through
    // LVN_GETDISPINFO, which the answer set below supplies.
    HWND list = parent.Child(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA | WS_BORDER, RECT{10, 10, 410, 210}, 1);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPSTR>(c ? "Size" : "Name");
        // Puts the first column's right edge at x = 150, where the divider drag below takes hold.
        col.cx = 150;
        SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    // Only the number of rows is set, far more than fit into the list's height, which gives the
    // wheel something to scroll.
    SendMessage(list, LVM_SETITEMCOUNT, 500, 0);
    parent.answer = [](NMHDR* nm, LRESULT*) {
        if (nm->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            // The text goes into the buffer that comes with the notification, and snprintf cuts it
            // to the size given there.
            snprintf(di->item.pszText, di->item.cchTextMax, "row %d", di->item.iItem);
        }
        return false;
    };
    HWND track = parent.Child(TRACKBAR_CLASS, TBS_AUTOTICKS, RECT{10, 230, 410, 270}, 2);
    SendMessage(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    ShowWindow(parent.hwnd, SW_SHOWNORMAL);
    UpdateWindow(parent.hwnd);
    Settle();
    // Drops what was recorded while the controls were made and shown, so that the counts below
    // begin with the first click.
    parent.Take();

    // A click on the fourth row selects and focuses it.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    // The rectangle's left field carries the request, here LVIR_BOUNDS, and is overwritten by the
    // answer. Rows count from 0, so index 3 is the fourth row.
    SendMessage(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    std::vector<std::string> click = MoveTo(OnScreen(list, POINT{40, (row.top + row.bottom) / 2}));
    click.insert(click.end(), {"click", "1"});
    XdoTool(click);
    // Starting at -1 searches from the first row on, so the answer is the first row that has the
    // focus.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
    std::vector<test::Note> clicks = parent.Take({NM_CLICK});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 3);

    // Dragging the first column's divider widens the column.
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    // The header is a window of its own, so the points are in its coordinates. Dragging from 150
    // to 200 adds 50 to the width of 150, which gives the 200 expected next.
    XdoTool(DragPath(OnScreen(header, POINT{150, 8}), OnScreen(header, POINT{200, 8})));
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 200);

    // The wheel scrolls the rows.
    XdoTool({"click", "5"});
    EXPECT_GT(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);

    // Dragging the trackbar's thumb to the middle of its channel.
    RECT thumb, channel;
    // The thumb is measured just before the drag, while it is still at position 0; the drag has to
    // start on it to move it.
    SendMessage(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int y = (thumb.top + thumb.bottom) / 2;
    XdoTool(DragPath(OnScreen(track, POINT{(thumb.left + thumb.right) / 2, y}),
                     OnScreen(track, POINT{(channel.left + channel.right) / 2, y})));
    // The middle of the channel stands for the middle of the range 0 to 100.
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 50);
    std::vector<test::Note> scrolls = parent.Take({WM_HSCROLL});
    // A drag sends one or more TB_THUMBTRACK, then TB_THUMBPOSITION on release and TB_ENDTRACK
    // last. How many tracks arrive is not fixed, so only the least number and both ends are
    // checked.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.front().item, TB_THUMBTRACK);
    EXPECT_EQ(scrolls.back().item, TB_ENDTRACK);
    // A click right of the thumb pages forward.
    std::vector<std::string> page = MoveTo(OnScreen(track, POINT{channel.right - 4, y}));
    page.insert(page.end(), {"click", "1"});
    XdoTool(page);
    // A trackbar's page is by default a fifth of its range: 100 / 5 = 20, so the position goes
    // from 50 to 70.
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 70);
}

// A dialog-like window (no WS_CLIPCHILDREN, as dialogs are made) whose "..." button opens the Open
// dialog, owned by the main window as the program's file choosers are, and whose picture area is
// erased again once a file is chosen, as an editor shows the picture chosen.
class BrowsingDialog {
public:
    static constexpr int kBrowse = 2, kLabel = 3;
    // Ends at x = 250, while the controls begin at x = 270, so erasing this area has no reason to
    // touch them.
    static constexpr RECT kPicture{10, 10, 250, 190};
    BrowsingDialog(HWND owner, std::string folder) : folder_(std::move(folder)) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "ScreenBrowsingDialog";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassEx(&wc);
        // Set before the window is made, because Proc is already called during CreateWindowEx. The
        // hwnd member is filled only when that call returns, so Proc works with its own handle.
        current_ = this;
        hwnd = CreateWindowEx(0, "ScreenBrowsingDialog", "Browsing", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 480,
                              260, owner, nullptr, nullptr, nullptr);
        // For a child window the menu argument holds the control's id, which GetDlgItem and
        // WM_COMMAND use later.
        for (auto [cls, text, id, r] : {std::tuple{"STATIC", "Header label", kLabel, RECT{270, 20, 460, 40}},
                                        std::tuple{"BUTTON", "...", kBrowse, RECT{270, 50, 310, 74}},
                                        std::tuple{"BUTTON", "OK", IDOK, RECT{370, 180, 460, 204}}})
            CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    ~BrowsingDialog() {
        DestroyWindow(hwnd);
        UnregisterClass("ScreenBrowsingDialog", nullptr);
        current_ = nullptr;
    }
    BrowsingDialog(const BrowsingDialog&) = delete;
    BrowsingDialog& operator=(const BrowsingDialog&) = delete;

    HWND hwnd = nullptr;
    std::string chosen;

private:
    // GetOpenFileName runs its own message loop, so this WM_COMMAND is not finished until the Open
    // dialog has closed. A cancelled dialog leaves the chosen name empty and repaints nothing.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_COMMAND && LOWORD(w) == kBrowse && current_) {
            char file[1024] = "";
            OPENFILENAME ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.hwndOwner = GetWindow(h, GW_OWNER);
            // The filter is a list of pairs ended by an empty string; the literal's own terminator
            // supplies the last null.
            ofn.lpstrFilter = "Bitmaps\0*.bmp\0";
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            ofn.lpstrInitialDir = current_->folder_.c_str();
            if (GetOpenFileName(&ofn)) {
                current_->chosen = file;
                InvalidateRect(h, &kPicture, TRUE);
            }
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    }
    std::string folder_;
    static inline BrowsingDialog* current_ = nullptr;
};

TEST_F(ComctlScreen, ADialogKeepsItsControlsAfterItsOpenDialogCloses) {
    TempFolder temp;
    std::ofstream(temp.path() + "/picture.bmp") << "BM";
    test::ParentRecorder main(700, 500);
    ShowWindow(main.hwnd, SW_SHOWNORMAL);
    BrowsingDialog dialog(main.hwnd, temp.windows());
    EnableWindow(main.hwnd, FALSE); // the dialog is modal over the main window
    UpdateWindow(dialog.hwnd);
    Settle();
    const std::string shotFile = temp.path() + "/screen.xwd";
    // Reads the pixels of the label and the OK button from a picture of the whole screen, so it
    // sees what is really displayed there. The limits on x and y keep the reads inside the
    // picture.
    auto controls = [&] {
        test::Screenshot shot;
        EXPECT_TRUE(test::TakeScreenshot(screen_->Display(), shotFile, &shot));
        std::vector<uint32_t> out;
        for (int id : {BrowsingDialog::kLabel, int(IDOK)}) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog.hwnd, id), &r);
            for (int y = r.top; y < r.bottom && y < shot.height; ++y)
                for (int x = r.left; x < r.right && x < shot.width; ++x)
                    out.push_back(shot.At(x, y));
        }
        return out;
    };
    const std::vector<uint32_t> before = controls();
    ASSERT_FALSE(before.empty());
    // Pixels of a single colour would mean that nothing was drawn, and two blank pictures would
    // then compare as equal at the end.
    ASSERT_NE(std::count(before.begin(), before.end(), before.front()), std::ptrdiff_t(before.size()))
        << "the label and the button show their text";

    // The picture's name is typed with Enter once the Open dialog has the keyboard focus: a timer checks
    // for it inside the Open dialog's own loop, which runs while the click on "..." is handled.
    static pid_t typist;
    // The timer's callback is a plain function and the lambda can capture nothing, so the process
    // id is static. A value of -1 means that the typing has not started.
    typist = -1;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        char caption[32] = "";
        HWND focus = GetFocus();
        // The focus is in some control of the dialog, so its top-level window is looked up to
        // compare the title.
        GetWindowText(focus ? GetAncestor(focus, GA_ROOT) : nullptr, caption, sizeof caption);
        if (typist < 0 && std::string(caption) == "Open") {
            KillTimer(nullptr, id);
            // The END terminator closes the text to type, so that "key Return" after it runs as a
            // command of its own instead of being typed.
            typist = test::StartProgram(
                {"xdotool", "type", "--delay", "10", "--terminator", "END", "picture.bmp", "END", "key", "Return"});
        }
    });
    RECT browse;
    GetWindowRect(GetDlgItem(dialog.hwnd, BrowsingDialog::kBrowse), &browse);
    std::vector<std::string> click = MoveTo(POINT{(browse.left + browse.right) / 2, (browse.top + browse.bottom) / 2});
    click.insert(click.end(), {"click", "1"});
    XdoTool(click);
    int code = -1;
    // The click is handled inside XdoTool's pumping, which cannot go on before the Open dialog
    // closes, so the timer must have started the typing by now.
    ASSERT_GT(typist, 0);
    ASSERT_TRUE(PumpUntil([&] { return test::ProgramExited(typist, &code); }, 10s));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.chosen.empty(); }, 10s));
    Settle();
    // Compared inside EXPECT_TRUE, so that a failure prints the message and not two long lists of
    // pixels.
    EXPECT_TRUE(controls() == before) << "the label and the OK button are still shown";
    // Enabled again while the dialog still exists, so that the main window can become active when
    // the dialog is destroyed at the end of the scope.
    EnableWindow(main.hwnd, TRUE);
}

} // namespace

namespace {

// The Open dialog's rows of a multiple choice, clicked by a script that runs inside the dialog's loop:
// a plain click on the first row, then `key`+click on the third, then Enter.
struct MultipleChoice {
    // A timer callback takes no data of its own, so the modifier and the process id pass through
    // statics, which are set anew before each dialog.
    static inline std::string key;
    static inline pid_t tool = -1;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND focus = GetFocus();
        HWND dialog = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
        HWND list = dialog ? FindWindowEx(dialog, nullptr, WC_LISTVIEW, nullptr) : nullptr;
        // Keeps polling until the third row exists, since its rectangle is needed, and starts no
        // second tool.
        if (tool >= 0 || !list || SendMessage(list, LVM_GETITEMCOUNT, 0, 0) < 3)
            return;
        KillTimer(nullptr, id);
        auto row = [&](int i) {
            RECT r{LVIR_LABEL, 0, 0, 0};
            SendMessage(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            // Aims ten pixels into the label, at half the row's height, so that the click lands on
            // the name.
            POINT p{r.left + 10, (r.top + r.bottom) / 2};
            ClientToScreen(list, &p);
            return p;
        };
        POINT first = row(0), third = row(2);
        tool = test::StartProgram({"xdotool",
                                   "mousemove",
                                   std::to_string(first.x),
                                   std::to_string(first.y),
                                   "click",
                                   "1",
                                   "sleep",
                                   "0.3",
                                   "mousemove",
                                   std::to_string(third.x),
                                   std::to_string(third.y),
                                   "keydown",
                                   key,
                                   "click",
                                   "1",
                                   "keyup",
                                   key,
                                   "sleep",
                                   "0.3",
                                   "key",
                                   "Return"});
    }
};

} // namespace

// Ctrl+click adds a row to the choice, Shift+click the rows up to it.
TEST_F(ComctlScreen, CtrlAndShiftClicksChooseSeveralFiles) {
    TempFolder temp, settings;
    // The dialog keeps its last folder with the user's settings: this test's own, out of its sight.
    setenv("TALVIX_REGISTRY_DIR", settings.path().c_str(), 1);
    tlx::win32::ForgetRegistry();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        std::ofstream(temp.path() + "/" + name) << "BM";
    const std::string folder = temp.windows();
    test::ParentRecorder main(700, 500);
    ShowWindow(main.hwnd, SW_SHOWNORMAL);
    Settle();
    struct Case {
        const char* key;
        std::vector<std::string> files;
    };
    // The clicks go to rows 0 and 2, which hold a.bmp and c.bmp; b.bmp between them tells a range
    // from two single picks.
    for (const Case& c : {Case{"ctrl", {"a.bmp", "c.bmp"}}, Case{"shift", {"a.bmp", "b.bmp", "c.bmp"}}}) {
        MultipleChoice::key = c.key;
        MultipleChoice::tool = -1;
        char file[2048] = "";
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = main.hwnd;
        ofn.lpstrFilter = "Bitmaps\0*.bmp\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
        UINT_PTR timer = SetTimer(nullptr, 0, 50, MultipleChoice::Tick);
        // If the script never gets through, this cancels the dialog after 15 s, so GetOpenFileName
        // returns and the test fails instead of hanging.
        UINT_PTR giveUp = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) {
            if (HWND focus = GetFocus())
                PostMessage(GetAncestor(focus, GA_ROOT), WM_COMMAND, IDCANCEL, 0);
        });
        BOOL chosen = GetOpenFileName(&ofn);
        KillTimer(nullptr, timer);
        KillTimer(nullptr, giveUp);
        int code = -1;
        if (MultipleChoice::tool > 0)
            PumpUntil([&] { return test::ProgramExited(MultipleChoice::tool, &code); }, 10s);
        ASSERT_TRUE(chosen) << c.key;
        std::vector<std::string> names;
        // Several chosen files come back as the folder, then each name, each ended by a null, with
        // an empty string last. The loop skips the folder. A single file would be one full path,
        // and the zeroed buffer then gives no names.
        for (const char* p = file + std::strlen(file) + 1; *p; p += std::strlen(p) + 1)
            names.push_back(p);
        EXPECT_EQ(names, c.files) << c.key << "+click";
    }
    testsupport::UsePrivateSettings();
    tlx::win32::ForgetRegistry();
}

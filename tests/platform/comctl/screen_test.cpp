// A list view and a trackbar in a real window on a virtual X screen: clicks and drags made with xdotool
// reach them as the platform's input and come back as their notifications.
#include "tests/platform/comctl/ParentRecorder.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/VirtualScreen.h"

#include "platform/display/Screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace tlx;

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

namespace {

using testsupport::PumpUntil;
using namespace std::chrono_literals;

void Settle() {
    testsupport::PumpFor(150ms);
}

// Runs xdotool while the message loop keeps going, so the program answers as the tool works.
void XdoTool(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    pid_t tool = test::StartProgram(command);
    ASSERT_GT(tool, 0);
    int code = -1;
    ASSERT_TRUE(PumpUntil([&] { return test::ProgramExited(tool, &code); }, 10s));
    ASSERT_EQ(code, 0);
    Settle();
}

std::vector<std::string> MoveTo(POINT p) {
    return {"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)};
}

std::vector<std::string> DragPath(POINT from, POINT to) {
    std::vector<std::string> out = MoveTo(from);
    out.insert(out.end(), {"mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
        POINT p{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10};
        std::vector<std::string> step = MoveTo(p);
        out.insert(out.end(), step.begin(), step.end());
        out.insert(out.end(), {"sleep", "0.02"});
    }
    out.insert(out.end(), {"mouseup", "1"});
    return out;
}

class ComctlScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        screen_ = new test::VirtualScreen(800, 600);
    }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override {
        if (!screen_->Up())
            GTEST_SKIP() << "no X server to show windows on";
        if (!test::HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool is not installed";
    }
    static POINT OnScreen(HWND h, POINT p) {
        ClientToScreen(h, &p);
        return p;
    }
    static inline test::VirtualScreen* screen_ = nullptr;
};

TEST_F(ComctlScreen, ListViewAndTrackbarAnswerRealClicksAndDrags) {
    test::ParentRecorder parent(420, 320);
    HWND list = parent.Child(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA | WS_BORDER, RECT{10, 10, 410, 210}, 1);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPSTR>(c ? "Size" : "Name");
        col.cx = 150;
        SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    SendMessage(list, LVM_SETITEMCOUNT, 500, 0);
    parent.answer = [](NMHDR* nm, LRESULT*) {
        if (nm->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            snprintf(di->item.pszText, di->item.cchTextMax, "row %d", di->item.iItem);
        }
        return false;
    };
    HWND track = parent.Child(TRACKBAR_CLASS, TBS_AUTOTICKS, RECT{10, 230, 410, 270}, 2);
    SendMessage(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    ShowWindow(parent.hwnd, SW_SHOWNORMAL);
    UpdateWindow(parent.hwnd);
    Settle();
    parent.Take();

    // A click on the fourth row selects and focuses it.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    std::vector<std::string> click = MoveTo(OnScreen(list, POINT{40, (row.top + row.bottom) / 2}));
    click.insert(click.end(), {"click", "1"});
    XdoTool(click);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED), LVIS_SELECTED);
    std::vector<test::Note> clicks = parent.Take({NM_CLICK});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 3);

    // Dragging the first column's divider widens the column.
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    XdoTool(DragPath(OnScreen(header, POINT{150, 8}), OnScreen(header, POINT{200, 8})));
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 200);

    // The wheel scrolls the rows.
    XdoTool({"click", "5"});
    EXPECT_GT(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);

    // Dragging the trackbar's thumb to the middle of its channel.
    RECT thumb, channel;
    SendMessage(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int y = (thumb.top + thumb.bottom) / 2;
    XdoTool(DragPath(OnScreen(track, POINT{(thumb.left + thumb.right) / 2, y}),
                     OnScreen(track, POINT{(channel.left + channel.right) / 2, y})));
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 50);
    std::vector<test::Note> scrolls = parent.Take({WM_HSCROLL});
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.front().item, TB_THUMBTRACK);
    EXPECT_EQ(scrolls.back().item, TB_ENDTRACK);
    // A click right of the thumb pages forward.
    std::vector<std::string> page = MoveTo(OnScreen(track, POINT{channel.right - 4, y}));
    page.insert(page.end(), {"click", "1"});
    XdoTool(page);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 70);
}

} // namespace

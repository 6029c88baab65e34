// The trackbar and the progress bar: their answers to their messages, and the trackbar's scroll
// notifications for keys, clicks and thumb drags, and its custom-draw stages.
#include "tests/platform/comctl/ParentRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

// One message and the result SendMessage must give for it. For set messages that result is often
// the value being replaced, so a row can check the state left by earlier rows.
struct Call {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT answer;
};

// Sends the calls in order to one window, so state carries from row to row. A mismatch doesn't
// stop the loop, and one wrong row can make later ones fail too; the index in the failure text
// counts from 0.
void Answers(HWND h, const std::vector<Call>& calls) {
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(SendMessage(h, calls[i].msg, calls[i].w, calls[i].l), calls[i].answer) << "call " << i;
}

TEST(TrackbarTest, AnswersItsMessages) {
    ParentRecorder parent;
    HWND t = parent.Child(TRACKBAR_CLASS, TBS_AUTOTICKS | TBS_ENABLESELRANGE, RECT{0, 0, 220, 30});
    // The order of the rows matters: 70 is cut to 50 and 5 is raised to 10 only because the range
    // was set to 10..50 first. The tick at 2000 lies outside 10..1000, so it is refused and only
    // the one at 333 raises the count from 5 to 6.
    Answers(
        t,
        {
            {TBM_GETRANGEMIN, 0, 0, 0},     {TBM_GETRANGEMAX, 0, 0, 100},   {TBM_SETRANGE, TRUE, MAKELPARAM(10, 50), 0},
            {TBM_SETPOS, TRUE, 70, 0},      {TBM_GETPOS, 0, 0, 50}, // clamped to the maximum
            {TBM_SETPOS, FALSE, 5, 0},      {TBM_GETPOS, 0, 0, 10},         {TBM_SETRANGEMAX, TRUE, 1000, 0},
            {TBM_GETRANGEMAX, 0, 0, 1000},  {TBM_SETPAGESIZE, 0, 50, 20}, // the previous page size
            {TBM_GETPAGESIZE, 0, 0, 50},    {TBM_SETLINESIZE, 0, 5, 1},     {TBM_SETSEL, TRUE, MAKELPARAM(100, 300), 0},
            {TBM_GETSELSTART, 0, 0, 100},   {TBM_GETSELEND, 0, 0, 300},     {TBM_SETSELSTART, TRUE, 150, 0},
            {TBM_GETSELSTART, 0, 0, 150},   {TBM_CLEARSEL, TRUE, 0, 0},     {TBM_GETSELEND, 0, 0, 0},
            {TBM_SETTICFREQ, 250, 0, 0},    {TBM_GETNUMTICS, 0, 0, 5}, // 10, 260, 510, 760 and the end
            {TBM_SETTIC, 0, 2000, FALSE},   {TBM_SETTIC, 0, 333, TRUE},     {TBM_GETNUMTICS, 0, 0, 6},
            {TBM_SETTHUMBLENGTH, 12, 0, 0}, {TBM_GETTHUMBLENGTH, 0, 0, 12},
        });
    RECT thumb{}, channel{};
    SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The bar is horizontal, so the thumb length set above is measured across the direction of
    // travel, as a height.
    EXPECT_EQ(thumb.bottom - thumb.top, 12);
    EXPECT_LE(channel.left, (thumb.left + thumb.right) / 2); // the minimum: the thumb at the channel's start
}

TEST(TrackbarTest, KeysClicksAndDragsScrollTheParent) {
    ParentRecorder parent;
    HWND t = parent.Child(TRACKBAR_CLASS, 0, RECT{0, 0, 220, 30});
    SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessage(t, TBM_SETPAGESIZE, 0, 10);
    // Injected keys go to the window with the focus, so the trackbar must have it before the first
    // key.
    SetFocus(t);
    // Discards whatever the setup recorded, so that the counts below start from nothing.
    parent.Take();
    // Both halves of the keystroke matter: the press brings the scroll code, the release brings
    // TB_ENDTRACK.
    auto key = [&](UINT vk) {
        tlx::user::InputKey(vk, true);
        tlx::user::InputKey(vk, false);
        Pump();
    };
    struct Case {
        UINT vk;
        int code;
        int pos;
    };
    // Positions build on each other from 0: +1 gives 1, +10 gives 11, -1 gives 10, End gives 100,
    // -10 gives 90, Home gives 0. Reordering or adding a row changes the expected positions after
    // it.
    const Case keys[] = {{VK_RIGHT, TB_LINEDOWN, 1}, {VK_NEXT, TB_PAGEDOWN, 11}, {VK_LEFT, TB_LINEUP, 10},
                         {VK_END, TB_BOTTOM, 100},   {VK_PRIOR, TB_PAGEUP, 90},  {VK_HOME, TB_TOP, 0}};
    for (const Case& c : keys) {
        key(c.vk);
        std::vector<Note> n = parent.Take({WM_HSCROLL});
        // Fatal on purpose, since the next lines index both notes.
        ASSERT_EQ(n.size(), 2u) << c.vk;
        EXPECT_EQ(n[0].item, c.code) << c.vk;
        EXPECT_EQ(n[1].item, TB_ENDTRACK) << c.vk;
        EXPECT_EQ(n[0].from, t);
        EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), c.pos) << c.vk;
    }
    // The wheel moves a line for each notch, towards the minimum when turned away from the user.
    SendMessage(t, TBM_SETPOS, TRUE, 5);
    // Two notches in one message: the position goes from 5 to 3, yet the parent gets a single
    // TB_LINEUP before the end note.
    SendMessage(t, WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), 0);
    std::vector<Note> wheel = parent.Take({WM_HSCROLL});
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].item, TB_LINEUP);
    EXPECT_EQ(wheel[1].item, TB_ENDTRACK);
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 3);
    // Puts the thumb at the left end, so the click near the right end falls beyond it. Setting the
    // position by message sends no scroll note, or the count of two below would not hold.
    SendMessage(t, TBM_SETPOS, TRUE, 0);
    // A click beside the thumb moves a page towards the click.
    RECT thumb{}, channel{};
    SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int y = (thumb.top + thumb.bottom) / 2;
    Click(t, POINT{channel.right - 5, y});
    std::vector<Note> page = parent.Take({WM_HSCROLL});
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].item, TB_PAGEDOWN);
    EXPECT_EQ(page[1].item, TB_ENDTRACK);
    // One page from 0, not a jump to the click near the maximum.
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 10);
    // Dragging the thumb to the channel's middle: track positions, the final position, the end.
    SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The channel's middle stands for the middle of the range 0..100, hence the 50 expected below.
    // The thumb's rectangle was read again because the page click had moved it.
    int mid = (channel.left + channel.right) / 2;
    Drag(t, POINT{(thumb.left + thumb.right) / 2, y}, POINT{mid, y});
    std::vector<Note> drag = parent.Take({WM_HSCROLL});
    // The number of TB_THUMBTRACK notes may vary, so the last two notes are found from the end.
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag[0].item, TB_THUMBTRACK);
    EXPECT_EQ(drag[drag.size() - 2].item, TB_THUMBPOSITION);
    EXPECT_EQ(drag[drag.size() - 2].sub, 50);
    EXPECT_EQ(drag.back().item, TB_ENDTRACK);
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 50);
}

TEST(TrackbarTest, VerticalBarsSendVScrollAndOwnersDrawParts) {
    ParentRecorder parent;
    HWND t = parent.Child(TRACKBAR_CLASS, TBS_VERT, RECT{0, 0, 30, 200});
    SetFocus(t);
    parent.Take();
    // Only the press is sent before the notes are taken, so one note is expected and no
    // TB_ENDTRACK.
    tlx::user::InputKey(VK_DOWN, true);
    Pump();
    // Asks for both directions, so a stray WM_HSCROLL would break the count.
    std::vector<Note> v = parent.Take({WM_VSCROLL, WM_HSCROLL});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].code, static_cast<UINT>(WM_VSCROLL));
    tlx::user::InputKey(VK_DOWN, false);
    Pump();
    // An owner that draws the thumb itself: the stages come in the platform's order.
    parent.ignored.clear();
    // Returning true means the result in r is the answer; other notifications are left alone.
    // Answering CDRF_NOTIFYITEMDRAW at CDDS_PREPAINT is what brings the notes for the separate
    // parts.
    parent.answer = [](NMHDR* nm, LRESULT* r) {
        if (nm->code != NM_CUSTOMDRAW)
            return false;
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(nm);
        *r = cd->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW
             : cd->dwItemSpec == TBCD_THUMB   ? CDRF_SKIPDEFAULT
                                              : CDRF_DODEFAULT;
        return true;
    };
    InvalidateRect(t, nullptr, TRUE);
    // Paints at once, so the notes are there when they are taken.
    UpdateWindow(t);
    std::vector<Note> cd = parent.Take({NM_CUSTOMDRAW});
    // One note for the whole control and one for each of three parts; no post-paint stage was
    // asked for.
    ASSERT_EQ(cd.size(), 4u);
    EXPECT_EQ(cd[0].news, static_cast<UINT>(CDDS_PREPAINT));
    EXPECT_EQ(cd[1].item, TBCD_TICS);
    EXPECT_EQ(cd[2].item, TBCD_CHANNEL);
    EXPECT_EQ(cd[3].item, TBCD_THUMB);
    EXPECT_EQ(cd[3].news, static_cast<UINT>(CDDS_ITEMPREPAINT));
}

TEST(ProgressTest, AnswersItsMessages) {
    ParentRecorder parent;
    HWND p = parent.Child(PROGRESS_CLASS, 0, RECT{0, 0, 200, 20});
    PBRANGE range{};
    // The rows share one running position. With a step of 40, 150 goes to 190, then 230 passes the
    // end at 200 and wraps to 30. The new range 10..20 then pulls 30 down to 20. PBM_GETRANGE
    // answers the low limit for TRUE and the high one for FALSE.
    Answers(p, {
                   {PBM_SETPOS, 30, 0, 0},                       // the previous position
                   {PBM_SETRANGE32, 0, 200, MAKELPARAM(0, 100)}, // the previous range
                   {PBM_SETPOS, 250, 0, 30},
                   {PBM_GETPOS, 0, 0, 200}, // clamped to the range
                   {PBM_DELTAPOS, static_cast<WPARAM>(-50), 0, 200},
                   {PBM_GETPOS, 0, 0, 150},
                   {PBM_SETSTEP, 40, 0, 10},
                   {PBM_STEPIT, 0, 0, 150},
                   {PBM_STEPIT, 0, 0, 190},
                   {PBM_GETPOS, 0, 0, 30}, // stepping past the end starts over
                   {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELPARAM(0, 200)},
                   {PBM_GETPOS, 0, 0, 20},
                   {PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range), 10},
                   {PBM_GETRANGE, FALSE, 0, 20},
                   {PBM_SETBARCOLOR, 0, RGB(1, 2, 3), static_cast<LRESULT>(CLR_DEFAULT)},
                   {PBM_SETBARCOLOR, 0, RGB(4, 5, 6), RGB(1, 2, 3)},
                   {PBM_SETBKCOLOR, 0, RGB(7, 8, 9), static_cast<LRESULT>(CLR_DEFAULT)},
               });
    // Filled through the pointer passed in the first PBM_GETRANGE row.
    EXPECT_EQ(range.iLow, 10);
    EXPECT_EQ(range.iHigh, 20);
}

} // namespace

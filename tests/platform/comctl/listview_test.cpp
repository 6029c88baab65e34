// The list view in report view: owner data with display-information requests, states and their
// notifications, clicks, drags, keys, custom draw, hit tests, scrolling and the header's columns.
#include "tests/platform/comctl/ParentRecorder.h"

#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace tlx::test;

// Exercises a report-view list view through window messages and simulated input, and compares the
// notifications its parent receives with expected sequences. The fixture owns a recording parent
// window and a list with three 80-pixel columns; Make fills the list and installs a parent handler
// that answers text requests and counts them. Tests then send a message, click or key, let it be
// processed, and take the recorded notes, which also empties the record for the next step. Several
// tests replace the handler to refuse a change or to take over drawing. Make has to run first,
// since the helpers all send to the list it creates.
class ListViewTest : public ::testing::Test {
protected:
    // Builds a list whose row i has the parameter 100 + i and the texts "item i" and "sub i"; the
    // third column is left without text. With LVS_OWNERDATA no row is stored and just the count is
    // set, so the texts come from the handler installed below. Calling it again replaces both the
    // list handle and the handler, but does not destroy the earlier window.
    void Make(DWORD style, int rows, RECT r = RECT{0, 0, 300, 200}) {
        list = parent.Child(WC_LISTVIEW, LVS_REPORT | style, r);
        const char* titles[] = {"Name", "Size", "Type"};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMN col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
            col.pszText = const_cast<LPSTR>(titles[c]);
            col.cx = 80;
            col.iSubItem = c;
            // The middle column is right-aligned, so its left part stays free of short text. The
            // custom draw test samples a background pixel there.
            col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
            SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
        }
        // An owner-data list takes a row count in place of inserted items, which makes 10000 rows
        // as cheap to set up as 5.
        if (style & LVS_OWNERDATA)
            SendMessage(list, LVM_SETITEMCOUNT, rows, 0);
        else
            for (int i = 0; i < rows; ++i) {
                std::string text = "item " + std::to_string(i);
                LVITEM it{};
                it.mask = LVIF_TEXT | LVIF_PARAM;
                it.iItem = i;
                it.pszText = text.data();
                // The offset of 100 keeps parameters distinct from row indexes, so a test that
                // reads 101 for row 1 knows it did not get the index back.
                it.lParam = 100 + i;
                SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
                SetText(i, 1, "sub " + std::to_string(i));
            }
        // Owner data: the parent writes each cell's text into the request's own buffer.
        parent.answer = [this](NMHDR* nm, LRESULT*) {
            if (nm->code == LVN_GETDISPINFO) {
                auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
                // Counts each request, repeated ones included, while the set below keeps each row
                // once and in ascending order. Its begin and rbegin are therefore the first and
                // last row asked for.
                ++requests;
                rowsAsked.insert(di->item.iItem);
                // The buffer belongs to the request, so the write is bounded by cchTextMax. Row 2,
                // column 2 gives "r2c2".
                if (di->item.mask & LVIF_TEXT)
                    snprintf(di->item.pszText, di->item.cchTextMax, "r%dc%d", di->item.iItem, di->item.iSubItem);
            }
            return false;
        };
        // Paints what is pending and then drops the notes recorded so far, so that a test starts
        // without the traffic of the set-up.
        UpdateWindow(parent.hwnd);
        parent.Take();
    }
    // The row travels in wParam and the sub-item in the structure; LVM_SETITEMTEXT needs no mask.
    void SetText(int item, int sub, const std::string& text) {
        LVITEM it{};
        it.iSubItem = sub;
        it.pszText = const_cast<LPSTR>(text.c_str());
        SendMessage(list, LVM_SETITEMTEXT, item, reinterpret_cast<LPARAM>(&it));
    }
    // The message reads the wanted part of the item from the left field and then overwrites the
    // whole rectangle, so code has to be stored there before the call. The result is in the list's
    // client coordinates, and a row scrolled above the top has negative ones.
    RECT ItemRect(int item, int code = LVIR_BOUNDS) {
        RECT r{code, 0, 0, 0};
        SendMessage(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Gives a point at mid-height of the row. The default x of 20 lies in the first column, which
    // spans 0 to 80; pass 120 for the second. The row has to be scrolled into view for a click
    // there to reach it.
    POINT InRow(int item, int x = 20) {
        RECT r = ItemRect(item);
        return POINT{x, (r.top + r.bottom) / 2};
    }
    // The mask in lParam limits the answer to selection and focus, so other state bits cannot
    // disturb a comparison.
    UINT StateOf(int item) {
        return static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, item, LVIS_SELECTED | LVIS_FOCUSED));
    }
    int Top() { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); }

    ParentRecorder parent;
    HWND list = nullptr;
    // Both counters grow with every text request since the list was made; a test that measures one
    // paint has to reset them first, as repaint does below.
    int requests = 0;
    std::set<int> rowsAsked;
};

constexpr UINT SF = LVIS_SELECTED | LVIS_FOCUSED;

// Paints the list at several scroll positions and checks from the recorded requests that the cost
// follows the visible rows and not the total count.
TEST_F(ListViewTest, TenThousandOwnerDataRowsPaintOnlyTheVisibleRows) {
    Make(LVS_OWNERDATA, 10000);
    int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // The expected positions below are built from page, and a list of very few visible rows would
    // make them nearly indistinguishable.
    ASSERT_GT(page, 3);
    std::vector<Note> hints;
    // Measures exactly one full paint. The counters and the old notes are cleared first, the whole
    // client area is invalidated, and UpdateWindow paints before it returns, so what is counted
    // afterwards belongs to that paint.
    auto repaint = [&] {
        requests = 0;
        rowsAsked.clear();
        parent.Take();
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        hints = parent.Take({LVN_ODCACHEHINT});
        ASSERT_EQ(hints.size(), 1u); // one hint for the rows of one paint
    };
    repaint();
    EXPECT_EQ(*rowsAsked.begin(), 0);
    // With the top at 0, the full rows are 0 to page - 1, so index page is the row cut off by the
    // bottom edge.
    EXPECT_LE(*rowsAsked.rbegin(), page); // the last, partly shown row at most
    EXPECT_LE(requests, (page + 1) * 3);  // one request per cell shown

    struct Case {
        const char* what;
        std::function<void()> move;
        int top;
    };
    // A local copy of the handle lets most of the lambdas capture one value; the pixel scroll
    // captures by reference because it also calls ItemRect.
    HWND l = list;
    // Each move starts from the position the one before left, so the order matters. With a page of
    // 9 the tops are 4992 (row 5000 becomes the last full row), 4991 (one row height up), 5000 (a
    // page of 9 down), 9991 (the last full page) and 10 (a row above the view becomes the top).
    const Case cases[] = {
        {"ensure visible far down", [l] { SendMessage(l, LVM_ENSUREVISIBLE, 5000, FALSE); }, 5000 - page + 1},
        {"scroll up by pixels", [&] { SendMessage(l, LVM_SCROLL, 0, -ItemRect(0).bottom + ItemRect(0).top); },
         5000 - page},
        {"page down", [l] { SendMessage(l, WM_VSCROLL, SB_PAGEDOWN, 0); }, 5000},
        {"thumb to the end", [l] { SendMessage(l, WM_VSCROLL, SB_BOTTOM, 0); }, 10000 - page},
        {"ensure visible above", [l] { SendMessage(l, LVM_ENSUREVISIBLE, 10, FALSE); }, 10},
    };
    for (const Case& c : cases) {
        c.move();
        // Finishes the paint caused by the move itself, so that it cannot mix with the one repaint
        // measures.
        UpdateWindow(list);
        EXPECT_EQ(Top(), c.top) << c.what;
        repaint();
        EXPECT_EQ(*rowsAsked.begin(), c.top) << c.what;
        EXPECT_LE(*rowsAsked.rbegin(), c.top + page) << c.what;
        EXPECT_LE(requests, (page + 1) * 3) << c.what;
        // The hint carries the first row in item and the last in sub. It has to name the same
        // range the paint then asks for, since an owner would load its cache from it.
        EXPECT_EQ(hints.front(), (Note{LVN_ODCACHEHINT, c.top, *rowsAsked.rbegin()})) << c.what;
    }
    // What the owner wrote is what the list shows and answers.
    char text[32] = "";
    LVITEM it{};
    it.iSubItem = 2;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    // Row 9876 is far outside the view, whose top is now 10, so the text has to be requested for
    // this call. The result is the length without the terminator: "r9876c2" has 7 characters.
    EXPECT_EQ(SendMessage(list, LVM_GETITEMTEXT, 9876, reinterpret_cast<LPARAM>(&it)), 7);
    EXPECT_STREQ(text, "r9876c2");
}

// Runs four clicks on one list, each building on the selection of the last, and compares the
// complete filtered sequence, so an extra, lost or reordered notification fails.
TEST_F(ListViewTest, ClicksInAnOwnerDataListSendStateChangesInOrder) {
    Make(LVS_OWNERDATA, 50);
    const UINT codes[] = {LVN_ITEMCHANGED, LVN_ODSTATECHANGED, NM_CLICK};
    struct Case {
        int row;
        UINT key; // VK_SHIFT or VK_CONTROL held, or 0
        // The fields are code, item, sub, new state and old state. An item of -1 stands for all
        // rows, and for LVN_ODSTATECHANGED item and sub hold the first and last row of the range.
        std::vector<Note> expected;
    };
    // The selection goes from {2} to {4}, then to 4 through 7, and ends as {4, 6, 7}. In the last
    // step the focus still moves to row 5 although that row was just deselected, which is why its
    // click reports LVIS_FOCUSED alone.
    const Case cases[] = {
        {2, 0, {{LVN_ITEMCHANGED, 2, 0, SF, 0}, {NM_CLICK, 2, 0, SF, SF}}},
        // A new plain click: everything is deselected at once, then the focus moves.
        {4,
         0,
         {{LVN_ITEMCHANGED, -1, 0, 0, LVIS_SELECTED},
          {LVN_ITEMCHANGED, 2, 0, 0, LVIS_FOCUSED},
          {LVN_ITEMCHANGED, 4, 0, SF, 0},
          {NM_CLICK, 4, 0, SF, SF}}},
        // Shift extends from the selection mark as one range.
        {7,
         VK_SHIFT,
         {{LVN_ODSTATECHANGED, 4, 7, LVIS_SELECTED, 0},
          {LVN_ITEMCHANGED, 4, 0, LVIS_SELECTED, SF},
          {LVN_ITEMCHANGED, 7, 0, SF, LVIS_SELECTED},
          {NM_CLICK, 7, 0, SF, SF}}},
        // Control toggles one row.
        {5,
         VK_CONTROL,
         {{LVN_ITEMCHANGED, 5, 0, 0, LVIS_SELECTED},
          {LVN_ITEMCHANGED, 7, 0, LVIS_SELECTED, SF},
          {LVN_ITEMCHANGED, 5, 0, LVIS_FOCUSED, 0},
          {NM_CLICK, 5, 0, LVIS_FOCUSED, LVIS_FOCUSED}}},
    };
    for (const Case& c : cases) {
        // The modifier goes down before the click and up after it, so it is held for the whole
        // click and does not leak into the next case.
        if (c.key)
            tlx::user::InputKey(c.key, true);
        Click(list, InRow(c.row));
        if (c.key)
            tlx::user::InputKey(c.key, false);
        Pump();
        std::vector<Note> got = parent.Take({std::begin(codes), std::end(codes)});
        // The expected notes name no sender, so the recorded one is cleared before the comparison.
        for (Note& n : got)
            n.from = nullptr;
        // Spells out the received notes for the failure message.
        std::string text;
        for (const Note& n : got)
            text += ToString(n) + " ";
        EXPECT_EQ(got, c.expected) << "row " << c.row << ": " << text;
    }
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 3); // 4, 6 and 7
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 5);
    // The search begins after the given row. From 4 it passes over 5, which Control deselected,
    // and finds 6.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 4, LVNI_SELECTED), 6);
}

// Covers three mouse gestures whose notifications carry a row, a sub-item or a column.
TEST_F(ListViewTest, DragsDoubleClicksAndColumnClicksNotifyTheParent) {
    Make(LVS_OWNERDATA, 20);
    // A press that moves starts a drag of the pressed row, without a click.
    Drag(list, InRow(3), InRow(8));
    // NM_CLICK is in the filter so that an unwanted click would raise the count above one.
    std::vector<Note> drag = parent.Take({LVN_BEGINDRAG, NM_CLICK});
    ASSERT_EQ(drag.size(), 1u);
    EXPECT_EQ(drag[0].code, LVN_BEGINDRAG);
    // The note names row 3, where the button went down, and not row 8, where the drag ended.
    EXPECT_EQ(drag[0].item, 3);
    // A double click on the second column activates the row with that sub-item.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // An x of 120 lies in the second column (80 to 160). Full-row selection is turned on just
    // before because without it a point beside the first column does not hit the item.
    Click(list, InRow(6, 120), true);
    std::vector<Note> act = parent.Take({NM_DBLCLK, LVN_ITEMACTIVATE});
    ASSERT_EQ(act.size(), 2u);
    EXPECT_EQ(act[0].code, NM_DBLCLK);
    EXPECT_EQ(act[1].code, LVN_ITEMACTIVATE);
    EXPECT_EQ(act[1].item, 6);
    EXPECT_EQ(act[1].sub, 1);
    // A click on a column title.
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    ASSERT_TRUE(IsWindow(header));
    // An x of 200 lies in the third title (160 to 240), hence sub 2 below. The header's own
    // notification comes first and the list's LVN_COLUMNCLICK follows from it.
    Click(header, POINT{200, 5});
    std::vector<Note> col = parent.Take({LVN_COLUMNCLICK, HDN_ITEMCLICK});
    ASSERT_EQ(col.size(), 2u);
    EXPECT_EQ(col[0].code, HDN_ITEMCLICK);
    EXPECT_EQ(col[1].code, LVN_COLUMNCLICK);
    EXPECT_EQ(col[1].sub, 2);
}

TEST_F(ListViewTest, KeysMoveTheFocusAndSelection) {
    Make(LVS_OWNERDATA, 100);
    // Key input goes to the window with the focus, so the list needs it before the first key.
    SetFocus(list);
    int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    struct Case {
        UINT vk;
        bool shift;
        int focus;
        int selected;
        int top;
    };
    // The cases form one walk. The first Down finds no focus and lands on row 0. With a page of 9,
    // the first Page Down stops at the last full row, 8, without scrolling; the second goes 8
    // further to 16 and makes 8 the top. End gives row 99 with top 91. Shift+Home selects 99 back
    // to 0, all 100 rows, and Up at row 0 keeps the focus there but reduces the selection to that
    // row.
    const Case cases[] = {
        {VK_DOWN, false, 0, 1, 0},
        {VK_DOWN, false, 1, 1, 0},
        {VK_DOWN, true, 2, 2, 0},
        {VK_NEXT, false, page - 1, 1, 0},
        {VK_NEXT, false, 2 * page - 2, 1, page - 1},
        {VK_END, false, 99, 1, 100 - page},
        {VK_HOME, true, 0, 100, 0},
        {VK_UP, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Drops notes left from the previous case, so the key found below belongs to this one.
        parent.Take();
        if (c.shift)
            tlx::user::InputKey(VK_SHIFT, true);
        tlx::user::InputKey(c.vk, true);
        tlx::user::InputKey(c.vk, false);
        if (c.shift)
            tlx::user::InputKey(VK_SHIFT, false);
        Pump();
        std::vector<Note> keys = parent.Take({LVN_KEYDOWN});
        // Stops here when no key arrived, because back() on an empty vector is undefined.
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.back().item, static_cast<int>(c.vk)); // after the Shift key's own
        EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), c.focus) << c.vk;
        EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), c.selected) << c.vk;
        EXPECT_EQ(Top(), c.top) << c.vk;
    }
    // Enter activates the focused row.
    tlx::user::InputKey(VK_RETURN, true);
    tlx::user::InputKey(VK_RETURN, false);
    Pump();
    std::vector<Note> enter = parent.Take({NM_RETURN, LVN_ITEMACTIVATE});
    ASSERT_EQ(enter.size(), 2u);
    // The last case left the focus on row 0, and that is the row Enter activates.
    EXPECT_EQ(enter[1].item, 0);
}

// Ctrl+A selects every row, in an owner-data list (told as one range) and in one holding its rows; a
// list of single selection keeps its one row.
TEST_F(ListViewTest, CtrlASelectsEveryRow) {
    // The casts give the braced list one element type, which its deduction requires.
    for (DWORD style : {DWORD(LVS_OWNERDATA), DWORD(0), DWORD(LVS_SINGLESEL)}) {
        Make(style, 30);
        SetFocus(list);
        // Down selects row 0 first, so the single-selection list has a row to keep when Ctrl+A
        // arrives.
        tlx::user::InputKey(VK_DOWN, true);
        tlx::user::InputKey(VK_DOWN, false);
        tlx::user::InputKey(VK_CONTROL, true);
        tlx::user::InputKey('A', true, 1); // the screen types Ctrl+A as the control character 1
        tlx::user::InputKey('A', false);
        tlx::user::InputKey(VK_CONTROL, false);
        Pump();
        EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), style == LVS_SINGLESEL ? 1 : 30) << style;
        // Make creates a new child on each pass, so the old list is removed before the next one
        // takes its place and the focus.
        DestroyWindow(list);
    }
}

// Compares the plain hit test, which here knows just the first column, with the sub-item one,
// using points in, beside and outside the rows.
TEST_F(ListViewTest, HitTestsFindRowsAndSubItems) {
    Make(0, 5);
    RECT row1 = ItemRect(1);
    int y = (row1.top + row1.bottom) / 2;
    RECT client;
    GetClientRect(list, &client);
    struct Case {
        POINT pt;
        bool sub;
        int item;
        int subItem;
        UINT flags;
    };
    // Columns are 80 wide, so x = 100 falls in column 1 and x = 170 in column 2. The fifth point
    // adds three row heights to the top of row 1, which gives row 4, plus 2 pixels to be inside
    // it. Points above or right of the client area return -1 with a flag for the direction.
    const Case cases[] = {
        {{10, y}, false, 1, 0, LVHT_ONITEMLABEL},
        {{100, y}, false, -1, -1, LVHT_NOWHERE}, // beside the first column without full-row select
        {{100, y}, true, 1, 1, LVHT_ONITEMLABEL},
        {{170, y}, true, 1, 2, LVHT_ONITEMLABEL},
        {{10, row1.top + 3 * (row1.bottom - row1.top) + 2}, false, 4, 0, LVHT_ONITEMLABEL},
        {{10, client.bottom - 2}, false, -1, -1, LVHT_NOWHERE}, // below the last row
        {{10, -3}, true, -1, -1, LVHT_ABOVE},
        {{client.right + 4, y}, true, -1, -1, LVHT_TORIGHT},
    };
    for (const Case& c : cases) {
        LVHITTESTINFO info{};
        info.pt = c.pt;
        LRESULT r = SendMessage(list, c.sub ? LVM_SUBITEMHITTEST : LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(r, c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.iItem, c.item) << c.pt.x << "," << c.pt.y;
        // LVM_HITTEST is not asked about columns, so the sub-item is compared just for the
        // sub-item message.
        if (c.sub) {
            EXPECT_EQ(info.iSubItem, c.subItem) << c.pt.x << "," << c.pt.y;
        }
        EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    RECT sub{LVIR_BOUNDS, 2, 0, 0}; // left: what to measure; top: the sub-item
    ASSERT_TRUE(SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
    // Sub-item 2 starts after two columns of 80 and ends 80 further on.
    EXPECT_EQ(sub.left, 160);
    EXPECT_EQ(sub.right, 240);
    EXPECT_EQ(sub.top, row1.top);
}

TEST_F(ListViewTest, ItemsKeepTextParamsAndStatesWithTheirNotifications) {
    Make(0, 3);
    // Empties the recorder's list of ignored codes, so that no notification this test counts is
    // left out.
    parent.ignored.clear();
    // Text and parameter read back; a callback cell asks the parent.
    char text[32] = "";
    LVITEM it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = 1;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(text, "item 1");
    EXPECT_EQ(it.lParam, 101);
    SetText(2, 2, std::string());
    LVITEM cb{};
    cb.iSubItem = 2;
    // LPSTR_TEXTCALLBACK is a marker value and not a string: the list stores no text for the cell
    // and requests it at each use. Make's handler then supplies "r2c2".
    cb.pszText = LPSTR_TEXTCALLBACK;
    SendMessage(list, LVM_SETITEMTEXT, 2, reinterpret_cast<LPARAM>(&cb));
    it.iItem = 2;
    it.iSubItem = 2;
    it.mask = LVIF_TEXT;
    SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_STREQ(text, "r2c2");
    parent.Take();

    // Selecting all items one by one: each item has its own changing and changed notifications.
    LVITEM st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    // A row of -1 applies the state to all items.
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&st));
    std::vector<Note> all = parent.Take({LVN_ITEMCHANGING, LVN_ITEMCHANGED});
    // Three rows with one changing and one changed note each make six, in pairs, so the last
    // belongs to row 2.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(all[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(all[5].item, 2);
    // A parent that refuses LVN_ITEMCHANGING keeps the state.
    parent.answer = [](NMHDR* nm, LRESULT* r) {
        *r = TRUE;
        // The result TRUE is written for each notification, but the handler claims just
        // LVN_ITEMCHANGING, so the refusal touches nothing else.
        return nm->code == LVN_ITEMCHANGING;
    };
    // The mask still names LVIS_SELECTED, so a state of 0 asks to deselect row 0. The refusal has
    // to leave it selected.
    st.state = 0;
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(StateOf(0), static_cast<UINT>(LVIS_SELECTED));
    // Removes the refusal so that it plays no part in the deletions.
    parent.answer = nullptr;
    // Deleting tells the parent about the item, and the rest move up.
    parent.Take();
    ASSERT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
    std::vector<Note> del = parent.Take({LVN_DELETEITEM});
    ASSERT_EQ(del.size(), 1u);
    EXPECT_EQ(del[0].item, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2);
    // Two rows remain, so index 5 does not exist and the deletion reports failure.
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 5, 0));
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    // One LVN_DELETEALLITEMS and one LVN_DELETEITEM for each of the two remaining rows.
    EXPECT_EQ(parent.Take({LVN_DELETEALLITEMS, LVN_DELETEITEM}).size(), 3u);
}

TEST_F(ListViewTest, SingleSelectionAndSmallImagesSetRowHeight) {
    Make(LVS_SINGLESEL, 4);
    LVITEM st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
    SendMessage(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&st));
    // Selecting row 3 by message deselects row 1, just as a click would.
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(StateOf(3), static_cast<UINT>(LVIS_SELECTED));

    // The height without images is kept to check that removing the image list brings it back.
    int textRow = ItemRect(0).bottom - ItemRect(0).top;
    HIMAGELIST big = ImageList_Create(16, 40, ILC_COLOR32 | ILC_MASK, 1, 1);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(big));
    // The 40-pixel image is taller than the text and decides the height: 40 plus one pixel.
    EXPECT_EQ(ItemRect(0).bottom - ItemRect(0).top, 41);
    // Setting a null list returns the previous one. The detached image list belongs to the test
    // again and is destroyed below; left attached, it would go with the list, which has no
    // LVS_SHAREIMAGELISTS.
    EXPECT_EQ(SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(ItemRect(0).bottom - ItemRect(0).top, textRow);
    ImageList_Destroy(big);
}

// Follows custom draw from the whole control to a single cell, then checks both the order of the
// stages and the painted pixels.
TEST_F(ListViewTest, CustomDrawStagesAndOwnerColours) {
    Make(LVS_OWNERDATA | LVS_SHOWSELALWAYS, 3);
    parent.ignored.clear();
    LVITEM st{};
    st.state = LVIS_SELECTED;
    st.stateMask = LVIS_SELECTED;
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
    SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&st));
    // The owner asks for item and sub-item stages, paints row 1 red, takes the selection away from row 2
    // and draws sub-item 1 of row 0 itself.
    parent.answer = [this](NMHDR* nm, LRESULT* r) {
        // This handler replaces the one from Make, so it has to supply the cell texts as well.
        if (nm->code == LVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
            snprintf(di->item.pszText, di->item.cchTextMax, "x");
            return false;
        }
        if (nm->code != NM_CUSTOMDRAW)
            return false;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        // Each answer opens the next level: CDRF_NOTIFYITEMDRAW brings a stage per row, and
        // CDRF_NOTIFYSUBITEMDRAW one per cell. Without the first answer the cases below would not
        // be reached.
        switch (cd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            *r = CDRF_NOTIFYITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT:
            if (cd->nmcd.dwItemSpec == 2)
                cd->nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
            *r = CDRF_NOTIFYSUBITEMDRAW;
            return true;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            // The colour is written into the request and the default drawing then uses it, so this
            // cell needs no special result.
            if (cd->nmcd.dwItemSpec == 1)
                cd->clrTextBk = RGB(255, 0, 0);
            // The cell is filled here and CDRF_SKIPDEFAULT keeps the list from drawing over it.
            if (cd->nmcd.dwItemSpec == 0 && cd->iSubItem == 1) {
                FillRect(cd->nmcd.hdc, &cd->nmcd.rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                *r = CDRF_SKIPDEFAULT;
                return true;
            }
            return false;
        }
        return false;
    };
    (void)list;
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    std::vector<Note> stages = parent.Take({NM_CUSTOMDRAW});
    // One stage for the control, then one for each of 3 rows and their 3 cells: 1 + 3 * 4 = 13.
    ASSERT_GE(stages.size(), 1u + 3 * 4);
    EXPECT_EQ(stages[0].news, static_cast<UINT>(CDDS_PREPAINT));
    EXPECT_EQ(stages[1].news, static_cast<UINT>(CDDS_ITEMPREPAINT));
    EXPECT_EQ(stages[1].item, 0);
    // Entries 2 to 4 are the cells of row 0, directly after that row's own stage. The recorder
    // keeps the draw stage in news.
    for (int sub = 0; sub < 3; ++sub) {
        EXPECT_EQ(stages[2 + sub].news, static_cast<UINT>(CDDS_ITEMPREPAINT | CDDS_SUBITEM));
        EXPECT_EQ(stages[2 + sub].sub, sub);
    }
    EXPECT_EQ(stages.back().news, static_cast<UINT>(CDDS_ITEMPREPAINT | CDDS_SUBITEM)); // no post-paint asked

    std::vector<DWORD> px;
    int w, h;
    ASSERT_TRUE(tlx::user::GetWindowPixels(parent.hwnd, &px, &w, &h));
    // Reads a pixel at mid-height of a row. The picture is of the parent, so the point is mapped
    // out of the list first; the mask drops the top byte and leaves 0xRRGGBB.
    auto at = [&](int item, int x) {
        RECT r = ItemRect(item);
        POINT p{x, (r.top + r.bottom) / 2};
        MapWindowPoints(list, parent.hwnd, &p, 1);
        return px[static_cast<size_t>(p.y) * w + p.x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(1, 100), 0xFF0000u);               // the owner's cell colour
    EXPECT_EQ(at(0, 120), 0x000000u);               // drawn by the owner
    DWORD highlight = GetSysColor(COLOR_HIGHLIGHT); // 0x00BBGGRR
    // GetSysColor has red in the low byte and the pixels have it in the high one, so the two are
    // swapped: 0xD77800 becomes 0x0078D7.
    DWORD hl = ((highlight & 0xFF) << 16) | (highlight & 0xFF00) | ((highlight >> 16) & 0xFF);
    EXPECT_NE(at(2, 3), hl); // selection taken away
    // The selection takes the highlight colour when the list has the focus. px is a copy of the
    // earlier picture, so it is fetched again after the repaint.
    SetFocus(list);
    UpdateWindow(list);
    ASSERT_TRUE(tlx::user::GetWindowPixels(parent.hwnd, &px, &w, &h));
    EXPECT_EQ(at(0, 3), hl); // selected row 0 is highlighted
}

TEST_F(ListViewTest, HeaderDividerDragResizesAndTitleDragReorders) {
    Make(LVS_OWNERDATA, 5);
    // Titles can be dragged to a new place just with this style; resizing at the dividers does not
    // need it.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    parent.Take();
    Drag(header, POINT{80, 5}, POINT{120, 5}); // the divider after the first column
    std::vector<Note> notes = parent.Take({HDN_BEGINTRACK, HDN_ENDTRACK, HDN_ITEMCHANGED});
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes.front().code, HDN_BEGINTRACK);
    EXPECT_EQ(notes.back().code, HDN_ITEMCHANGED);
    // For HDN_ITEMCHANGED the note's sub holds the new width: 80 plus the 40 pixels dragged.
    EXPECT_EQ(notes.back().sub, 120);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
    // A parent refusing HDN_BEGINTRACK keeps the width.
    parent.answer = [](NMHDR* nm, LRESULT* r) {
        *r = TRUE;
        // As with item changes, the result is used for the one claimed code, and TRUE refuses the
        // tracking. Accepted, the drag below would have made the column 60 wide.
        return nm->code == HDN_BEGINTRACK;
    };
    Drag(header, POINT{120, 5}, POINT{60, 5});
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
    // The reorder drag needs a parent that refuses nothing. The titles now span 0 to 120, 120 to
    // 200 and 200 to 280, so x = 240 is in the third.
    parent.answer = nullptr;
    // Dragging the third title before the first.
    Drag(header, POINT{240, 5}, POINT{10, 5});
    std::vector<Note> drag = parent.Take({HDN_BEGINDRAG, HDN_ENDDRAG});
    ASSERT_EQ(drag.size(), 2u);
    EXPECT_EQ(drag[1].item, 2);
    // For the end of a drag, item is the column moved and sub its new position.
    EXPECT_EQ(drag[1].sub, 0);
    // The array lists column indexes from left to right. Moving column 2 to the front gives 2, 0,
    // 1, so column 0 reports position 1 below.
    int order[3] = {};
    ASSERT_TRUE(SendMessage(list, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 1);
    LVCOLUMN col{};
    col.mask = LVCF_ORDER;
    SendMessage(list, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    EXPECT_EQ(col.iOrder, 1);
    // Column rectangles follow the display order.
    RECT r2{};
    SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
    EXPECT_EQ(r2.left, 0);
    // Column 0 appears twice and column 2 is absent, so this is no permutation and has to be
    // refused.
    int bad[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessage(list, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
}

TEST_F(ListViewTest, TypingAndFindItemLocateRows) {
    Make(0, 12); // "item 0" ... "item 11", parameters 100 ...
    struct Case {
        int start;
        UINT flags;
        const char* text;
        LPARAM param;
        int found;
    };
    // The search begins after start, and -1 includes row 0. From row 1, "item 1" as a prefix finds
    // row 10; from row 11 nothing is left, unless LVFI_WRAP carries on at the top and reaches row
    // 1. Without LVFI_PARTIAL the whole text has to match, so "item" finds nothing.
    const Case cases[] = {
        {-1, LVFI_STRING, "ITEM 3", 0, 3}, // whole text, any case
        {-1, LVFI_STRING | LVFI_PARTIAL, "item 1", 0, 1},
        {1, LVFI_STRING | LVFI_PARTIAL, "item 1", 0, 10}, // after the start
        {11, LVFI_STRING | LVFI_PARTIAL, "item 1", 0, -1},
        {11, LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, "item 1", 0, 1},
        {-1, LVFI_PARAM, nullptr, 105, 5},
        {-1, LVFI_STRING, "item", 0, -1},
    };
    for (const Case& c : cases) {
        LVFINDINFO find{};
        find.flags = c.flags;
        find.psz = c.text;
        find.lParam = c.param;
        EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&find)),
                  c.found)
            << c.start << " " << (c.text ? c.text : "");
    }
    // Letters typed in quick succession select the row they begin.
    for (char ch : std::string("item 1"))
        SendMessage(list, WM_CHAR, static_cast<WPARAM>(ch), 0);
    // The typed letters are collected into one prefix, and "item 1" first fits row 1. The next '1'
    // makes it "item 11", which moves to row 11; a pause long enough to restart the prefix would
    // break this.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
    SendMessage(list, WM_CHAR, '1', 0);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 11);

    // An owner-data list asks its owner.
    HWND od = parent.Child(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 200, 100}, 2);
    SendMessage(od, LVM_SETITEMCOUNT, 100, 0);
    std::string asked;
    // Starts at a value that is neither a row nor -1, so an untouched variable shows that the
    // owner was not asked.
    int from = -2;
    parent.answer = [&](NMHDR* nm, LRESULT* r) {
        if (nm->code != LVN_ODFINDITEM)
            return false;
        auto* f = reinterpret_cast<NMLVFINDITEM*>(nm);
        // Copies the text while the notification is still being handled, as the pointer need not
        // outlive it.
        asked = f->lvfi.psz;
        from = f->iStart;
        *r = 42;
        return true;
    };
    SendMessage(od, WM_CHAR, 'K', 0);
    EXPECT_EQ(asked, "K");
    EXPECT_EQ(from, 0);
    // The row the owner returned, 42 of 100, becomes the focused one without the list comparing a
    // text.
    EXPECT_EQ(SendMessage(od, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 42);
}

} // namespace

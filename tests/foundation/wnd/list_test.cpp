// The list controls bound to a model: the notifications they turn into model calls, the Delete key
// through the owner's command, dragging rows with drop highlight and auto-scroll, custom colours.
#include "foundation/wnd/xDataList.h"

#include "foundation/xNotifyMap.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A model row whose column 0 holds the text a test gave it. The other columns answer "detail", so
// a request for the wrong column shows up in the compared text.
struct Row : iDisplayItem {
    CString text;
    CString GetDisplayText(int column) override { return column == 0 ? text : CString("detail"); }
};
typedef xNotifyMap<int, int, Row, const Row&> Rows;

// The list's parent and owner: counts the list's own command and executes or refuses the remove command.
class Host : public CWnd {
public:
    explicit Host(Rows& rows) : rows_(rows) {
        CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
    }
    // The window is destroyed while this object is still a whole Host, so messages sent during the
    // destruction still meet its overrides and a live rows_.
    ~Host() override { DestroyWindow(); }
    // Code -1 is MFC's request for a command's state, with a CCmdUI in extra, and code 0 is the
    // command itself. Refusal is expressed only through Enable; the execute branch does not look
    // at refuseRemove, so the sender has to ask first.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (id == xDataList::kRemoveCommand) {
            if (code == -1 && extra)
                static_cast<CCmdUI*>(extra)->Enable(!refuseRemove);
            if (code == 0)
                rows_.RemoveSelected(0);
            return TRUE;
        }
        // 50 is the id the fixture gives the list. The command is counted and then still passed on
        // to CWnd, unlike the remove command, which ends here.
        if (id == 50 && code == 0)
            ++listCommands;
        return CWnd::OnCmdMsg(id, code, extra, info);
    }
    bool refuseRemove = false;
    int listCommands = 0;

private:
    Rows& rows_;
};

// Records what the list reports through its virtual methods and then calls the base, so the
// behaviour under test stays that of xDataList.
class DropList : public xDataList {
public:
    std::vector<int> drops;
    std::vector<std::vector<int>> mice; // item, sub-item, message, x, y
    BOOL OnItemMouse(int item, int sub, UINT message, WPARAM wParam, int x, int y) override {
        mice.push_back({item, sub, int(message), x, y});
        return xDataList::OnItemMouse(item, sub, message, wParam, x, y);
    }
    void OnDropItems(int index) override {
        drops.push_back(index);
        xDataList::OnDropItems(index);
    }
    std::vector<std::pair<int, bool>> told; // each row's selection change the list told
    void OnItemSelected(int item, bool selected) override {
        told.emplace_back(item, selected);
        xDataList::OnItemSelected(item, selected);
    }
};

// Puts a 300 by 200 list with 30 model rows into a host window. Its mouse helpers send client
// coordinates straight to the list, so no test depends on the real pointer.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 30; ++i)
            rows[i].text.Format("row %d", i);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{10, 10, 310, 210}, &host, 50));
        list.AddColumn(0, 120, LVCFMT_LEFT, 0);
        rows.SetPos(0, 0); // the first row current: the list shows the top
        // Attached once the rows and the column exist; from here on the tests count on the list
        // showing 30 items.
        rows.Attach(&list, true);
    }
    // Sends the notification to the parent, as a real list view does, so it takes the normal way
    // back to the list. The header has to be the first member of a complete NMLISTVIEW, because
    // the receiver casts the pointer back to the larger structure.
    void Notify(NMHDR& header, UINT code) {
        header.hwndFrom = list.m_hWnd;
        header.idFrom = 50;
        header.code = code;
        host.SendMessage(WM_NOTIFY, 50, reinterpret_cast<LPARAM>(&header));
    }
    // Item -1 is the list view's way of saying that all rows changed. For a begin-drag
    // notification only the item matters, so those callers pass zeros for the states.
    NMLISTVIEW Change(int item, UINT changed, UINT newState, UINT oldState) {
        NMLISTVIEW nm = {};
        nm.iItem = item;
        nm.uChanged = changed;
        nm.uNewState = newState;
        nm.uOldState = oldState;
        return nm;
    }
    // The middle of the row's height at x = 20, which lies in the first column (120 wide). The
    // rectangle depends on the scroll position, so ask again after scrolling instead of keeping
    // the point.
    POINT RowPoint(int row) {
        RECT r = {};
        list.GetItemRect(row, &r, LVIR_BOUNDS);
        return POINT{20, (r.top + r.bottom) / 2};
    }
    // The key flags in wParam are 0, so the moves sent here claim no held button. The drag tests
    // show that a drag, once begun, goes on through such moves.
    void Mouse(UINT message, POINT pt) { list.SendMessage(message, 0, MAKELPARAM(pt.x, pt.y)); }
    // Reads the item state in the control itself, so it can disagree with GetDropTarget if a
    // highlight is left behind.
    bool Highlighted(int row) { return list.GetItemState(row, LVIS_DROPHILITED) != 0; }

    // The order of declaration matters: members are destroyed in reverse, so the list goes before
    // its parent window, the host before the rows it refers to, and the application object last.
    tlx::test::QuietApp app;
    Rows rows;
    Host host{rows};
    DropList list;
};

TEST_F(ListTest, RowsComeFromTheModelIntoEachRequestsOwnBuffer) {
    EXPECT_EQ(list.GetItemCount(), 30);
    char first[32] = "", second[32] = "";
    LVITEM a = {}, b = {};
    a.mask = b.mask = LVIF_TEXT;
    a.iItem = 3, b.iItem = 4;
    a.pszText = first, b.pszText = second;
    a.cchTextMax = b.cchTextMax = sizeof first;
    // Both requests are made before either buffer is looked at. With one text buffer shared
    // between requests, the first would read "row 4" by now.
    list.OnGetDispInfo(&a);
    list.OnGetDispInfo(&b);
    EXPECT_STREQ(first, "row 3"); // still its own text after the next row was asked for
    EXPECT_STREQ(second, "row 4");
    char small[4] = "";
    LVITEM cut = {};
    cut.mask = LVIF_TEXT;
    cut.iItem = 12;
    cut.pszText = small;
    cut.cchTextMax = sizeof small;
    // "row 12" needs 7 bytes with its terminator and the buffer has 4, so three characters and the
    // terminator fit.
    list.OnGetDispInfo(&cut);
    EXPECT_STREQ(small, "row");
    char text[32] = "";
    LVITEM asked = {};
    asked.iSubItem = 0;
    asked.pszText = text;
    asked.cchTextMax = sizeof text;
    // Here the text is asked of the control by message, with the row in wParam and the sub-item in
    // the structure, and the answer must still be the model's.
    list.SendMessage(LVM_GETITEMTEXT, 7, reinterpret_cast<LPARAM>(&asked));
    EXPECT_STREQ(text, "row 7");
}

TEST_F(ListTest, CellMouseEventsIncludeTheReleasesTheListSwallows) {
    POINT at = RowPoint(2);
    RECT row = {};
    list.GetItemRect(2, &row, LVIR_BOUNDS);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    // Gives up any capture the press left, so the moves below arrive with the button already up
    // and no release message seen.
    ReleaseCapture();
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x + 1, at.y)); // no button held: the release
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x + 2, at.y));
    // An assertion that stops the test, because the lines below index the first three entries.
    ASSERT_GE(list.mice.size(), 3u);
    // The recorded point is relative to the row's rectangle, not to the list: at.x - row.left and
    // at.y - row.top.
    EXPECT_EQ(list.mice[0], (std::vector<int>{2, 0, WM_LBUTTONDOWN, at.x - row.left, at.y - row.top}));
    EXPECT_EQ(list.mice[1][2], WM_LBUTTONUP);
    EXPECT_EQ(list.mice[2][2], WM_MOUSEMOVE);

    // AddColumn returns the index of the new column, 1 here because the fixture has already added
    // column 0. The title is then read back from the control.
    EXPECT_EQ(list.AddColumn(7999, 80, LVCFMT_LEFT, 1), 1);
    char title[32] = "";
    LVCOLUMN column = {};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    list.SendMessage(LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(title, "Column"); // no string-table text
}

// A right click whose release reaches the list (its context menu then shown and dismissed) is one
// release: the next plain click selects its row and makes no second right release.
TEST_F(ListTest, ARightReleaseTheListSawIsNotMadeAgain) {
    POINT right = RowPoint(2), left = RowPoint(5);
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(right.x, right.y));
    list.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(right.x, right.y));
    // A move without a held button is the cue for making up a missing release, so this is where a
    // second right release would appear if the real one had not been noted.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left.x, left.y));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left.x, left.y));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(left.x, left.y));
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(left.x + 1, left.y));
    std::vector<int> releases;
    // Moves and presses are filtered out, as only the number and order of the releases matter
    // here.
    for (const std::vector<int>& m : list.mice)
        if (m[2] == WM_RBUTTONUP || m[2] == WM_LBUTTONUP)
            releases.push_back(m[2]);
    EXPECT_EQ(releases, (std::vector<int>{WM_RBUTTONUP, WM_LBUTTONUP}));
    EXPECT_EQ(list.GetItemState(5, LVIS_SELECTED), UINT(LVIS_SELECTED));
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), 0u);
}

TEST_F(ListTest, AllRowsNotificationsActOnlyOnARealSelectionChange) {
    // The first three numbers go into the notification. The last two are the expected count of
    // selected rows and the expected count of the list's own commands at the host.
    struct Case {
        const char* what;
        UINT changed, newState, oldState;
        int selected, commands;
    } cases[] = {
        {"not about the state", 0, LVIS_SELECTED, 0, 0, 0},
        {"selection unchanged", LVIF_STATE, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED, 0, 0},
        {"all selected", LVIF_STATE, LVIS_SELECTED, 0, 30, 1},
        {"all cleared", LVIF_STATE, 0, LVIS_SELECTED, 0, 1},
    };
    for (const Case& c : cases) {
        // Holds for the "all cleared" case only: it needs selected rows to clear, and selecting
        // them here keeps it independent of what the case before left.
        if (c.selected == 0 && c.commands == 1)
            rows.SelectRange(0, 29, true, 0);
        // Reset after the selection above, so a command caused by the setup is not counted as the
        // notification's.
        host.listCommands = 0;
        NMLISTVIEW nm = Change(-1, c.changed, c.newState, c.oldState);
        Notify(nm.hdr, LVN_ITEMCHANGED);
        EXPECT_EQ(rows.GetSelectedCount(), c.selected) << c.what;
        EXPECT_EQ(host.listCommands, c.commands) << c.what;
    }
    NMLISTVIEW one = Change(5, LVIF_STATE, LVIS_SELECTED, 0);
    // The same notification with a row index selects that row in the model.
    Notify(one.hdr, LVN_ITEMCHANGED);
    EXPECT_TRUE(rows.IsSelected(5));

    // With no rows the last position would be -1, so an all-rows change must cope with an empty
    // range and leave nothing selected.
    Rows none;
    rows.MoveClientsTo(&none); // the list now shows an empty model
    NMLISTVIEW all = Change(-1, LVIF_STATE, LVIS_SELECTED, 0);
    Notify(all.hdr, LVN_ITEMCHANGED);
    EXPECT_EQ(none.GetSelectedCount(), 0);
}

TEST_F(ListTest, RefreshTakesTheModelsSelectionOnlyWhereItDiffers) {
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED); // the model follows the list
    list.SetItemState(7, LVIS_SELECTED, LVIS_SELECTED);
    // The model changes behind the list's back: row 2 leaves, rows 3 and 29 join, row 7 stays.
    rows.SetSelected(rows.GetAssocAtPos(2), false);
    rows.SetSelected(rows.GetAssocAtPos(3), true);
    rows.SetSelected(rows.GetAssocAtPos(29), true);
    // The two SetItemState calls above were recorded too; without this the comparison would
    // include them.
    list.told.clear();
    list.Refresh();
    std::vector<int> shown;
    // Walks the control's own selection: the search starts after -1, continues after each hit and
    // ends when the list view answers -1.
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
        shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int>{3, 7, 29}));
    // Row 7 is absent because list and model already agreed on it. Rows 2, 3 and 29 differed, and
    // they are set in ascending order.
    EXPECT_EQ(list.told, (std::vector<std::pair<int, bool>>{{2, false}, {3, true}, {29, true}}));
    // Setting rows during a refresh raises selection changes as well; the model must come out with
    // the same three rows it went in with.
    EXPECT_EQ(rows.GetSelectedCount(), 3);
    list.told.clear();
    list.Refresh();
    EXPECT_TRUE(list.told.empty()) << "rows already shown as the model has them are not set again";

    // A model that grew: the new rows come in unselected but for those the model selected.
    for (int i = 30; i < 40; ++i)
        rows[i].text.Format("row %d", i);
    rows.SetSelected(rows.GetAssocAtPos(35), true);
    list.told.clear();
    // The count goes from 30 to 40. Only row 35 may be reported: the other new rows are unselected
    // in the model and start unselected in the list.
    list.OnCount(rows.GetCount());
    EXPECT_EQ(list.GetItemCount(), 40);
    EXPECT_EQ(list.told, (std::vector<std::pair<int, bool>>{{35, true}}));
}

TEST_F(ListTest, TheDeleteKeyGoesThroughTheOwnersRemoveCommand) {
    rows.Select(2, true, 0);
    rows.Select(4, true, 0);
    host.refuseRemove = true; // say, while a batch runs
    // The host would remove the rows if it got the command, since it checks nothing when
    // executing. A count still at 30 therefore shows that the list asked for the command's state
    // first and respected it.
    list.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(rows.GetCount(), 30);
    host.refuseRemove = false;
    list.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(rows.GetCount(), 28);
    // The list follows the model: two selected rows are gone from both.
    EXPECT_EQ(list.GetItemCount(), 28);
}

TEST_F(ListTest, DraggingHighlightsTheRowUnderThePointerAndDropsBesideIt) {
    NMLISTVIEW begin = Change(1, 0, 0, 0);
    Notify(begin.hdr, LVN_BEGINDRAG);
    // Stops the test if no drag began, since the moves below would then mean nothing.
    ASSERT_TRUE(list.IsDragging());
    for (int row : {2, 3, 4})
        Mouse(WM_MOUSEMOVE, RowPoint(row));
    EXPECT_EQ(list.GetDropTarget(), 4);
    // Rows 2 and 3 were passed on the way, so this also checks that the highlight is taken off a
    // row when the pointer leaves it.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(Highlighted(row), row == 4) << row;
    Mouse(WM_MOUSEMOVE, RowPoint(5));
    Mouse(WM_LBUTTONUP, RowPoint(5));
    EXPECT_FALSE(list.IsDragging());
    // The drag began on row 1 and ended on row 5, so the insert position is 5 + 1 = 6.
    EXPECT_EQ(list.drops, (std::vector<int>{6})); // moving down: after the target
    EXPECT_FALSE(Highlighted(5));

    Notify(begin.hdr, LVN_BEGINDRAG);
    begin.iItem = 9;
    // A second begin arrives while the first drag is still open, and its row has to win: from row
    // 9 the drop at 5 is an upward move and gives 5. With the old start at row 1 it would give 6.
    Notify(begin.hdr, LVN_BEGINDRAG);
    Mouse(WM_MOUSEMOVE, RowPoint(5));
    Mouse(WM_LBUTTONUP, RowPoint(5));
    EXPECT_EQ(list.drops.back(), 5); // moving up: before it
}

TEST_F(ListTest, OverNoRowNothingIsHighlightedAndAReleaseOutsideCancels) {
    Rows few;
    for (int i = 0; i < 3; ++i)
        few[i].text = "few";
    // With three rows there is free space inside the 200-pixel list, which 30 rows would not
    // leave.
    rows.MoveClientsTo(&few);
    NMLISTVIEW begin = Change(0, 0, 0, 0);
    Notify(begin.hdr, LVN_BEGINDRAG);
    Mouse(WM_MOUSEMOVE, RowPoint(1));
    EXPECT_TRUE(Highlighted(1));
    Mouse(WM_MOUSEMOVE, POINT{20, 180}); // below the last row, inside the list
    EXPECT_EQ(list.GetDropTarget(), -1);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(Highlighted(row)) << row;
    Mouse(WM_LBUTTONUP, POINT{20, 180});
    // A release inside the list but below the rows is still a drop, delivered with index -1.
    EXPECT_EQ(list.drops, (std::vector<int>{-1}));

    Notify(begin.hdr, LVN_BEGINDRAG);
    Mouse(WM_MOUSEMOVE, RowPoint(2));
    Mouse(WM_LBUTTONUP, POINT{20, 400}); // let go outside the list
    // The list is 200 high, so y = 400 is outside. The count stays at the one drop from before,
    // and the highlight on row 2 must go even though nothing was dropped.
    EXPECT_EQ(list.drops.size(), 1u);
    EXPECT_FALSE(Highlighted(2));
}

TEST_F(ListTest, AutoScrollFollowsTheDistanceOutsideTheList) {
    // The expected periods fit 230 minus the distance without its sign, but at least 30: 100 gives
    // 130, 200 gives 30, and 250 would give -20 and so stays at 30.
    struct Case {
        int distance;
        UINT period;
    } periods[] = {{1, 229}, {-1, 229}, {100, 130}, {200, 30}, {-250, 30}};
    for (const Case& c : periods)
        EXPECT_EQ(xListCtrl::ScrollPeriod(c.distance), c.period) << c.distance;

    NMLISTVIEW begin = Change(0, 0, 0, 0);
    Notify(begin.hdr, LVN_BEGINDRAG);
    RECT header = {};
    ::GetWindowRect(list.GetHeaderWnd(), &header);
    // The height of the column header. The rows start below it, so y = top - 1 is one pixel above
    // the row area although still inside the window.
    int top = header.bottom - header.top;
    Mouse(WM_MOUSEMOVE, POINT{20, top - 1});
    EXPECT_EQ(list.GetAutoScroll(), 1);
    Mouse(WM_MOUSEMOVE, POINT{20, 200 + 250});
    // The distance is positive above the rows and negative below the list: y = 450 against a
    // bottom edge of 200 gives -250.
    EXPECT_EQ(list.GetAutoScroll(), -250);
    int before = int(list.SendMessage(LVM_GETTOPINDEX));
    // The timer message is sent by hand, so the test neither waits for a period nor depends on
    // timing. One tick moves the list by one row.
    list.SendMessage(WM_TIMER, xListCtrl::kScrollDownTimer, 0);
    EXPECT_EQ(int(list.SendMessage(LVM_GETTOPINDEX)), before + 1);
    list.SendMessage(WM_TIMER, xListCtrl::kScrollUpTimer, 0);
    EXPECT_EQ(int(list.SendMessage(LVM_GETTOPINDEX)), before);
    Mouse(WM_MOUSEMOVE, RowPoint(1)); // back inside: the timer stops
    EXPECT_EQ(list.GetAutoScroll(), 0);
    // Ends the drag, so the fixture is not torn down in the middle of one.
    Mouse(WM_LBUTTONUP, RowPoint(1));
}

// Each call fetches a picture of the whole window and picks one pixel from it. The picture's DWORD
// has red in bits 16 to 23, whereas a COLORREF has red in the low byte, so the channels are taken
// apart and put together again.
COLORREF Pixel(HWND window, int x, int y) {
    std::vector<DWORD> px;
    int w = 0, h = 0;
    tlx::user::GetWindowPixels(window, &px, &w, &h);
    DWORD p = px[size_t(y * w + x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(ListTest, CustomColoursPaintRowsAndBackground) {
    auto pixel = [&](int x, int y) { return Pixel(list.m_hWnd, x, y); };
    Rows few;
    few[0].text = "a";
    few[1].text = "b";
    rows.MoveClientsTo(&few);
    few.Select(1, true, 0);
    // The selection was made in the model directly; the clients are told here so that the list
    // shows it.
    few.NotifyAll();
    // Taken before the colours are set, to prove below that the later colour is not what was there
    // anyway. The point (250, 180) is right of the 120-pixel column and below both rows.
    COLORREF plainBackground = pixel(250, 180);
    const COLORREF colors[7] = {
        RGB(10, 20, 30), RGB(200, 200, 200), RGB(255, 255, 0), RGB(0, 0, 160), RGB(255, 255, 255), RGB(255, 0, 0), 0};
    list.SetColors(colors);
    // Deliberately different from the first entry of colors, so a plain row and the area outside
    // the rows can be told apart.
    list.SendMessage(LVM_SETBKCOLOR, 0, RGB(40, 40, 40));
    list.Invalidate(TRUE);
    POINT row1 = RowPoint(1);
    EXPECT_EQ(pixel(250, 180), RGB(10, 20, 30)); // outside the rows: colour 1
    EXPECT_NE(plainBackground, RGB(10, 20, 30));
    // x = 100 is still in the first column but well past the single letter, so the pixel is
    // background and not text.
    EXPECT_EQ(pixel(100, row1.y), RGB(0, 0, 160));         // the selected row
    EXPECT_EQ(pixel(100, RowPoint(0).y), RGB(40, 40, 40)); // a plain row in the list's background
}

TEST_F(ListTest, WithSmallImagesTheTextStartsBesideTheImage) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HDC screen = GetDC(nullptr);
    // Made from the screen's context: a fresh memory context holds a monochrome bitmap, and one
    // made compatible with it could not hold blue.
    HBITMAP blue = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, blue);
    RECT all = {0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &all, brush);
    // The bitmap has to be out of the context before ImageList_Add may use it, and the brush must
    // not be deleted while something still selects it.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ImageList_Add(images, blue, nullptr);
    // ImageList_Add copies the picture, so the bitmap is no longer needed.
    DeleteObject(blue);
    list.SetImageList(images, LVSIL_SMALL);
    const COLORREF colors[7] = {
        RGB(40, 40, 40), RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 0, 160), RGB(255, 255, 255), RGB(255, 0, 0), 0};
    list.SetColors(colors);
    // The same colour as the first entry of colors, so in an unselected row a pixel of another
    // colour right of the image can be counted as text.
    list.SendMessage(LVM_SETBKCOLOR, 0, RGB(40, 40, 40));
    list.Invalidate(TRUE);
    RECT row = {};
    list.GetItemRect(3, &row, LVIR_BOUNDS);
    EXPECT_EQ(Pixel(list.m_hWnd, 8, row.top + 8), RGB(0, 0, 255)); // the image at x = 1
    int firstInk = -1;
    // Columns are the outer loop, so the first hit is the leftmost text pixel. The image covers x
    // = 1 to 16, hence the start at 17.
    for (int x = 17; x < 60 && firstInk < 0; ++x)
        for (int y = row.top; y < row.bottom && firstInk < 0; ++y)
            if (Pixel(list.m_hWnd, x, y) != RGB(40, 40, 40))
                firstInk = x;
    // The text may begin at 16 + 3 = 19 at the earliest. The next check allows up to 22, because a
    // letter's first pixel can lie a little inside its cell.
    EXPECT_GE(firstInk, 16 + 3);
    EXPECT_LT(firstInk, 16 + 3 + 4);
    // Taken from the list before it is destroyed, so the control is not left with a dead handle.
    list.SetImageList(nullptr, LVSIL_SMALL);
    ImageList_Destroy(images);
}

} // namespace

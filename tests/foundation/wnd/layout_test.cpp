// The layout memory: window placements and list-view column widths and order, kept per name.
#include "foundation/xAppSettings.h"

#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/comctl/CommCtrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a report-style list view with equal 50-pixel columns, so a width that differs later must
// come from a restore or an explicit set. The list is a child of parent and goes away with it.
HWND MakeList(HWND parent, int columns) {
    InitCommonControls();
    HWND list =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, 0, 0, 300, 100, parent, nullptr, nullptr, nullptr);
    for (int i = 0; i < columns; ++i) {
        LVCOLUMN c = {};
        c.mask = LVCF_WIDTH | LVCF_TEXT;
        c.cx = 50;
        c.pszText = const_cast<LPSTR>("c");
        // The column index travels in wParam. Inserting at 0, 1, 2 and so on keeps index and
        // screen order the same until a test rearranges them.
        SendMessage(list, LVM_INSERTCOLUMN, WPARAM(i), reinterpret_cast<LPARAM>(&c));
    }
    return list;
}

std::vector<int> Widths(HWND list, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(int(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0)));
    return out;
}

std::vector<int> Order(HWND list, int n) {
    // Filled with -1, which is no column's index, so a request that writes nothing cannot pass for
    // a real order.
    std::vector<int> out(size_t(n), -1);
    SendMessage(list, LVM_GETCOLUMNORDERARRAY, WPARAM(n), reinterpret_cast<LPARAM>(out.data()));
    return out;
}

TEST(xAppSettingsLayout, ColumnWidthsAndOrderComeBackOnTheColumnsKept) {
    tlx::test::TopWindow top;
    HWND three = MakeList(top.m_hWnd, 3);
    SendMessage(three, LVM_SETCOLUMNWIDTH, 0, 120);
    SendMessage(three, LVM_SETCOLUMNWIDTH, 2, 33);
    int order[3] = {2, 0, 1};
    SendMessage(three, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
    xAppSettings settings;
    EXPECT_FALSE(settings.RestoreColumns("tracks", three)); // nothing kept yet
    EXPECT_TRUE(settings.StoreColumns("tracks", three));

    HWND five = MakeList(top.m_hWnd, 5);
    // Three columns were kept and five are present: the first three take 120, 50, 33 and the order
    // 2, 0, 1, and the restore still counts as done.
    EXPECT_TRUE(settings.RestoreColumns("tracks", five));
    EXPECT_EQ(Widths(five, 5), (std::vector<int>{120, 50, 33, 50, 50})); // columns 3 and 4 untouched
    std::vector<int> shown = Order(five, 5);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{2, 0, 1}));
    // Placed after the "tracks" store, this shows that a name with nothing kept fails even while
    // another name has an entry.
    EXPECT_FALSE(settings.RestoreColumns("log", five));
}

TEST(xAppSettingsLayout, PlacementsPerName) {
    tlx::test::TopWindow a;
    a.MoveWindow(40, 60, 220, 140);
    xAppSettings settings;
    EXPECT_FALSE(settings.RestorePlacement("main", a.m_hWnd, false)); // nothing kept: the window stays
    RECT r;
    ::GetWindowRect(a.m_hWnd, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_TRUE(settings.StorePlacement("main", a.m_hWnd));
    a.MoveWindow(5, 5, 50, 50);
    EXPECT_TRUE(settings.RestorePlacement("main", a.m_hWnd, false));
    ::GetWindowRect(a.m_hWnd, &r);
    // MoveWindow takes a width and height but the rectangle holds edges: 40 + 220 = 260 and 60 +
    // 140 = 200.
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({40, 60, 260, 200}));
}

} // namespace

// Context menus from command ids, and filling list controls from a list model.
#include "foundation/wnd/xMenu.h"
#include "foundation/wnd/xWndHelper.h"

#include "foundation/xNotifyMap.h"
#include "tests/foundation/wnd/wnd_resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lists a menu by position rather than by id, because separators have no useful id. They appear as
// "-", which keeps their place in the comparison.
std::vector<std::string> Items(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        GetMenuString(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        out.push_back(state & MF_SEPARATOR ? "-" : text);
    }
    return out;
}

TEST(xMenu, CommandsWithStringTableTextsAndSeparators) {
    xMenu menu;
    // The ids are a variable argument list without a count, so kEndOfCommands has to close it.
    EXPECT_TRUE(menu.AppendCommands(ID_TRACK_REMOVE, ID_TRACK_PLAY, ID_TRACK_PROPERTIES, xMenu::kEndOfCommands));
    EXPECT_EQ(Items(menu.GetHandle()), (std::vector<std::string>{"&Remove", "&Play", "P&roperties..."}));
    xMenu gaps;
    // Both 0 and an id without a string-table text become separators.
    gaps.AppendCommands(ID_TRACK_REMOVE, 0, ID_TRACK_PLAY, IDS_NO_SUCH_TEXT, xMenu::kEndOfCommands);
    EXPECT_EQ(Items(gaps.GetHandle()), (std::vector<std::string>{"&Remove", "-", "&Play", "-"}));
    // Separators take up positions: Remove is 0, the separator 1 and Play 2.
    EXPECT_EQ(GetMenuItemID(gaps.GetHandle(), 2), UINT(ID_TRACK_PLAY));

    xMenu drawn(true, true);
    drawn.Append(MF_STRING, 7, "Seven");
    MENUITEMINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfo(drawn.GetHandle(), 7, FALSE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // In an owner-drawn item the text is kept as the item's data, where the drawing code can find
    // it.
    EXPECT_STREQ(reinterpret_cast<LPCSTR>(info.dwItemData), "Seven");

    // Saved before Destroy, so that the check below asks about the original handle.
    HMENU handle = menu.GetHandle();
    menu.Destroy();
    EXPECT_FALSE(IsMenu(handle));
}

TEST(xMenu, TheChosenCommandReachesTheMainWindow) {
    tlx::test::QuietApp app;
    tlx::test::TopWindow main;
    app.m_pMainWnd = &main;
    xMenu menu;
    menu.AppendCommands(ID_TRACK_REMOVE, ID_TRACK_PLAY, xMenu::kEndOfCommands);
    // The keys are queued before Track, which runs its own message loop and returns only when the
    // menu closes. The first Down marks Remove, the second Play, and Return chooses it.
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN})
        tlx::test::PressKey(vk);
    POINT at = {50, 50};
    EXPECT_TRUE(menu.Track(TPM_LEFTBUTTON, nullptr, &at));
    MSG m;
    UINT command = 0;
    // The command is picked out of the thread's queue once Track has returned, so the queue is
    // emptied here and the command for the main window noted on the way.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_COMMAND && m.hwnd == main.m_hWnd)
            command = LOWORD(m.wParam);
        DispatchMessage(&m); // paints too, or they would come back
    }
    EXPECT_EQ(command, UINT(ID_TRACK_PLAY));
    // main is destroyed before app, being declared later, so the pointer is cleared before it
    // would dangle.
    app.m_pMainWnd = nullptr;
}

struct Name : iDisplayItem {
    CString text;
    CString GetDisplayText(int column) override { return column == 0 ? text : CString("other column"); }
};
typedef xNotifyMap<int, int, Name, const Name&> Names;

// Works for combo and list boxes alike, since their text messages both take the index in wParam
// and a buffer in lParam. Neither is told the buffer's size, so texts must stay below 64
// characters.
std::vector<std::string> Entries(HWND control, UINT countMsg, UINT textMsg) {
    std::vector<std::string> out;
    int n = int(SendMessage(control, countMsg, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        SendMessage(control, textMsg, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

TEST(xWndHelper, FillsComboAndListBoxFromTheModel) {
    Names names;
    for (const char* n : {"Mpeg-2", "Cinepak", "Layer II"})
        names[names.GetCount()].text = n;
    tlx::test::TopWindow top;
    HWND combo = CreateWindowEx(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 80, top.m_hWnd,
                                HMENU(ULONG_PTR(11)), nullptr, nullptr);
    HWND list =
        CreateWindowEx(0, "ListBox", "", WS_CHILD, 0, 0, 100, 80, top.m_hWnd, HMENU(ULONG_PTR(12)), nullptr, nullptr);
    // Must be gone after the fill, which shows that the old entries are cleared.
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("left over"));
    xWndHelper helper(top.m_hWnd);
    // A nonzero id picks a child of the helper's window; with 0, as below, the helper's own window
    // is filled.
    EXPECT_TRUE(helper.FillFromList(&names, 11));
    EXPECT_EQ(Entries(combo, CB_GETCOUNT, CB_GETLBTEXT),
              (std::vector<std::string>{"Cinepak", "Layer II", "Mpeg-2"})); // the combo's own order
    EXPECT_TRUE(xWndHelper(list).FillFromList(&names, 0));
    EXPECT_EQ(Entries(list, LB_GETCOUNT, LB_GETTEXT), (std::vector<std::string>{"Mpeg-2", "Cinepak", "Layer II"}));

    InitCommonControls();
    HWND view =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, 0, 0, 100, 80, top.m_hWnd, nullptr, nullptr, nullptr);
    // A report view shows its items through columns, so it needs one before its text is worth
    // reading. Only the width is given, as the title plays no part.
    LVCOLUMN column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 80;
    SendMessage(view, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_TRUE(xWndHelper(view).FillFromList(&names, 0));
    EXPECT_TRUE(xWndHelper(view).FillFromList(&names, 0)); // emptied first, not appended to
    std::vector<std::string> rows;
    for (int i = 0; i < int(SendMessage(view, LVM_GETITEMCOUNT, 0, 0)); ++i) {
        char text[64] = "";
        LVITEM item = {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(view, LVM_GETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Mpeg-2", "Cinepak", "Layer II"}));

    Names empty;
    // A model without entries is a successful fill that leaves the combo empty, not a failure that
    // keeps the old entries.
    EXPECT_TRUE(helper.FillFromList(&empty, 11));
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);

    DestroyWindow(list);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("kept"));
    // The handle is of a window just destroyed: the fill must report failure, and the entry added
    // to the combo shows that no other control was touched.
    EXPECT_FALSE(xWndHelper(list).FillFromList(&names, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 1);
}

} // namespace

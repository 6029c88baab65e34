// The window half of the layout memory: placements of windows and column layouts of list views.
#include "foundation/xAppSettings.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/User.h"

bool xAppSettings::StorePlacement(const char* name, HWND window) {
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement fails unless length holds the structure's size, and so does
    // SetWindowPlacement in RestorePlacement.
    wp.length = sizeof wp;
    if (!GetWindowPlacement(window, &wp))
        return false;
    // The entry is looked up only after the query has succeeded, so a failed call neither creates
    // an entry nor overwrites an earlier one. RestorePlacement uses the same substitute for a null
    // name, so both reach the same entry.
    Placement& kept = m_placements[name ? name : ""];
    kept.flags = wp.flags;
    kept.showCmd = wp.showCmd;
    kept.minPosition = wp.ptMinPosition;
    kept.maxPosition = wp.ptMaxPosition;
    kept.normalPosition = wp.rcNormalPosition;
    return true;
}

bool xAppSettings::RestorePlacement(const char* name, HWND window, bool) {
    const Placement* kept = m_placements.Find(name ? name : "");
    if (!kept)
        return false;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    wp.flags = kept->flags;
    wp.showCmd = kept->showCmd;
    wp.ptMinPosition = kept->minPosition;
    wp.ptMaxPosition = kept->maxPosition;
    wp.rcNormalPosition = kept->normalPosition;
    // Applying showCmd along with the rectangles also brings back a minimized or maximized state,
    // not just the position.
    return SetWindowPlacement(window, &wp) != FALSE;
}

bool xAppSettings::StoreColumns(const char* name, HWND listView) {
    Columns& kept = m_columns[name ? name : ""];
    // A list view has no message that counts its columns, so its header control is asked. Without
    // a header the count is 0 and no column is recorded.
    HWND header = reinterpret_cast<HWND>(SendMessage(listView, LVM_GETHEADER, 0, 0));
    int count = header ? int(SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        LVCOLUMN column = {};
        column.mask = LVCF_WIDTH | LVCF_ORDER;
        SendMessage(listView, LVM_GETCOLUMN, WPARAM(i), reinterpret_cast<LPARAM>(&column));
        kept[i] = Column{column.cx, column.iOrder};
    }
    return true;
}

bool xAppSettings::RestoreColumns(const char* name, HWND listView) {
    Columns* kept = m_columns.Find(name ? name : "");
    if (!kept)
        return false;
    int index = 0;
    // The running index, not the stored key, picks the column. This relies on the map being walked
    // in the order StoreColumns filled it: the first entry goes to column 0, the second to column
    // 1.
    for (auto* c = kept->GetHead(); c; c = c->pNext, ++index) {
        LVCOLUMN column = {};
        column.mask = LVCF_WIDTH | LVCF_ORDER;
        column.cx = c->value.width;
        column.iOrder = c->value.order;
        SendMessage(listView, LVM_SETCOLUMN, WPARAM(index), reinterpret_cast<LPARAM>(&column));
    }
    return true;
}

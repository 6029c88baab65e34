// The list view's state and the helpers its message, input and paint files share.  The list is laid
// out in report view: one row per item, the columns of its header control.
#pragma once

#include "platform/comctl/ComctlInternal.h"

#include <vector>

namespace tlx::comctl::listview {

struct Cell {
    std::string text;
    bool callback = false; // LPSTR_TEXTCALLBACK: the parent supplies the text
};

struct Item {
    std::vector<Cell> cells; // by sub-item
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
    int indent = 0;
};

struct Column {
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
    int image = 0;
};

struct State {
    std::vector<Item> items;    // lists that keep their items
    std::vector<UINT> odStates; // owner-data lists: only the states, one per row
    std::vector<Column> columns;
    HWND header = nullptr;
    HFONT font = nullptr;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF bk = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    COLORREF textBk = CLR_DEFAULT;
    DWORD exStyle = 0;
    int top = 0;     // first row shown
    int xOffset = 0; // pixels scrolled to the right
    int mark = -1;   // selection mark: where a shift-extended range starts
    bool focus = false;
    bool layingOut = false;
    mutable int rowHeight = 0; // 0: measure again (after a new font or small image list)
    // A left or right press on a row, until it turns into a click or a drag.
    bool pressing = false;
    bool rightPress = false;
    int pressItem = -1;
    int pressSub = 0;
    POINT pressPoint{};
    // Typing selects the next item whose text starts with the letters typed in quick succession.
    std::string typed;
    DWORD typedAt = 0;
};

inline bool OwnerData(HWND h) {
    return GetWindowLong(h, GWL_STYLE) & LVS_OWNERDATA;
}
inline int Count(HWND h, const State& s) {
    return static_cast<int>(OwnerData(h) ? s.odStates.size() : s.items.size());
}
inline bool ValidItem(HWND h, const State& s, int i) {
    return i >= 0 && i < Count(h, s);
}
inline UINT StateOfItem(HWND h, const State& s, int i) {
    return OwnerData(h) ? s.odStates[static_cast<size_t>(i)] : s.items[static_cast<size_t>(i)].state;
}

// Geometry
int RowHeight(HWND h, const State& s);
int HeaderHeight(const State& s);
int VisibleRows(HWND h, const State& s); // whole rows that fit
int TotalWidth(const State& s);
RECT ColumnRect(HWND h, const State& s, int column); // list coordinates, rows area height
RECT RowRect(HWND h, const State& s, int item);      // the whole row
std::vector<int> DisplayOrder(const State& s);
void Layout(HWND h, State& s);
void UpdateScrollBars(HWND h, State& s);
void SetTop(HWND h, State& s, int top);
void SetXOffset(HWND h, State& s, int x);
bool EnsureVisible(HWND h, State& s, int item, bool partialOk);
void InvalidateItem(HWND h, const State& s, int item);
// Hit tests: LVHITTESTINFO filled; the item or -1.
int HitTest(HWND h, const State& s, LVHITTESTINFO* info, bool subItems);

// Items and states
void SetItemState(HWND h, State& s, int item, UINT state, UINT mask);
void SetAllStates(HWND h, State& s, UINT state, UINT mask);
void SelectRange(HWND h, State& s, int from, int to);
void SelectOnly(HWND h, State& s, int item);
void FocusItem(HWND h, State& s, int item);
int FocusedItem(HWND h, const State& s);
// The text, image and indent of a cell, from the item or from the parent through LVN_GETDISPINFO.
struct CellInfo {
    std::string text;
    int image = 0;
    int indent = 0;
};
CellInfo GetCell(HWND h, State& s, int item, int subItem, UINT mask);
LRESULT NotifyListView(HWND h, State& s, UINT code, int item, int subItem, UINT newState = 0, UINT oldState = 0,
                       POINT pt = POINT{0, 0});
LRESULT NotifyActivate(HWND h, State& s, UINT code, int item, int subItem, POINT pt);

// Input and painting
LRESULT OnMouse(HWND h, State& s, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnKey(HWND h, State& s, WPARAM vk);
LRESULT OnChar(HWND h, State& s, WPARAM ch);
// LVM_FINDITEM: the first item after `start` (wrapping with LVFI_WRAP) that matches, or -1.
int FindItem(HWND h, State& s, int start, const LVFINDINFO* find);
void Paint(HWND h, State& s, HDC given);

} // namespace tlx::comctl::listview

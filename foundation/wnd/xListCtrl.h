// xListCtrl: a report-style list view that can draw every cell itself in its own colours, lets the user
// reorder rows by dragging (with automatic scrolling), reports cell-level mouse events and turns the
// list's notifications into virtual operations. xDataList binds one to a list model.
#pragma once

#include "platform/mfc/wnd/CListCtrl.h"

#include <vector>

class xHeaderCtrl : public CHeaderCtrl {};

class xListCtrl : public CListCtrl {
public:
    // The colour record of SetColors, in this order.
    enum ColorIndex {
        kBackground,   // the window outside the rows
        kText,         // a normal row's text
        kSelectedText, // a selected row's text
        kSelectedBack, // a selected row's background
        kFocusText,    // the focused or drop-target row's text
        kFocusFrame,   // the focused or drop-target row's frame
        kGridOffset,   // added to a cell's background to give its grid lines; 0: none
        kColorCount
    };
    // Auto-scroll timers.
    static constexpr UINT_PTR kScrollUpTimer = 1;
    static constexpr UINT_PTR kScrollDownTimer = 2;

    xListCtrl();
    ~xListCtrl() override = default;

    // Copies the 7 colours and switches custom drawing and background erasing on for good.
    void SetColors(const COLORREF* colors);
    // Appends a column titled with the string-table text of the id ("Column" without one); its index, or
    // -1 without a header.
    int AddColumn(UINT stringId, int width, int format, int subItem);
    // Sizes the columns so that together they fill the list's client width, less room for a vertical
    // scroll bar, each at least as wide as its heading: the spare width goes to the `stretch` column, or
    // to all in proportion (-1); a width too large is taken from that column first (see ColumnFit.h).
    void FillWidth(int stretch = -1);
    // A column's cells need at least this width (a text they hold, such as a time, and its margin):
    // FillWidth then keeps the column at least as wide as that and its heading.
    void SetLeastWidth(int column, int width);
    // The width of the text in the window's font.
    static int TextWidth(HWND window, LPCSTR text);
    // What a column needs beside its heading's text (the header's margins).
    static constexpr int kHeadingMargin = 12;
    // WM_COMMAND with the list's control id and no control handle to the parent.
    void NotifyParent();
    // The auto-scroll period in milliseconds for a distance in pixels.
    static UINT ScrollPeriod(int distance);

    // The cell operations; the base draws the default way and ignores the rest.
    virtual BOOL OnCustomDrawItem(int /*item*/, int /*subItem*/, HDC, RECT* /*cell*/, int, int) { return FALSE; }
    virtual void ItemCall(int /*item*/, int, int, int, int) {}
    virtual BOOL OnItemMouse(int /*item*/, int /*subItem*/, UINT /*message*/, WPARAM, int /*x*/, int /*y*/) {
        return FALSE;
    }
    virtual void OnItemSelected(int /*item*/, bool /*selected*/) {}
    virtual void OnSelectRange(int /*first*/, int /*last*/, bool /*selected*/) {}
    virtual void OnGetDispInfo(LVITEM* /*request*/) {}
    virtual void OnItemActivate(int /*item*/, int /*subItem*/) {}
    virtual void OnDropItems(int /*index*/) {}
    virtual void OnFocusItem(int /*item*/) {}

    bool IsDragging() const { return m_bDragging; }
    int GetDropTarget() const { return m_nDropTarget; }
    int GetAutoScroll() const { return m_nAutoScroll; }

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COLORREF m_colors[kColorCount];
    bool m_bHasSmallImages = false;
    bool m_bHasNormalImages = false;

private:
    LRESULT OnNotifyReflect(NMHDR* header);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
    void DrawCell(NMLVCUSTOMDRAW* draw);
    bool CellMouse(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool KeyboardContextMenu();
    void BeginDrag(int item);
    void DragMove(POINT pt);
    void EndDrag(POINT pt);
    void SetDropTarget(int row);
    void SetAutoScroll(int distance);
    RECT ListArea();
    int HeadingWidth(int column);
    std::vector<int> m_leastWidths; // by column, set by SetLeastWidth

    bool m_bDragging = false;
    int m_nDragItem = -1;
    int m_nDropTarget = -1;
    xHeaderCtrl m_header;
    bool m_bLeftPending = false;
    bool m_bRightPending = false;
    bool m_bCustomColors = false;
    int m_nColumns = 0;
    int m_nAutoScroll = 0;
};

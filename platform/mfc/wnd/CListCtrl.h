// The framework's wrappers of the list view and header controls (messages only; the controls are the
// common controls').
#pragma once

#include "platform/comctl/CommCtrl.h"
#include "platform/mfc/wnd/CWnd.h"

// Turns method calls into list view and header messages sent to the wrapped window. The classes
// add no data of their own: counts, states and positions are asked from the control at each call,
// so the object must be bound to a window first, by Create or otherwise.
class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
        return (BOOL)SendMessage(HDM_GETITEMRECT, nIndex, (LPARAM)lpRect);
    }
};

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
        // Registers the common control classes; creating a WC_LISTVIEW window before that would
        // fail.
        InitCommonControls();
        return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    void SetItemCountEx(int nItems, DWORD dwFlags = 0) { SendMessage(LVM_SETITEMCOUNT, nItems, dwFlags); }
    HWND GetHeaderWnd() const { return (HWND)SendMessage(LVM_GETHEADER); }
    UINT GetItemState(int nItem, UINT nMask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, nItem, nMask); }
    // Only the bits in nMask change: LVIS_SELECTED in both arguments selects the item, while state
    // 0 with that mask deselects it. An nItem of -1 applies the change to all items.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask) {
        LVITEM item = {};
        item.state = nState;
        item.stateMask = nMask;
        return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
    }
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
        // The message reads the wanted part of the item from left before overwriting the rectangle
        // with the result.
        lpRect->left = (LONG)nCode;
        return (BOOL)SendMessage(LVM_GETITEMRECT, nItem, (LPARAM)lpRect);
    }
    // The search starts after nItem, so -1 includes the first item; -1 is also the result when
    // nothing matches.
    int GetNextItem(int nItem, int nFlags) const {
        return (int)SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0));
    }
    BOOL RedrawItems(int nFirst, int nLast) { return (BOOL)SendMessage(LVM_REDRAWITEMS, nFirst, nLast); }
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
    BOOL Scroll(int dx, int dy) { return (BOOL)SendMessage(LVM_SCROLL, dx, dy); }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    int SubItemHitTest(LVHITTESTINFO* pInfo) { return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)pInfo); }
    // The caller fills in pt; the control writes the flags and item index back into the same
    // structure.
    int HitTest(LVHITTESTINFO* pInfo) const { return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)pInfo); }
    HIMAGELIST SetImageList(HIMAGELIST hList, int nImageList) {
        return (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, nImageList, (LPARAM)hList);
    }
    HIMAGELIST GetImageList(int nImageList) const { return (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, nImageList); }
};

// xDataList: an owner-data list view bound to a list model as one of its views. It asks the model for
// every cell, mirrors the model's selection and current item and passes every user action to the model.
#pragma once

#include "foundation/wnd/xListCtrl.h"
#include "foundation/xDisplayItems.h"

class xDataList : public xListCtrl, public iMapClient {
public:
    // The command the Delete key sends to the owner (who may refuse it through its state request).
    static constexpr UINT kRemoveCommand = 1081;

    xDataList() = default;
    ~xDataList() override;

    // The shell's system image lists as the normal and small lists, shared (never destroyed here).
    bool UseSystemImageLists();
    // 0: the normal list, 1: the small one; the matching flag follows whether a list was given.
    void SetImageList(HIMAGELIST list, int which);

    BOOL OnCustomDrawItem(int item, int subItem, HDC hdc, RECT* cell, int, int) override;
    void ItemCall(int item, int a, int b, int c, int d) override;
    BOOL OnItemMouse(int item, int subItem, UINT message, WPARAM wParam, int x, int y) override;
    void OnItemSelected(int item, bool selected) override;
    void OnSelectRange(int first, int last, bool selected) override;
    void OnGetDispInfo(LVITEM* request) override;
    void OnItemActivate(int item, int subItem) override;
    void OnDropItems(int index) override;
    void OnFocusItem(int item) override;

    void OnCount(int count) override;
    void Refresh() override;
    void OnPos(int position) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    void PreSubclassWindow() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Detach();
    // Sets the selection of the rows (of the first count) where the list and the model differ;
    // true when any was set.
    bool SetDifferingSelection(int count);
};

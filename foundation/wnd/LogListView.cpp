#include "foundation/wnd/LogListView.h"

HIMAGELIST PrepareLogList(xDataList& list, const CString* titles) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 3, 1);
    for (LPCSTR icon : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) // the image index is the level
        ImageList_AddIcon(images, LoadIcon(nullptr, icon));
    list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP,
                     LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    struct {
        const char* title;
        int format, width;
    } columns[] = {{"Description", LVCFMT_LEFT, 400}, {"Error", LVCFMT_LEFT, 150}, {"Time", LVCFMT_CENTER, 50}};
    int index = 0;
    for (const auto& c : columns) {
        LVCOLUMN column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = c.format;
        column.cx = c.width;
        column.pszText = const_cast<LPSTR>(titles && !titles[index].IsEmpty() ? (LPCSTR)titles[index] : c.title);
        column.iSubItem = index;
        list.SendMessage(LVM_INSERTCOLUMN, WPARAM(index++), reinterpret_cast<LPARAM>(&column));
    }
    list.SetImageList(images, LVSIL_SMALL);
    list.SetImageList(images, LVSIL_NORMAL);
    list.ModifyStyle(0, LVS_SHAREIMAGELISTS); // the owner destroys the image list
    return images;
}

#include "foundation/wnd/LogListView.h"

#include "resources/ErrorDialogIds.h"

#include "platform/mfc/CTime.h"

HIMAGELIST PrepareLogList(xDataList& list) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 3, 1);
    for (LPCSTR icon : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR}) // the image index is the level
        ImageList_AddIcon(images, LoadIcon(nullptr, icon));
    list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP,
                     LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    struct {
        UINT id;
        const char* title; // when the string table of the language has none
        int format, width;
    } columns[] = {{IDS_LOG_DESCRIPTION, "Description", LVCFMT_LEFT, 400},
                   {IDS_LOG_ERROR, "Error", LVCFMT_LEFT, 150},
                   {IDS_LOG_TIME, "Time", LVCFMT_CENTER, 50}};
    int index = 0;
    for (const auto& c : columns) {
        CString title;
        if (!title.LoadString(c.id) || title.IsEmpty())
            title = c.title;
        LVCOLUMN column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = c.format;
        column.cx = c.width;
        column.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(title));
        column.iSubItem = index;
        list.SendMessage(LVM_INSERTCOLUMN, WPARAM(index++), reinterpret_cast<LPARAM>(&column));
    }
    // The time column shows a whole time (its texts are all of one length in a language).
    const CString sample = CTime::GetCurrentTime().Format("%c");
    list.SetLeastWidth(2, xListCtrl::TextWidth(list.m_hWnd, sample) + xListCtrl::kHeadingMargin);
    list.FillWidth(0); // the description takes the width the others leave
    list.SetImageList(images, LVSIL_SMALL);
    list.SetImageList(images, LVSIL_NORMAL);
    list.ModifyStyle(0, LVS_SHAREIMAGELISTS); // the owner destroys the image list
    return images;
}

/*
 * Shows a model's rows in a virtual list view that stores no row contents itself. User actions
 * such as selecting, activating, dropping and moving the focus are passed to the model, and the
 * control asks the model for text and images when it needs them. In the other direction OnCount,
 * OnPos and Refresh bring the control's row count, focus and selection into line with the model.
 * Most handlers do nothing while no model is attached.
 */
#include "foundation/wnd/xDataList.h"

#include "platform/comctl/ShellFileInfo.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

// A list whose window was never created gets no PostNcDestroy, so the destructor has to detach as
// well.
xDataList::~xDataList() {
    Detach();
}

void xDataList::Detach() {
    if (m_pModel)
        m_pModel->Attach(this, false);
}

BOOL xDataList::PreCreateWindow(CREATESTRUCT& cs) {
    // Owner data can only be chosen when the control is created; the style cannot be switched on
    // afterwards.
    cs.style |= LVS_OWNERDATA;
    return xListCtrl::PreCreateWindow(cs);
}

void xDataList::PostNcDestroy() {
    // Detached before the base call, since a derived cleanup there may end the object's life.
    Detach();
    xListCtrl::PostNcDestroy();
}

bool xDataList::UseSystemImageLists() {
    // SHGFI_USEFILEATTRIBUTES means no such file has to exist. The name is only a means to get the
    // return value, which is the handle of the system image list.
    SHFILEINFO info = {};
    auto large =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfo(".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                                   SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_LARGEICON));
    auto small =
        reinterpret_cast<HIMAGELIST>(SHGetFileInfo(".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                                   SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON));
    // Without this style the list view would destroy its image lists along with itself, but these
    // belong to the system.
    ModifyStyle(0, LVS_SHAREIMAGELISTS);
    CListCtrl::SetImageList(large, LVSIL_NORMAL);
    CListCtrl::SetImageList(small, LVSIL_SMALL);
    m_bHasNormalImages = m_bHasSmallImages = true;
    return true;
}

void xDataList::SetImageList(HIMAGELIST list, int which) {
    CListCtrl::SetImageList(list, which);
    // Lists of other kinds, such as state images, leave both flags alone; a null list clears its
    // flag.
    if (which == LVSIL_NORMAL)
        m_bHasNormalImages = list != nullptr;
    else if (which == LVSIL_SMALL)
        m_bHasSmallImages = list != nullptr;
}

BOOL xDataList::OnCustomDrawItem(int item, int subItem, HDC hdc, RECT* cell, int, int) {
    if (!m_pModel)
        return FALSE;
    xDrawRequest request;
    request.position = item;
    request.column = subItem;
    request.hdc = hdc;
    // Copied, so a change the model makes to the request's rectangle does not reach the caller's
    // cell.
    request.rect = *cell;
    return m_pModel->DrawItem(&request);
}

void xDataList::ItemCall(int item, int a, int b, int c, int d) {
    if (m_pModel)
        m_pModel->ItemCall(item, a, b, c, d);
}

BOOL xDataList::OnItemMouse(int item, int subItem, UINT message, WPARAM wParam, int x, int y) {
    if (!m_pModel)
        return FALSE;
    xMouseRequest request;
    request.position = item;
    request.column = subItem;
    request.message = message;
    request.wParam = wParam;
    request.x = x;
    request.y = y;
    return m_pModel->OnItemMouse(&request);
}

void xDataList::OnItemSelected(int item, bool selected) {
    if (m_pModel)
        m_pModel->Select(item, selected, 0);
}

void xDataList::OnSelectRange(int first, int last, bool selected) {
    if (!m_pModel)
        return;
    int count = m_pModel->GetCount();
    if (count <= 0)
        return;
    // Clamping comes before the casts to UINT, where -1 would turn into a huge index. With 10
    // rows, -1 to 12 becomes 0 to 9, while 12 to 15 becomes 12 to 9 and is dropped.
    first = first < 0 ? 0 : first;
    last = last >= count ? count - 1 : last;
    if (first <= last)
        m_pModel->SelectRange(UINT(first), UINT(last), selected, 0);
}

void xDataList::OnGetDispInfo(LVITEM* request) {
    // The control's row count and the model's are separate, so a request may name a row the model
    // no longer has.
    if (!m_pModel || request->iItem < 0 || request->iItem >= m_pModel->GetCount())
        return;
    if ((request->mask & LVIF_TEXT) && request->pszText && request->cchTextMax > 0) {
        // Into the request's own buffer: no text of one row is shared with the next request.
        CString text = m_pModel->GetItemText(request->iItem, request->iSubItem);
        size_t n = std::min<size_t>(size_t(text.GetLength()), size_t(request->cchTextMax - 1));
        std::memcpy(request->pszText, LPCSTR(text), n);
        request->pszText[n] = '\0';
    }
    request->iImage = m_pModel->GetItemImage(request->iItem, request->iSubItem);
    request->iIndent = m_pModel->GetItemIndent(request->iItem, request->iSubItem);
}

void xDataList::OnItemActivate(int item, int subItem) {
    if (!m_pModel)
        return;
    m_pModel->ActivateItem(item, subItem);
    // Activation may have changed what the row shows, and the control asks for it again only when
    // it redraws.
    RedrawItems(item, item);
}

void xDataList::OnDropItems(int index) {
    if (m_pModel)
        m_pModel->MoveSelected(UINT(index));
}

void xDataList::OnFocusItem(int item) {
    if (m_pModel)
        m_pModel->SetPos(item, 0);
}

void xDataList::OnCount(int count) {
    // The count must be set first, because Refresh reads it back from the control to decide which
    // rows to compare.
    SetItemCountEx(count, 0);
    Refresh();
}

void xDataList::Refresh() {
    if (!m_pModel || !m_hWnd)
        return;
    int count = GetItemCount();
    // Only the rows whose selection differs from the model's are set, so a long list is brought in
    // line without a message per row. A handler told of a change may change other rows, so the
    // comparison is made again after a pass that changed something.
    for (int pass = 0; pass < 3 && SetDifferingSelection(count); ++pass)
        count = GetItemCount();
    int current = m_pModel->GetPos();
    // A position of -1, or one beyond the rows, sets no focus and does not scroll: position 30 in
    // a list of 20 is skipped.
    if (current >= 0 && current < count) {
        SetItemState(current, LVIS_FOCUSED, LVIS_FOCUSED);
        EnsureVisible(current, FALSE);
    }
    if (count > 0)
        RedrawItems(0, count - 1);
}

// Returns whether any row was set, which tells Refresh to compare again; its limit of three passes
// stops handlers that keep changing rows from looping forever. If the control shows rows 2 and 5
// selected and the model wants 5 and 7, row 2 is cleared, row 7 is set, row 5 is not touched, and
// the result is true.
bool xDataList::SetDifferingSelection(int count) {
    // The shown selection is recorded completely before the first change, so changing rows cannot
    // disturb the search.
    std::vector<bool> shown(static_cast<size_t>(std::max(0, count)), false);
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0 && i < count; i = GetNextItem(i, LVNI_SELECTED)) {
        if (shown[static_cast<size_t>(i)])
            break; // the search came round again
        shown[static_cast<size_t>(i)] = true;
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        // Without a model no row is wanted, so whatever is selected gets cleared.
        const bool wanted = m_pModel && m_pModel->IsSelected(i);
        if (wanted != shown[static_cast<size_t>(i)]) {
            SetItemState(i, wanted ? LVIS_SELECTED : 0, LVIS_SELECTED);
            changed = true;
        }
    }
    return changed;
}

void xDataList::OnPos(int position) {
    if (!m_hWnd)
        return;
    int focused = GetNextItem(-1, LVNI_FOCUSED);
    // The mask names only the focus bit, so moving the focus leaves the selection as it is.
    if (focused >= 0)
        SetItemState(focused, 0, LVIS_FOCUSED);
    SetItemState(position, LVIS_FOCUSED, LVIS_FOCUSED);
}

LRESULT xDataList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // SendMessage returns only after the parent has dealt with the command; the key then still
    // goes to the base class.
    if (message == WM_KEYDOWN && wParam == VK_DELETE && m_pModel) {
        // Through the owner's command and its state request, so the owner can refuse it.
        ::SendMessage(::GetParent(m_hWnd), WM_COMMAND, kRemoveCommand, 0);
    }
    return xListCtrl::WindowProc(message, wParam, lParam);
}

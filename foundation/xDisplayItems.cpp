/*
 * Implements the behaviour that the list models share: a registry of attached views and the
 * forwarding of row requests to items. Rows, count and position come from the derived class
 * through GetItem, GetCount, GetPos and SetPos, so the list itself is not held here. Changes
 * travel outward to the views through ForEachView, while questions about a row go to the item at
 * that position. A registered view's model pointer must agree with the registry, so Attach,
 * MoveClientsTo and the destructor change both sides. Row calls use the result of GetItem
 * directly, so callers pass positions that name an item.
 */
#include "foundation/xDisplayItems.h"

#include "foundation/DebugTrace.h"

#include <cstring>

int iDisplayItem::Compare(iDisplayItem* other, int column) {
    CString a = GetDisplayText(column);
    // A null item compares as empty text, so it sorts before an item with any text.
    CString b = other ? other->GetDisplayText(column) : CString();
    int c = std::strcmp(a, b); // strcmp compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

xDisplayItems::~xDisplayItems() {
    // Views may outlive the model; without this they would keep a pointer to a destroyed object.
    ForEachView([](iMapClient* view) { view->m_pModel = nullptr; });
}

void xDisplayItems::NotifyAll() {
    ForEachView([this](iMapClient* view) {
        // The count goes first, so a view knows the new number of rows when Refresh runs.
        view->OnCount(GetCount());
        view->Refresh();
    });
}

void xDisplayItems::NotifyCount() {
    int count = GetCount();
    ForEachView([count](iMapClient* view) { view->OnCount(count); });
}

BOOL xDisplayItems::Attach(iMapClient* view, bool attach) {
    if (!view)
        return FALSE;
    if (attach) {
        // The view pointer is the key, so attaching the same view again keeps a single entry.
        m_mapViews[view] = view;
        view->m_pModel = this;
        view->OnCount(GetCount());
        view->Refresh();
        return TRUE;
    }
    // A view not registered here keeps its pointer, which may name another model.
    if (!m_mapViews.RemoveKey(view))
        return FALSE;
    view->m_pModel = nullptr;
    return TRUE;
}

BOOL xDisplayItems::MoveClientsTo(iMapServer* other) {
    // Moving to itself would re-attach the views and then lose them all in RemoveAll below.
    if (other == this)
        return FALSE;
    ForEachView([other](iMapClient* view) {
        // The other model's Attach overwrites the view's pointer, so the registry here can be
        // emptied afterwards without touching the views.
        if (other)
            other->Attach(view, true);
        else
            view->m_pModel = nullptr;
    });
    m_mapViews.RemoveAll();
    return TRUE;
}

BOOL xDisplayItems::MoveSelected(UINT) {
    ForEachView([](iMapClient* view) { view->Refresh(); });
    return TRUE;
}

void xDisplayItems::ActivateItem(int position, int argument) {
    GetItem(position)->Activate(argument);
    ForEachView([position](iMapClient* view) { view->OnItemChanged(position); });
}

int xDisplayItems::ItemCall(int position, int a, int b, int c, int d) {
    return GetItem(position)->Reserved8(a, b, c, d);
}

int xDisplayItems::DrawItem(xDrawRequest* request) {
    return GetItem(request->position)->Draw(request);
}

int xDisplayItems::OnItemMouse(xMouseRequest* request) {
    return GetItem(request->position)->OnMouse(request);
}

BOOL xDisplayItems::Next() {
    int pos = GetPos();
    // With 3 items, position 2 is the last and is refused, while -1 moves to 0. An empty list
    // makes the limit -1, which refuses -1 as well.
    if (pos >= GetCount() - 1)
        return FALSE;
    SetPos(pos + 1, 0);
    return TRUE;
}

BOOL xDisplayItems::Prev() {
    int pos = GetPos();
    if (pos <= 0)
        return FALSE;
    SetPos(pos - 1, 0);
    return TRUE;
}

CString xDisplayItems::GetItemText(int position, int column) {
    return GetItem(position)->GetDisplayText(column);
}

int xDisplayItems::GetItemImage(int position, int column) {
    return GetItem(position)->GetImageIndex(column);
}

CString xDisplayItems::FillItemText(int position, xTextRequest* request) {
    request->text = GetItem(position)->GetDisplayText(request->column);
    return request->text;
}

BOOL xDisplayItems::UpdateData(int argument, int mode) {
    BOOL changed = FALSE;
    int count = GetCount();
    // There is no early exit: each item taking part is updated, and one change is enough for TRUE.
    for (int i = 0; i < count; ++i)
        if (Takes(i, mode) && GetItem(i)->UpdateData(argument))
            changed = TRUE;
    return changed;
}

namespace {

// Combines one item's value into the accumulator by the accumulator's type.
void Accumulate(PropertyValue* acc, const PropertyValue& item, int id) {
    // Numbers add up, but WidthHeight keeps the larger of each part: (10, 40) met by (30, 20)
    // gives (30, 40).
    switch (acc->type) {
    case PropertyValue::Int32:
        *static_cast<int32_t*>(acc->value) += *static_cast<const int32_t*>(item.value);
        break;
    case PropertyValue::Double:
        *static_cast<double*>(acc->value) += *static_cast<const double*>(item.value);
        break;
    case PropertyValue::Int64:
        DbgTrace(2, "dispGetPropertyBig(%d) = %I64d", id,
                 static_cast<LONGLONG>(*static_cast<const int64_t*>(item.value)));
        *static_cast<int64_t*>(acc->value) += *static_cast<const int64_t*>(item.value);
        break;
    case PropertyValue::WidthHeight: {
        int32_t* sum = static_cast<int32_t*>(acc->value);
        const int32_t* v = static_cast<const int32_t*>(item.value);
        for (int i = 0; i < 2; ++i)
            if (sum[i] < v[i])
                sum[i] = v[i];
        break;
    }
    default:
        break;
    }
}

} // namespace

BOOL xDisplayItems::dispGetPropertyBig(PropertyValue* accumulator, int id, int, int mode) {
    int count = GetCount();
    if (count == 0 || !accumulator)
        return FALSE;
    BOOL any = FALSE;
    for (int i = 0; i < count; ++i) {
        if (!Takes(i, mode))
            continue;
        PropertyValue local;
        local.type = accumulator->type;
        if (!GetItem(i)->GetProperty(&local, id) || !local.value)
            continue;
        // Set before the type check, so TRUE means some item had a value, even if nothing was
        // added to the accumulator.
        any = TRUE;
        // A value the item declares as another type is never read as the accumulator's type
        // (a 32-bit variable read as 64 bits would read past it).
        if (accumulator->value && local.type == accumulator->type)
            Accumulate(accumulator, local, id);
    }
    return any;
}

// The list-model side of the containers: iMapClient is a view that a model tells about
// changes, iMapServer the model's interface, and xDisplayItems the base every model
// derives from (view registry, per-row forwarding to the items, sums over properties).
#pragma once

#include "foundation/iDisplayItem.h"
#include "foundation/xMap.h"

class iMapServer;

class iMapClient {
public:
    virtual ~iMapClient() = default;
    // The selection flag of the item at the position is about to be set or cleared.
    virtual void OnSelect(int /*position*/) {}
    virtual void OnCount(int /*count*/) {}
    virtual void Refresh() {}
    virtual void OnPos(int /*position*/) {}
    virtual void OnItemChanged(int /*position*/) {}

    // The model this view is attached to; set and cleared only by the model.
    iMapServer* m_pModel = nullptr;
};

class iMapServer {
public:
    virtual int GetCount() = 0;
    virtual BOOL SetPos(int position, int ignored) = 0;
    virtual int GetPos() = 0;
    virtual void NotifyAll() = 0;
    virtual BOOL Attach(iMapClient* view, bool attach) = 0;
    virtual BOOL Reserved5(int, int) = 0;
    virtual BOOL MoveClientsTo(iMapServer* other) = 0;
    virtual BOOL IsSelected(int position) = 0;
    virtual BOOL SelectRange(UINT first, UINT last, bool select, int ignored) = 0;
    virtual BOOL Select(int position, bool select, int ignored) = 0;
    virtual BOOL RemoveSelected(int ignored) = 0;
    virtual BOOL MoveSelected(UINT position) = 0;
    virtual void ActivateItem(int position, int argument) = 0;
    virtual int ItemCall(int position, int a, int b, int c, int d) = 0;
    virtual int DrawItem(xDrawRequest* request) = 0;
    virtual int OnItemMouse(xMouseRequest* request) = 0;
    virtual BOOL Next() = 0;
    virtual BOOL Prev() = 0;
    virtual CString GetItemText(int position, int column) = 0;
    virtual int GetItemImage(int position, int column) = 0;
    virtual int GetItemIndent(int position, int column) = 0;
    virtual CString FillItemText(int position, xTextRequest* request) = 0;
    virtual BOOL dispGetPropertyBig(PropertyValue* accumulator, int id, int ignored, int mode) = 0;
    virtual void SortByColumn(int column) = 0;
    virtual BOOL UpdateData(int argument, int mode) = 0;
    virtual iDisplayItem* GetItem(int position) = 0;
    virtual ~iMapServer() = default;
};

class xDisplayItems : public iMapServer, public iArchiveItem {
public:
    xDisplayItems() = default;
    xDisplayItems(const xDisplayItems&) = delete;
    xDisplayItems& operator=(const xDisplayItems&) = delete;
    // Clears the model pointer of every attached view; views are not notified.
    ~xDisplayItems() override;

    void NotifyAll() override;
    BOOL Attach(iMapClient* view, bool attach) override;
    BOOL Reserved5(int, int) override { return FALSE; }
    BOOL MoveClientsTo(iMapServer* other) override;
    BOOL MoveSelected(UINT position) override;
    void ActivateItem(int position, int argument) override;
    int ItemCall(int position, int a, int b, int c, int d) override;
    int DrawItem(xDrawRequest* request) override;
    int OnItemMouse(xMouseRequest* request) override;
    BOOL Next() override;
    BOOL Prev() override;
    CString GetItemText(int position, int column) override;
    int GetItemImage(int position, int column) override;
    int GetItemIndent(int, int) override { return 0; }
    CString FillItemText(int position, xTextRequest* request) override;
    BOOL dispGetPropertyBig(PropertyValue* accumulator, int id, int ignored, int mode) override;
    BOOL UpdateData(int argument, int mode) override;

    // Tells every view the current count.
    void NotifyCount();

    // A list may keep its stored elements unread until they are first needed (see xNotifyMap); a model
    // that cannot is always complete.
    virtual void DeferLoads(bool) {}
    virtual bool LoadPending() const { return false; }
    // Reads whatever waits; false when the last load proved damaged.
    virtual bool CompleteLoading() { return true; }
    int GetViewCount() const { return m_mapViews.GetCount(); }

protected:
    // Calls `fn` on every attached view in attach order.
    template <class FN> void ForEachView(FN fn) {
        for (auto* p = m_mapViews.GetHead(); p;) {
            auto* next = p->pNext;
            fn(p->value);
            p = next;
        }
    }
    // True when the item at the position takes part under the mode (0 all, 1 selected).
    bool Takes(int position, int mode) { return mode == 0 || (mode == 1 && IsSelected(position)); }

    xMap<iMapClient*, iMapClient*, iMapClient*, iMapClient*> m_mapViews;
};

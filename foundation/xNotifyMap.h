// xNotifyMap: the program's list model.  An xMap whose values are display items and
// which is also an xDisplayItems, so list views bind to it directly: positions come from
// the map's position index, the selection lives in the elements' flags, the views hear
// of count changes, and the whole list stores itself as one "content" value.
//
// A long stored list need not be read on the way to the first window: while loads are deferred, a load
// keeps the "content" bytes (taken out of the archive, which is read once) and reads the elements at
// CompleteLoading(), which every change through the list model does first. Until then the list is empty
// to its views and stores the kept bytes as they were read, so a save made meanwhile loses nothing.
#pragma once

#include "foundation/xArchive.h"
#include "foundation/xDisplayItems.h"
#include "foundation/xMap.h"

#include "platform/mfc/CMemFile.h"

#include <memory>
#include <type_traits>
#include <vector>

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class xNotifyMap : public xMap<KEY, ARG_KEY, VALUE, ARG_VALUE>, public xDisplayItems {
    typedef xMap<KEY, ARG_KEY, VALUE, ARG_VALUE> Map;

public:
    typedef typename Map::CAssoc CAssoc;

    xNotifyMap() : Map(10) {}
    ~xNotifyMap() override = default;

    using Map::Serialize;
    using Map::SetPos;

    // Map operations that tell the views about a changed count.
    virtual void RemoveAll() {
        CompleteLoading();
        Map::RemoveAll();
        ForEachView([](iMapClient* view) { view->OnCount(0); });
    }
    virtual VALUE& operator[](ARG_KEY key) {
        CompleteLoading();
        bool created = false;
        CAssoc* node = Map::GetOrAddAssoc(key, &created);
        if (created)
            NotifyCount();
        return node->value;
    }

    // List model.
    int GetCount() override { return this->m_nCount; }
    int GetPos() override { return this->m_nCurPos; }
    iDisplayItem* GetItem(int position) override { return ItemOf(this->GetAssocAtPos(position)); }
    BOOL IsSelected(int position) override {
        if (position < 0 || position >= this->m_nCount)
            return FALSE;
        return this->GetAssocAtPos(position)->selected != 0;
    }
    BOOL Select(int position, bool select, int) override {
        CompleteLoading();
        if (position < 0 || position >= this->m_nCount)
            return FALSE;
        ForEachView([position](iMapClient* view) { view->OnSelect(position); });
        CAssoc* node = this->GetAssocAtPos(position);
        if ((node->selected != 0) == select)
            return FALSE;
        this->SetSelected(node, select);
        return TRUE;
    }
    // The range is taken in either order and clamped to the model.
    BOOL SelectRange(UINT first, UINT last, bool select, int) override {
        CompleteLoading();
        if (this->m_nCount == 0)
            return FALSE;
        UINT lo = first < last ? first : last;
        UINT hi = first < last ? last : first;
        UINT end = static_cast<UINT>(this->m_nCount - 1);
        if (lo > end)
            return FALSE;
        if (hi > end)
            hi = end;
        int before = this->m_nSelected;
        for (UINT i = lo; i <= hi; ++i)
            this->SetSelected(this->GetAssocAtPos(static_cast<int>(i)), select);
        return before != this->m_nSelected;
    }
    BOOL SetPos(int position, int) override;
    // Removes every selected element, each unlinked as itself (keys may repeat).
    BOOL RemoveSelected(int) override {
        CompleteLoading();
        for (CAssoc* p = this->m_pHead; p && this->m_nSelected > 0;) {
            CAssoc* next = p->pNext;
            if (p->selected)
                this->RemoveAssoc(p);
            p = next;
        }
        this->UpdateIndex(true);
        NotifyCount();
        return TRUE;
    }
    BOOL MoveSelected(UINT position) override {
        CompleteLoading();
        BOOL moved = Map::MoveSelected(position);
        if (moved)
            ForEachView([](iMapClient* view) { view->Refresh(); });
        return moved;
    }
    void SortByColumn(int column) override {
        CompleteLoading();
        this->m_pfnKeyCompare = nullptr;
        this->SetValueComparator(&xNotifyMap::CompareByColumn, column);
        if (this->m_nCount > 0)
            this->UpdateIndex(false);
    }
    static int CompareByColumn(VALUE* a, VALUE* b, LPARAM column) {
        return ItemOf(a)->Compare(ItemOf(b), static_cast<int>(column));
    }

    // The whole list as the byte value "content" of the archive. A list whose stored form is larger than
    // the limit (at most what an entry holds) is not stored: the archive throws bufferFull and keeps its
    // earlier "content".
    void Serialize(iArchive* archive) override;
    void LimitStoredSize(size_t bytes) { m_storedLimit = bytes; }

    void DeferLoads(bool defer) override { m_deferLoads = defer; }
    bool LoadPending() const override { return m_kept != nullptr; }
    // Reads the kept elements, then tells the views. False when the last load's bytes proved damaged: the
    // list is then empty.
    bool CompleteLoading() override;

protected:
    // Called once the elements of a load have been read (at once or when completed).
    virtual void OnLoaded() {}

private:
    void ReadElements(BYTE* bytes, size_t size);

    // One element's display item as a nested archive in the list's stream.
    static void SerializeItem(CArchive& ar, VALUE& item);
    static iDisplayItem* ItemOf(VALUE* value) { return static_cast<iDisplayItem*>(value); }
    static iDisplayItem* ItemOf(CAssoc* node) { return ItemOf(&node->value); }
    size_t m_storedLimit = xArchive::kMaxValueBytes;
    bool m_deferLoads = false;
    bool m_damaged = false;
    std::shared_ptr<BYTE> m_kept; // the stored elements of a load not yet read (read only)
    size_t m_keptSize = 0;

    static iMapServer* ModelOf(CAssoc* node) {
        if constexpr (std::is_polymorphic_v<VALUE>)
            return node ? dynamic_cast<iMapServer*>(&node->value) : nullptr;
        else
            return nullptr;
    }
};

template <class K, class AK, class V, class AV> BOOL xNotifyMap<K, AK, V, AV>::SetPos(int position, int) {
    CompleteLoading();
    iMapServer* oldModel = ModelOf(this->m_pCurrent);
    if (!Map::SetPos(position))
        return FALSE;
    ItemOf(this->m_pCurrent)->Reserved5(1, 0);
    // Views of the old current element's detail list follow the new current element.
    if (oldModel)
        oldModel->MoveClientsTo(ModelOf(this->m_pCurrent));
    return TRUE;
}

template <class K, class AK, class V, class AV> void xNotifyMap<K, AK, V, AV>::Serialize(iArchive* archive) {
    if (archive->IsStoring()) {
        if (m_kept) { // not read yet, so unchanged
            const int size = xArchive::StorableSize(m_keptSize, "content", m_storedLimit);
            archive->SetData("content", m_kept.get(), size);
            return;
        }
        CMemFile file(1024);
        {
            CArchive ar(&file, CArchive::store, 4096);
            this->SerializeElements(ar, &xNotifyMap::SerializeItem);
            ar.Close();
        }
        const int size = xArchive::StorableSize(static_cast<size_t>(file.GetLength()), "content", m_storedLimit);
        std::vector<BYTE> bytes(static_cast<size_t>(size));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        archive->SetData("content", bytes.data(), size);
        return;
    }
    int size = archive->GetData("content", nullptr, 0);
    m_kept.reset();
    m_damaged = false;
    RemoveAll();
    // A list that was never stored (no or an empty "content" value) loads as an empty list.
    if (size <= 0) {
        OnLoaded();
        return;
    }
    // Read where the archive holds the bytes, which a deferred load takes to keep; a copy (not cleared
    // first: it is filled at once) only from an archive that lends none.
    std::shared_ptr<BYTE> copy;
    BYTE* bytes = archive->GetDataPtr("content");
    if (bytes && m_deferLoads) {
        int taken = 0;
        copy = archive->TakeData("content", taken);
        bytes = copy.get();
    } else if (!bytes) {
        copy = std::shared_ptr<BYTE>(new BYTE[static_cast<size_t>(size)], std::default_delete<BYTE[]>());
        archive->GetData("content", copy.get(), size);
        bytes = copy.get();
    }
    if (m_deferLoads) {
        m_kept = std::move(copy);
        m_keptSize = static_cast<size_t>(size);
        return;
    }
    ReadElements(bytes, static_cast<size_t>(size));
}

template <class K, class AK, class V, class AV> void xNotifyMap<K, AK, V, AV>::ReadElements(BYTE* bytes, size_t size) {
    CMemFile file(bytes, static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load, 4096);
    this->SerializeElements(ar, &xNotifyMap::SerializeItem);
    OnLoaded();
}

template <class K, class AK, class V, class AV> bool xNotifyMap<K, AK, V, AV>::CompleteLoading() {
    if (m_kept) {
        const std::shared_ptr<BYTE> bytes = std::move(m_kept);
        try {
            ReadElements(bytes.get(), m_keptSize);
        } catch (CArchiveException* e) {
            e->Delete();
            m_damaged = true;
            Map::RemoveAll(); // a damaged list starts empty, as a damaged file does
        }
        NotifyAll();
    }
    return !m_damaged;
}

template <class K, class AK, class V, class AV> void xNotifyMap<K, AK, V, AV>::SerializeItem(CArchive& ar, V& item) {
    xArchive value(nullptr); // unbound: closing it only frees it
    if (ar.IsStoring()) {
        value.SetStoring(1);
        ItemOf(&item)->Serialize(&value);
        value.Serialize(ar);
    } else {
        value.SetStoring(0);
        value.Serialize(ar);
        ItemOf(&item)->Serialize(&value);
    }
}

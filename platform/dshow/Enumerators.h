// Snapshot enumerators: pins, filters and monikers (interface pointers, one reference each) and
// media types (copies). A snapshot never goes out of sync with what it was taken from.
#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaType.h"

#include <vector>

namespace tlx::dshow {

// Walks a fixed list of interface pointers for any COM enumerator whose Next, Skip, Reset and
// Clone have these shapes; kIid is the one interface it answers to besides IUnknown.
template <class IEnum, class Item, const IID& kIid> class CEnumInterfaces final : public IEnum {
public:
    // Takes a reference on each item.
    explicit CEnumInterfaces(std::vector<Item*> items, size_t pos = 0) : m_items(std::move(items)), m_pos(pos) {
        for (Item* p : m_items)
            p->AddRef();
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == kIid)
            return GiveInterface(static_cast<IEnum*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT Next(ULONG count, Item** out, ULONG* fetched) override {
        // The caller may leave out `fetched` when asking for at most one item, since the return
        // value alone then tells whether it came.
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_pos < m_items.size(); ++n, ++m_pos) {
            out[n] = m_items[m_pos];
            // This reference belongs to the caller and is separate from the list's own, so the
            // item outlives the enumerator.
            out[n]->AddRef();
        }
        if (fetched)
            *fetched = n;
        // S_FALSE means fewer items than asked for, not none: asking for 4 with 3 left fills three
        // slots. A count of 0 returns S_OK.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        m_pos += count;
        // The position may equal the size, which means the end; only a skip beyond it is clamped
        // and reported.
        if (m_pos > m_items.size()) {
            m_pos = m_items.size();
            return S_FALSE;
        }
        return S_OK;
    }
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }
    // The copy starts at the same position, takes its own references on the items and moves
    // independently from then on.
    HRESULT Clone(IEnum** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = new CEnumInterfaces(m_items, m_pos);
        return S_OK;
    }

private:
    // Gives back the references the constructor took. Being private, it keeps outside code from
    // deleting an enumerator directly.
    ~CEnumInterfaces() {
        for (Item* p : m_items)
            p->Release();
    }
    RefCount m_refs;
    std::vector<Item*> m_items;
    size_t m_pos;
};

using CEnumPins = CEnumInterfaces<IEnumPins, IPin, IID_IEnumPins>;
using CEnumFilters = CEnumInterfaces<IEnumFilters, IBaseFilter, IID_IEnumFilters>;
using CEnumMonikers = CEnumInterfaces<IEnumMoniker, IMoniker, IID_IEnumMoniker>;

class CEnumMediaTypes final : public IEnumMediaTypes {
public:
    explicit CEnumMediaTypes(const std::vector<AM_MEDIA_TYPE>& types, size_t pos = 0);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    TLX_COM_REFCOUNTED
    HRESULT Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMediaTypes** ppEnum) override;

private:
    ~CEnumMediaTypes();
    RefCount m_refs;
    // Owned copies: what they hold is released by FreeMediaType in the destructor, not by the
    // vector.
    std::vector<AM_MEDIA_TYPE> m_types;
    size_t m_pos;
};

} // namespace tlx::dshow

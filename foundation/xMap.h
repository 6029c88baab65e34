// xMap: hash map whose elements also form one doubly linked list in insertion order.
// It remembers a current element, keeps a selection flag per element and builds, on
// demand, a position index over the list (in list order, or sorted by a comparator).
// The bucket table is built lazily and dropped by bulk appends; it grows geometrically,
// so filling a map through lookup-or-add costs amortised constant time per key.
#pragma once

#include "foundation/xElementForm.h"

#include "platform/mfc/CArchive.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Hashing and equality by key kind.  The default serves 32-bit values, handles and
// pointers: the value (full pointer width for pointers) shifted right by 4.
template <class KEY> struct xMapKeyTraits {
    static size_t Hash(const KEY& key) {
        if constexpr (std::is_pointer_v<KEY>)
            return static_cast<size_t>(reinterpret_cast<uintptr_t>(key) >> 4);
        else if constexpr (sizeof(KEY) <= 4)
            return static_cast<size_t>(static_cast<uint32_t>(key) >> 4);
        else
            return static_cast<size_t>(static_cast<uint64_t>(key) >> 4);
    }
    static bool Equal(const KEY& stored, const KEY& key) { return stored == key; }
};

// Text hash shared by text and path keys: h = h * 33 + byte (as signed char).
inline size_t xHashText(const char* text) {
    uint32_t h = 0;
    if (text)
        for (const char* p = text; *p; ++p)
            h = h * 33u + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(*p)));
    return h;
}

inline bool xEqualText(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

template <> struct xMapKeyTraits<CString> {
    static size_t Hash(const char* key) { return xHashText(key); }
    static bool Equal(const CString& stored, const char* key) { return xEqualText(stored, key); }
};

template <> struct xMapKeyTraits<GUID> {
    static size_t Hash(const GUID& key) { return key.Data1 >> 4; }
    static bool Equal(const GUID& stored, const GUID& key) { return stored == key; }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class xMap {
public:
    struct CAssoc {
        BYTE selected;
        CAssoc* pNext;
        CAssoc* pPrev;
        CAssoc* pNextInBucket;
        UINT nBucket;
        KEY key;
        VALUE value;
    };
    typedef int (*ValueCompareFn)(VALUE* a, VALUE* b, LPARAM user);
    typedef int (*KeyCompareFn)(KEY* a, KEY* b, LPARAM user);
    typedef xMapKeyTraits<KEY> Traits;

    explicit xMap(int blockSize = 10) : m_nBlockSize(blockSize > 0 ? blockSize : 10) {}
    xMap(const xMap&) = delete;
    xMap& operator=(const xMap&) = delete;
    virtual BOOL SetPos(int position);
    virtual ~xMap() { ReleaseAll(); }

    // Counts and state.
    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    int GetSelectedCount() const { return m_nSelected; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    bool HasHashTable() const { return m_pHashTable != nullptr; }
    bool HasIndex() const { return m_pIndex != nullptr; }
    CAssoc* GetCurrent() const { return m_pCurrent; }
    int GetCurPos() const { return m_nCurPos; }
    CAssoc* GetHead() const { return m_pHead; }
    // The node that holds a value of this map (the value is a member of its node).
    static CAssoc* AssocFromValue(VALUE* value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        constexpr size_t offset = offsetof(CAssoc, value);
#pragma GCC diagnostic pop
        return reinterpret_cast<CAssoc*>(reinterpret_cast<char*>(value) - offset);
    }
    CAssoc* GetTail() const {
        return m_pTail;
    }

    // Lookup.
    VALUE& operator[](ARG_KEY key) {
        return GetOrAddAssoc(key, nullptr)->value;
    }
    CAssoc* GetAssocAt(ARG_KEY key, UINT& bucket);
    CAssoc* GetAssocAt(ARG_KEY key) {
        UINT bucket;
        return GetAssocAt(key, bucket);
    }
    VALUE* Find(ARG_KEY key) {
        CAssoc* p = GetAssocAt(key);
        return p ? &p->value : nullptr;
    }
    CAssoc* GetOrAddAssoc(ARG_KEY key, bool* created);

    // Changes.
    CAssoc* Add(ARG_KEY key, ARG_VALUE value);
    CAssoc* NewAssoc();
    BOOL RemoveKey(ARG_KEY key);
    void RemoveAll() {
        ReleaseAll();
    }
    void RemoveAssoc(CAssoc* node);
    void SetSelected(CAssoc* node, bool select) {
        if (select == (node->selected != 0))
            return;
        node->selected = select ? 1 : 0;
        m_nSelected += select ? 1 : -1;
    }
    void SetCurrent(CAssoc* node) {
        m_pCurrent = node;
        m_nCurPos = -1;
        if (m_pIndex && node)
            for (int i = 0; i < m_nCount; ++i)
                if (m_pIndex[i] == node)
                    m_nCurPos = i;
    }

    // Iteration in list order: start from GetStartPosition() (or -1 on a non-empty map)
    // and stop when the position is 0.
    POSITION GetStartPosition() const {
        return reinterpret_cast<POSITION>(m_pHead);
    }
    void GetNextAssoc(POSITION& position, KEY& key, VALUE& value) const;

    // Position index.
    void UpdateIndex(bool dropOnly);
    CAssoc* GetAssocAtPos(int position) {
        EnsureIndex();
        return m_pIndex[position];
    }
    VALUE& GetAt(int position) {
        return GetAssocAtPos(position)->value;
    }
    KEY& GetKeyAt(int position) {
        return GetAssocAtPos(position)->key;
    }
    int FindPos(const CAssoc* node) {
        EnsureIndex();
        for (int i = 0; i < m_nCount; ++i)
            if (m_pIndex[i] == node)
                return i;
        return -1;
    }
    void SetValueComparator(ValueCompareFn fn, LPARAM user) {
        m_pfnValueCompare = fn;
        m_lValueUser = user;
        UpdateIndex(true);
    }
    void SetKeyComparator(KeyCompareFn fn, LPARAM user) {
        m_pfnKeyCompare = fn;
        m_lKeyUser = user;
        UpdateIndex(true);
    }
    bool IsSorted() const {
        return m_pfnValueCompare || m_pfnKeyCompare;
    }
    BOOL MoveSelected(UINT position);

    void InitHashTable(UINT buckets, bool allocate);
    void Serialize(CArchive& ar);
    // Exchanges the whole content (elements, tables, comparators) with another map.
    void Swap(xMap& other) noexcept {
        std::swap(m_lKeyUser, other.m_lKeyUser);
        std::swap(m_lValueUser, other.m_lValueUser);
        std::swap(m_pfnValueCompare, other.m_pfnValueCompare);
        std::swap(m_pfnKeyCompare, other.m_pfnKeyCompare);
        std::swap(m_pHashTable, other.m_pHashTable);
        std::swap(m_nHashTableSize, other.m_nHashTableSize);
        std::swap(m_pIndex, other.m_pIndex);
        std::swap(m_nCount, other.m_nCount);
        std::swap(m_nSelected, other.m_nSelected);
        std::swap(m_pCurrent, other.m_pCurrent);
        std::swap(m_nCurPos, other.m_nCurPos);
        std::swap(m_pFreeList, other.m_pFreeList);
        std::swap(m_pHead, other.m_pHead);
        std::swap(m_pTail, other.m_pTail);
        std::swap(m_pBlocks, other.m_pBlocks);
        std::swap(m_nBlockSize, other.m_nBlockSize);
    }

protected:
    CAssoc* AppendNode();
    void FreeAssoc(CAssoc* node);
    void EnsureIndex() {
        if (!m_pIndex)
            UpdateIndex(false);
    }
    void EnsureHashTable() {
        if (!m_pHashTable)
            InitHashTable(static_cast<UINT>(m_nCount * 1.25 + 1), true);
    }
    int ListPosition(const CAssoc* node) const {
        int i = 0;
        for (CAssoc* p = m_pHead; p; p = p->pNext, ++i)
            if (p == node)
                return i;
        return -1;
    }
    int Compare(CAssoc* a, CAssoc* b) const {
        return m_pfnValueCompare ? m_pfnValueCompare(&a->value, &b->value, m_lValueUser)
                                 : m_pfnKeyCompare(&a->key, &b->key, m_lKeyUser);
    }
    void SortIndex(CAssoc** scratch, int first, int last);
    // The stored form of the elements: their count, the current element's list position, then
    // key, value and selection flag of each in list order. `value(ar, node->value)` stores or
    // loads one value; loading replaces the whole content, and an element that cannot be read whole is
    // dropped before the error goes on.
    template <class ValueForm> void SerializeElements(CArchive& ar, ValueForm value);
    void ReleaseAll();
    void LinkAtTail(CAssoc* node) {
        node->pNext = nullptr;
        node->pPrev = m_pTail;
        if (m_pTail)
            m_pTail->pNext = node;
        else
            m_pHead = node;
        m_pTail = node;
    }

    LPARAM m_lKeyUser = 0;
    LPARAM m_lValueUser = 0;
    ValueCompareFn m_pfnValueCompare = nullptr;
    KeyCompareFn m_pfnKeyCompare = nullptr;
    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    CAssoc** m_pIndex = nullptr;
    int m_nCount = 0;
    int m_nSelected = 0;
    CAssoc* m_pCurrent = nullptr;
    int m_nCurPos = -1;
    CAssoc* m_pFreeList = nullptr;
    CAssoc* m_pHead = nullptr;
    CAssoc* m_pTail = nullptr;

private:
    struct Block {
        Block* pNext;
    };
    static constexpr size_t kNodeAlign = alignof(CAssoc) > alignof(Block) ? alignof(CAssoc) : alignof(Block);
    static constexpr size_t kHeader = (sizeof(Block) + alignof(CAssoc) - 1) / alignof(CAssoc) * alignof(CAssoc);
    Block* m_pBlocks = nullptr;
    int m_nBlockSize;
};

template <class K, class AK, class V, class AV> BOOL xMap<K, AK, V, AV>::SetPos(int position) {
    if (position < 0 || position >= m_nCount)
        return FALSE;
    EnsureIndex();
    m_nCurPos = position;
    m_pCurrent = m_pIndex[position];
    return TRUE;
}

template <class K, class AK, class V, class AV>
typename xMap<K, AK, V, AV>::CAssoc* xMap<K, AK, V, AV>::GetAssocAt(AK key, UINT& bucket) {
    EnsureHashTable();
    bucket = static_cast<UINT>(Traits::Hash(key) % m_nHashTableSize);
    for (CAssoc* p = m_pHashTable[bucket]; p; p = p->pNextInBucket)
        if (Traits::Equal(p->key, key))
            return p;
    return nullptr;
}

template <class K, class AK, class V, class AV>
typename xMap<K, AK, V, AV>::CAssoc* xMap<K, AK, V, AV>::GetOrAddAssoc(AK key, bool* created) {
    UpdateIndex(true);
    UINT bucket;
    if (CAssoc* found = GetAssocAt(key, bucket)) {
        if (created)
            *created = false;
        return found;
    }
    CAssoc* node = AppendNode();
    node->nBucket = bucket;
    node->key = key;
    if (static_cast<double>(m_nHashTableSize) * 0.7 <= m_nCount) {
        // Grow at least twofold so that a run of insertions relinks O(n) nodes in total.
        UINT want = static_cast<UINT>(m_nCount * 1.25 + 1);
        if (want < m_nHashTableSize * 2)
            want = m_nHashTableSize * 2;
        InitHashTable(want, true);
    } else {
        node->pNextInBucket = m_pHashTable[bucket];
        m_pHashTable[bucket] = node;
    }
    if (created)
        *created = true;
    return node;
}

template <class K, class AK, class V, class AV>
typename xMap<K, AK, V, AV>::CAssoc* xMap<K, AK, V, AV>::Add(AK key, AV value) {
    CAssoc* node = NewAssoc();
    node->key = key;
    node->value = value;
    return node;
}

// Appends a default element without any key search; the bucket table is dropped and
// built again, with the new node in it, by the next lookup.
template <class K, class AK, class V, class AV> typename xMap<K, AK, V, AV>::CAssoc* xMap<K, AK, V, AV>::NewAssoc() {
    // Dropped without hashing anything, so maps whose keys are records (never looked up)
    // can be filled this way.
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    m_nHashTableSize = 0;
    UpdateIndex(true);
    return AppendNode();
}

template <class K, class AK, class V, class AV> typename xMap<K, AK, V, AV>::CAssoc* xMap<K, AK, V, AV>::AppendNode() {
    if (!m_pFreeList) {
        size_t bytes = kHeader + sizeof(CAssoc) * static_cast<size_t>(m_nBlockSize);
        auto* raw = static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(kNodeAlign)));
        Block* block = reinterpret_cast<Block*>(raw);
        block->pNext = m_pBlocks;
        m_pBlocks = block;
        CAssoc* nodes = reinterpret_cast<CAssoc*>(raw + kHeader);
        // Chain the free list so that nodes are handed out in address order.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            nodes[i].pNext = m_pFreeList;
            m_pFreeList = &nodes[i];
        }
    }
    CAssoc* node = m_pFreeList;
    CAssoc* nextFree = node->pNext;
    ::new (static_cast<void*>(node)) CAssoc(); // zero-filled, then key and value default-constructed
    m_pFreeList = nextFree;
    LinkAtTail(node);
    m_pCurrent = node;
    ++m_nCount;
    return node;
}

template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::FreeAssoc(CAssoc* node) {
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pTail = node->pPrev;
    node->~CAssoc();
    node->pNext = m_pFreeList;
    m_pFreeList = node;
    --m_nCount;
    m_pCurrent = nullptr;
    if (m_nCount == 0) {
        int selected = m_nSelected;
        ReleaseAll();
        m_nSelected = selected;
    }
}

template <class K, class AK, class V, class AV> BOOL xMap<K, AK, V, AV>::RemoveKey(AK key) {
    if (m_nCount == 0)
        return FALSE;
    CAssoc* node = GetAssocAt(key);
    if (!node)
        return FALSE;
    RemoveAssoc(node);
    return TRUE;
}

// Removes one element found by node (not by key), keeping the bucket chain and the
// selected count right.
template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::RemoveAssoc(CAssoc* node) {
    if (m_pHashTable) {
        for (CAssoc** link = &m_pHashTable[node->nBucket]; *link; link = &(*link)->pNextInBucket) {
            if (*link == node) {
                *link = node->pNextInBucket;
                break;
            }
        }
    }
    UpdateIndex(true);
    if (node->selected)
        --m_nSelected;
    FreeAssoc(node);
}

template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::ReleaseAll() {
    UpdateIndex(true);
    for (CAssoc* p = m_pHead; p;) {
        CAssoc* next = p->pNext;
        p->~CAssoc();
        p = next;
    }
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    m_nHashTableSize = 0;
    while (m_pBlocks) {
        Block* next = m_pBlocks->pNext;
        ::operator delete(static_cast<void*>(m_pBlocks), std::align_val_t(kNodeAlign));
        m_pBlocks = next;
    }
    m_nCount = 0;
    m_nSelected = 0;
    m_pCurrent = nullptr;
    m_nCurPos = -1;
    m_pFreeList = m_pHead = m_pTail = nullptr;
}

template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::InitHashTable(UINT buckets, bool allocate) {
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    if (allocate) {
        if (buckets == 0)
            buckets = 1;
        m_pHashTable = new CAssoc*[buckets]();
    }
    m_nHashTableSize = buckets;
    if (!m_pHashTable)
        return;
    for (CAssoc* p = m_pHead; p; p = p->pNext) {
        p->nBucket = static_cast<UINT>(Traits::Hash(p->key) % buckets);
        p->pNextInBucket = m_pHashTable[p->nBucket];
        m_pHashTable[p->nBucket] = p;
    }
}

template <class K, class AK, class V, class AV>
void xMap<K, AK, V, AV>::GetNextAssoc(POSITION& position, K& key, V& value) const {
    CAssoc* node = position == reinterpret_cast<POSITION>(-1) ? m_pHead : reinterpret_cast<CAssoc*>(position);
    if (!node) {
        position = nullptr;
        return;
    }
    key = node->key;
    value = node->value;
    position = reinterpret_cast<POSITION>(node->pNext);
}

template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::UpdateIndex(bool dropOnly) {
    delete[] m_pIndex;
    m_pIndex = nullptr;
    m_nCurPos = -1;
    if (dropOnly || m_nCount == 0)
        return;
    m_pIndex = new CAssoc*[m_nCount];
    int i = 0;
    for (CAssoc* p = m_pHead; p; p = p->pNext)
        m_pIndex[i++] = p;
    if (IsSorted() && m_nCount > 1) {
        CAssoc** scratch = new CAssoc*[m_nCount];
        SortIndex(scratch, 0, m_nCount - 1);
        delete[] scratch;
    }
    for (i = 0; i < m_nCount; ++i)
        if (m_pIndex[i] == m_pCurrent)
            m_nCurPos = i;
}

// Top-down merge sort, right half first; ties take the left element, so equal elements
// keep their list order.
template <class K, class AK, class V, class AV>
void xMap<K, AK, V, AV>::SortIndex(CAssoc** scratch, int first, int last) {
    if (first >= last)
        return;
    int mid = (first + last) / 2;
    SortIndex(scratch, mid + 1, last);
    SortIndex(scratch, first, mid);
    int l = first, r = mid + 1, out = 0;
    while (l <= mid && r <= last)
        scratch[out++] = Compare(m_pIndex[l], m_pIndex[r]) <= 0 ? m_pIndex[l++] : m_pIndex[r++];
    while (l <= mid)
        scratch[out++] = m_pIndex[l++];
    while (r <= last)
        scratch[out++] = m_pIndex[r++];
    std::memcpy(m_pIndex + first, scratch, sizeof(CAssoc*) * static_cast<size_t>(out));
}

// Moves the selected elements, as one block in list order, in front of the element shown
// at `position` (any position >= count: to the end).  A sorted index is translated to that
// element's place in the list.
template <class K, class AK, class V, class AV> BOOL xMap<K, AK, V, AV>::MoveSelected(UINT position) {
    if (m_nCount < 2)
        return FALSE;
    EnsureIndex();
    CAssoc* target = position < static_cast<UINT>(m_nCount) ? m_pIndex[position] : nullptr;
    if (target && target->selected)
        return FALSE;
    std::vector<CAssoc*> before, moved, after;
    bool passed = false;
    for (CAssoc* p = m_pHead; p; p = p->pNext) {
        if (p == target)
            passed = true;
        if (p->selected)
            moved.push_back(p);
        else
            (passed ? after : before).push_back(p);
    }
    before.insert(before.end(), moved.begin(), moved.end());
    before.insert(before.end(), after.begin(), after.end());
    m_pHead = m_pTail = nullptr;
    for (CAssoc* p : before)
        LinkAtTail(p);
    UpdateIndex(true);
    return TRUE;
}

template <class K, class AK, class V, class AV> void xMap<K, AK, V, AV>::Serialize(CArchive& ar) {
    SerializeElements(ar, [](CArchive& archive, V& value) { xElementForm<V>::Serialize(archive, value); });
}

template <class K, class AK, class V, class AV>
template <class ValueForm>
void xMap<K, AK, V, AV>::SerializeElements(CArchive& ar, ValueForm value) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
        if (m_nCount == 0)
            return;
        ar << static_cast<LONG>(ListPosition(m_pCurrent));
        for (CAssoc* p = m_pHead; p; p = p->pNext) {
            xElementForm<K>::Serialize(ar, p->key);
            value(ar, p->value);
            ar << static_cast<BYTE>(p->selected ? 1 : 0);
        }
        return;
    }
    ReleaseAll();
    DWORD_PTR count = ar.ReadCount();
    LONG stored = -1;
    if (count > 0)
        ar >> stored;
    CAssoc* remembered = nullptr;
    for (DWORD_PTR r = 0; r < count; ++r) {
        CAssoc* node = AppendNode();
        BYTE flag = 0;
        try {
            xElementForm<K>::Serialize(ar, node->key);
            value(ar, node->value);
            ar >> flag;
        } catch (...) {
            FreeAssoc(node); // a damaged element is not one of the list's
            throw;
        }
        if (flag) {
            node->selected = 1;
            ++m_nSelected;
        }
        if (static_cast<LONG>(r) == stored)
            remembered = node;
    }
    if (remembered)
        m_pCurrent = remembered;
    // The bucket table stays unbuilt until the next lookup; the stored position is kept
    // until the index is built again.
    m_nCurPos = stored;
}

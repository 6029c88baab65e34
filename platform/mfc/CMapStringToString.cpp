/*
 * Stores text pairs in chains hanging from a vector of buckets. A key's hash modulo the bucket
 * count picks the chain, and the full hash is kept in each pair to speed up comparison and
 * rehashing. Lookup leaves the map unchanged, while operator[] adds a missing key and may enlarge
 * the table first. Changing the bucket count also changes the order in which iteration meets the
 * pairs.
 */
#include "platform/mfc/CMapStringToString.h"

#include <cstring>

CMapStringToString::CMapStringToString(INT_PTR) : m_buckets(17, nullptr) {}

CMapStringToString::~CMapStringToString() {
    RemoveAll();
}

UINT CMapStringToString::HashKey(LPCTSTR key) {
    UINT h = 0;
    // Multiplies by 33 and adds each byte, wrapping on overflow. "ab" gives 97 * 33 + 98 = 3299,
    // which is bucket 1 of 17. Bytes are read as unsigned so that the result does not depend on
    // the signedness of char; a null key counts as empty.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key ? key : ""); *p; ++p)
        h = (h << 5) + h + *p;
    return h;
}

CMapStringToString::Assoc* CMapStringToString::Find(LPCTSTR key, UINT hash) const {
    const char* k = key ? key : "";
    for (Assoc* a = m_buckets[hash % m_buckets.size()]; a; a = a->next)
        if (a->hash == hash && std::strcmp(a->key, k) == 0)
            return a;
    return nullptr;
}

BOOL CMapStringToString::Lookup(LPCTSTR key, CString& rValue) const {
    Assoc* a = Find(key, HashKey(key));
    if (!a)
        return FALSE;
    rValue = a->value;
    return TRUE;
}

CString& CMapStringToString::operator[](LPCTSTR key) {
    UINT hash = HashKey(key);
    if (Assoc* a = Find(key, hash))
        return a->value;
    // Keep chains short: grow the table once the pairs outnumber the buckets.
    if (size_t(m_nCount) >= m_buckets.size())
        Rehash(UINT(m_buckets.size() * 2 + 1));
    Assoc* a = new Assoc();
    a->hash = hash;
    a->key = key;
    // The bucket is chosen only now because Rehash may have changed the count: adding the 18th
    // pair grows the table from 17 to 35.
    Assoc*& head = m_buckets[hash % m_buckets.size()];
    a->next = head;
    head = a;
    ++m_nCount;
    return a->value;
}

BOOL CMapStringToString::RemoveKey(LPCTSTR key) {
    UINT hash = HashKey(key);
    const char* k = key ? key : "";
    // link points at whichever pointer leads to the current pair, bucket head or next field, so
    // unlinking is the same for both.
    for (Assoc** link = &m_buckets[hash % m_buckets.size()]; *link; link = &(*link)->next) {
        Assoc* a = *link;
        if (a->hash == hash && std::strcmp(a->key, k) == 0) {
            *link = a->next;
            delete a;
            --m_nCount;
            return TRUE;
        }
    }
    return FALSE;
}

void CMapStringToString::RemoveAll() {
    for (Assoc*& head : m_buckets) {
        while (head) {
            Assoc* next = head->next;
            delete head;
            head = next;
        }
    }
    m_nCount = 0;
}

void CMapStringToString::Rehash(UINT buckets) {
    // At least one bucket is kept, since the hash is taken modulo the size.
    std::vector<Assoc*> table(buckets ? buckets : 1, nullptr);
    for (Assoc* head : m_buckets) {
        while (head) {
            Assoc* next = head->next;
            // Pairs are relinked, not copied, so references returned by operator[] survive.
            Assoc*& slot = table[head->hash % table.size()];
            head->next = slot;
            slot = head;
            head = next;
        }
    }
    m_buckets.swap(table);
}

void CMapStringToString::InitHashTable(UINT hashSize, BOOL) {
    Rehash(hashSize);
}

POSITION CMapStringToString::GetStartPosition() const {
    for (Assoc* head : m_buckets)
        if (head)
            return head;
    return nullptr;
}

void CMapStringToString::GetNextAssoc(POSITION& rNextPosition, CString& rKey, CString& rValue) const {
    Assoc* a = static_cast<Assoc*>(rNextPosition);
    rKey = a->key;
    rValue = a->value;
    Assoc* next = a->next;
    // When the chain ends, the next non-empty bucket supplies the following pair; null after the
    // last bucket ends the iteration.
    for (size_t b = a->hash % m_buckets.size() + 1; !next && b < m_buckets.size(); ++b)
        next = m_buckets[b];
    rNextPosition = next;
}

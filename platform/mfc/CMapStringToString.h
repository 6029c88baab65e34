// Hash map from text to text; keys compare exactly (case-sensitive). Iteration with
// GetStartPosition/GetNextAssoc visits every pair once, in no particular order.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <vector>

class CMapStringToString : public CObject {
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10);
    ~CMapStringToString() override;
    CMapStringToString(const CMapStringToString&) = delete;
    CMapStringToString& operator=(const CMapStringToString&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(LPCTSTR key, CString& rValue) const;
    // The value under the key, added empty when missing.
    CString& operator[](LPCTSTR key);
    void SetAt(LPCTSTR key, LPCTSTR newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(LPCTSTR key);
    void RemoveAll();

    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, CString& rValue) const;

    UINT GetHashTableSize() const { return UINT(m_buckets.size()); }
    // Sets the bucket count; existing pairs are kept.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

private:
    struct Assoc : __POSITION {
        Assoc* next;
        UINT hash;
        CString key;
        CString value;
    };
    static UINT HashKey(LPCTSTR key);
    Assoc* Find(LPCTSTR key, UINT hash) const;
    void Rehash(UINT buckets);

    std::vector<Assoc*> m_buckets;
    INT_PTR m_nCount = 0;
};

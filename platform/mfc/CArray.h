// The framework's array template: contiguous elements addressed by index. Indexes passed to
// GetAt, SetAt, ElementAt and operator[] must lie in 0..GetSize()-1 (unchecked, as there);
// SetAtGrow and InsertAt grow the array as needed.
#pragma once

#include "platform/mfc/CObject.h"

#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised (zero for numbers and pointers, empty texts).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        m_data.resize(size_t(nNewSize > 0 ? nNewSize : 0));
        if (nNewSize <= 0)
            std::vector<TYPE>().swap(m_data);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[size_t(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[size_t(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[size_t(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[size_t(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[size_t(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[size_t(nIndex)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
        if (nIndex < 0)
            nIndex = 0;
        if (nIndex >= GetSize()) {
            TYPE copy(newElement); // the argument may live in this array
            m_data.resize(size_t(nIndex) + 1);
            m_data[size_t(nIndex)] = std::move(copy);
            return;
        }
        m_data[size_t(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement) {
        m_data.push_back(TYPE(newElement));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& src) {
        INT_PTR first = GetSize();
        std::vector<TYPE> copy(src.m_data);
        m_data.insert(m_data.end(), copy.begin(), copy.end());
        return first;
    }
    void Copy(const CArray& src) {
        if (this != &src)
            m_data = src.m_data;
    }
    // Inserts nCount copies at nIndex; an index past the end first grows the array to it.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
        if (nIndex < 0 || nCount <= 0)
            return;
        TYPE copy(newElement);
        if (nIndex > GetSize())
            m_data.resize(size_t(nIndex));
        m_data.insert(m_data.begin() + nIndex, size_t(nCount), copy);
    }
    // Removes up to nCount elements from nIndex (clamped to the end).
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
        if (nIndex < 0 || nIndex >= GetSize() || nCount <= 0)
            return;
        INT_PTR last = nIndex + nCount < GetSize() ? nIndex + nCount : GetSize();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + last);
    }

protected:
    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

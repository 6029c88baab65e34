// xArray: the library's growable array.  Elements live in one contiguous buffer; with no
// grow step set, the buffer grows by size/8 elements clamped to 4..1024, so appending
// one by one stays cheap without a caller-chosen step.
#pragma once

#include "foundation/xElementForm.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CObject.h"

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace xArrayDetail {

// New slots are zero-filled and then default-constructed, so plain numbers, pointers and
// records without constructors start out as zero.
template <class T> void ConstructElements(T* p, int n) {
    if (n <= 0)
        return;
    std::memset(static_cast<void*>(p), 0, sizeof(T) * static_cast<size_t>(n));
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (int i = 0; i < n; ++i)
            ::new (static_cast<void*>(p + i)) T;
    }
}

template <class T> void DestroyElements(T* p, int n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int i = 0; i < n; ++i)
            p[i].~T();
    }
}

// Moves n constructed elements into raw storage; the sources are left destroyed.
template <class T> void RelocateElements(T* dst, T* src, int n) {
    if (n <= 0)
        return;
    if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * static_cast<size_t>(n));
    } else {
        for (int i = 0; i < n; ++i) {
            ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
            src[i].~T();
        }
    }
}

} // namespace xArrayDetail

template <class TYPE, class ARG_TYPE = const TYPE&> class xArray : public CObject {
public:
    xArray() = default;
    xArray(const xArray&) = delete;
    xArray& operator=(const xArray&) = delete;
    ~xArray() override { SetSize(0); }

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetCapacity() const { return m_nMaxSize; }
    int GetGrowBy() const { return m_nGrowBy; }
    bool IsEmpty() const { return m_nSize == 0; }
    TYPE* GetData() { return m_pData; }
    const TYPE* GetData() const { return m_pData; }

    // Indexes are trusted: callers keep them within 0..size-1.
    TYPE GetAt(int index) const { return m_pData[index]; }
    TYPE& ElementAt(int index) { return m_pData[index]; }
    TYPE& operator[](int index) { return m_pData[index]; }
    const TYPE& operator[](int index) const { return m_pData[index]; }

    void SetSize(int newSize, int growBy = -1);
    void SetAtGrow(int index, ARG_TYPE value) {
        if (index < 0)
            index = 0;
        if (index >= m_nMaxSize && m_pData) {
            // `value` may refer into an element of this array (a.Add(a[0])): it is stored
            // into the new buffer while the old elements are still in place.
            int newMax = GrownCapacity(index + 1);
            TYPE* fresh = NewBuffer(newMax, index + 1);
            try {
                fresh[index] = value;
            } catch (...) {
                xArrayDetail::DestroyElements(fresh + m_nSize, index + 1 - m_nSize);
                Free(fresh);
                throw;
            }
            AdoptBuffer(fresh, newMax, index + 1);
            return;
        }
        if (index >= m_nSize)
            SetSize(index + 1);
        m_pData[index] = value;
    }
    int Add(ARG_TYPE value) {
        int index = m_nSize;
        SetAtGrow(index, value);
        return index;
    }
    void RemoveAll() { SetSize(0); }

    void Serialize(CArchive& ar) override;

private:
    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;

    static TYPE* Allocate(int n) {
        return static_cast<TYPE*>(
            ::operator new(sizeof(TYPE) * static_cast<size_t>(n), std::align_val_t(alignof(TYPE))));
    }
    static void Free(TYPE* p) { ::operator delete(static_cast<void*>(p), std::align_val_t(alignof(TYPE))); }

    // The capacity for growing to newSize (> capacity): the grow-by, or size/8 clamped to
    // 4..1024, at least newSize.
    int GrownCapacity(int newSize) const {
        int step = m_nGrowBy;
        if (step == 0) {
            step = m_nSize / 8;
            if (step < 4)
                step = 4;
            if (step > 1024)
                step = 1024;
        }
        int newMax = m_nMaxSize + step;
        return newMax < newSize ? newSize : newMax;
    }
    // A buffer of newMax slots whose slots size..newSize-1 are constructed new; the old
    // elements stay where they are until AdoptBuffer moves them.
    TYPE* NewBuffer(int newMax, int newSize) {
        TYPE* fresh = Allocate(newMax);
        try {
            xArrayDetail::ConstructElements(fresh + m_nSize, newSize - m_nSize);
        } catch (...) {
            Free(fresh);
            throw;
        }
        return fresh;
    }
    void AdoptBuffer(TYPE* fresh, int newMax, int newSize) {
        xArrayDetail::RelocateElements(fresh, m_pData, m_nSize);
        Free(m_pData);
        m_pData = fresh;
        m_nSize = newSize;
        m_nMaxSize = newMax;
    }
};

template <class TYPE, class ARG_TYPE> void xArray<TYPE, ARG_TYPE>::SetSize(int newSize, int growBy) {
    using namespace xArrayDetail;
    if (newSize < 0)
        newSize = 0;
    if (growBy != -1)
        m_nGrowBy = growBy;
    if (newSize == 0) {
        if (m_pData) {
            DestroyElements(m_pData, m_nSize);
            Free(m_pData);
            m_pData = nullptr;
        }
        m_nSize = m_nMaxSize = 0;
        return;
    }
    if (!m_pData) {
        m_pData = Allocate(newSize);
        ConstructElements(m_pData, newSize);
        m_nSize = m_nMaxSize = newSize;
        return;
    }
    if (newSize <= m_nMaxSize) {
        if (newSize > m_nSize)
            ConstructElements(m_pData + m_nSize, newSize - m_nSize);
        else
            DestroyElements(m_pData + newSize, m_nSize - newSize);
        m_nSize = newSize;
        return;
    }
    int newMax = GrownCapacity(newSize);
    AdoptBuffer(NewBuffer(newMax, newSize), newMax, newSize);
}

// Stored form: the framework's count, then the elements.  Numbers, GUIDs and other plain
// values go as their little-endian bytes in one block, texts in the framework's text form and
// records with a stored form of their own (paths) each by that form; other element kinds have
// no stored form.
template <class TYPE, class ARG_TYPE> void xArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
    constexpr bool isPlain = std::is_trivially_copyable_v<TYPE> && !std::is_pointer_v<TYPE>;
    constexpr bool isEach = std::is_same_v<TYPE, CString> || (!isPlain && xHasStreamForm<TYPE>);
    if constexpr (isEach || isPlain) {
        static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
            if constexpr (isEach) {
                for (int i = 0; i < m_nSize; ++i)
                    xElementForm<TYPE>::Serialize(ar, m_pData[i]);
            } else if (m_nSize > 0) {
                ar.Write(m_pData, static_cast<UINT>(sizeof(TYPE) * static_cast<size_t>(m_nSize)));
            }
            return;
        }
        DWORD_PTR count = ar.ReadCount();
        if (count > 0x7FFFFFFF)
            AfxThrowArchiveException(CArchiveException::badIndex);
        SetSize(0);
        // Read in slices so a forged count on a short stream fails before it allocates much.
        const int slice = 65536;
        int done = 0;
        while (done < static_cast<int>(count)) {
            int n = static_cast<int>(count) - done;
            if (n > slice)
                n = slice;
            SetSize(done + n);
            if constexpr (isEach) {
                for (int i = done; i < done + n; ++i)
                    xElementForm<TYPE>::Serialize(ar, m_pData[i]);
            } else {
                UINT want = static_cast<UINT>(sizeof(TYPE) * static_cast<size_t>(n));
                if (ar.Read(m_pData + done, want) != want)
                    AfxThrowArchiveException(CArchiveException::endOfFile);
            }
            done += n;
        }
    } else {
        CObject::Serialize(ar);
    }
}

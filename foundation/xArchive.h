// xArchive: the keyed property archive.  A tree of entries by name and by number, each
// holding bytes or a nested archive, written to a framework archive stream in a fixed
// byte form (counts, names, sizes, nested streams; little-endian, no header).
#pragma once

#include "foundation/iArchive.h"
#include "foundation/xMap.h"

#include <cstddef>
#include <memory>

class xArchive : public iArchive {
public:
    // The value of one entry: bytes (size > 0), a nested archive (size 0, nested set) or
    // nothing (size 0, no nested archive).
    class Buffer {
    public:
        Buffer() = default;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer() { Clear(); }

        int GetSize() const { return m_nSize; }
        BYTE* GetBytes() const { return m_nSize > 0 ? static_cast<BYTE*>(m_pData) : nullptr; }
        xArchive* GetNested() const { return m_nSize == 0 ? static_cast<xArchive*>(m_pData) : nullptr; }
        void SetBytes(const void* source, int size);
        // The bytes, taken out: the entry holds nothing afterwards (null and 0 when it held no bytes).
        std::shared_ptr<BYTE> TakeBytes(int& size);
        void SetNested(xArchive* nested);
        void Clear();
        void Serialize(CArchive& ar);

    private:
        int m_nSize = 0;
        void* m_pData = nullptr;
        // Set when the bytes lie in the view of the file they were loaded from, which it keeps mapped.
        std::shared_ptr<const void> m_view;
    };

    typedef xMap<CString, LPCSTR, Buffer, const Buffer&> NameMap;
    typedef xMap<int, int, Buffer, const Buffer&> NumberMap;

    // Deepest nesting a loaded stream may have; deeper streams are refused.
    static constexpr int kMaxDepth = 64;
    // The largest value an entry holds: its size is stored as a signed 32-bit count.
    static constexpr size_t kMaxValueBytes = 0x7fffffff;

    // The size of a value of `bytes` bytes as an entry takes it. A value larger than `limit` cannot be
    // stored: it throws CArchiveException(bufferFull) naming `what`, never a cut or empty value.
    static int StorableSize(size_t bytes, LPCSTR what, size_t limit = kMaxValueBytes);

    explicit xArchive(xArchive* parent = nullptr);
    ~xArchive() override = default;
    xArchive(const xArchive&) = delete;
    xArchive& operator=(const xArchive&) = delete;

    // A new root archive; with a stream it takes the stream's direction and file path,
    // reads the whole archive at once when loading, and writes into it on Close when storing.
    static xArchive* Open(CArchive* ar = nullptr);

    xArchive* GetChild(LPCSTR name);
    xArchive* GetChildAt(int number);
    NameMap& Names() { return m_mapNames; }
    NumberMap& Numbers() { return m_mapNumbers; }
    void SetPath(LPCSTR path) { m_strPath = path ? path : ""; }

    int GetStringAt(int number, CString& out) override;
    int GetDataAt(int number, void* destination, int maximum) override;
    int GetString(LPCSTR name, CString& out) override;
    int GetData(LPCSTR name, void* destination, int maximum) override;
    BYTE* GetDataPtr(LPCSTR name) override;
    std::shared_ptr<BYTE> TakeData(LPCSTR name, int& size) override;
    void SetStringAt(int number, LPCSTR text) override;
    void SetDataAt(int number, const void* source, int size) override;
    void SetString(LPCSTR name, LPCSTR text) override;
    void SetData(LPCSTR name, const void* source, int size) override;
    void Serialize(CArchive& ar) override;
    BOOL SerializeChildAt(int number, iArchiveItem* item) override;
    BOOL SerializeChild(LPCSTR name, iArchiveItem* item) override;
    void Close() override;
    BOOL IsStoring() override { return m_bStoring; }
    BOOL SetStoring(int storing) override;
    LPCSTR GetPath() override { return m_strPath; }
    BOOL Load(LPCSTR path) override;
    BOOL Save(LPCSTR path) override;

private:
    void SerializeMaps(CArchive& ar);
    xArchive* ChildOf(Buffer& entry);

    NameMap m_mapNames;
    NumberMap m_mapNumbers;
    bool m_bStoring = false;
    CString m_strPath;
    CArchive* m_pBound = nullptr;
};

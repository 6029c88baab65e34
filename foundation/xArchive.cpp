#include "foundation/xArchive.h"

#include "foundation/ReplaceFile.h"

#include "platform/mfc/CFileException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/FileApi.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Nesting depth of the stream being read on this thread.
thread_local int t_loadDepth = 0;

struct DepthGuard {
    DepthGuard() {
        if (++t_loadDepth > xArchive::kMaxDepth) {
            --t_loadDepth;
            AfxThrowArchiveException(CArchiveException::badIndex);
        }
    }
    ~DepthGuard() { --t_loadDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// A file loaded through a view of it: large values are left where they lie in the view rather than
// copied into memory of their own (which the system must first clear, page by page).
struct LoadView {
    const BYTE* bytes;
    ULONGLONG length;
    std::shared_ptr<const void> owner; // unmaps the view when the last value in it is gone
};
thread_local const LoadView* t_loadView = nullptr;

// The view of the load running on this thread, while it lives.
struct LoadViewScope {
    explicit LoadViewScope(const LoadView* view) { t_loadView = view; }
    ~LoadViewScope() { t_loadView = nullptr; }
    LoadViewScope(const LoadViewScope&) = delete;
    LoadViewScope& operator=(const LoadViewScope&) = delete;
};
constexpr LONG kViewedBytes = 256 * 1024;

// The place of the next `size` bytes of the archive in the view, which the archive then passes.
const BYTE* ViewedBytes(CArchive& ar, const LoadView& view, LONG size) {
    ar.Flush(); // the file's position is the archive's again
    CFile* file = ar.GetFile();
    const ULONGLONG at = file->GetPosition();
    if (at > view.length || static_cast<ULONGLONG>(size) > view.length - at)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    file->Seek(static_cast<LONGLONG>(size), CFile::current);
    return view.bytes + at;
}

// The most bytes a value of the stream can hold: the length of the file under it, 0 when the file
// cannot tell (a pipe).
ULONGLONG StreamLength(CArchive& ar) {
    CFile* file = ar.GetFile();
    if (!file)
        return 0;
    try {
        return file->GetLength();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

// Reads exactly `size` bytes into a new block. A value no longer than the file is read into one block
// of its size; one longer cannot be in it. From a stream of no known length large sizes are read in
// slices into a growing block (each slice as large as what was read before it), so a forged size on a
// short stream fails at the stream's end instead of allocating what the size claims.
BYTE* ReadBytes(CArchive& ar, int size) {
    if (const ULONGLONG length = StreamLength(ar); length > 0) {
        if (static_cast<ULONGLONG>(size) > length)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        std::unique_ptr<BYTE[]> data(new BYTE[static_cast<size_t>(size)]);
        if (ar.Read(data.get(), static_cast<UINT>(size)) != static_cast<UINT>(size))
            AfxThrowArchiveException(CArchiveException::endOfFile);
        return data.release();
    }
    std::unique_ptr<BYTE[]> data;
    int have = 0;
    while (have < size) {
        const int slice = have < (1 << 16) ? 1 << 16 : have;
        int n = size - have < slice ? size - have : slice;
        std::unique_ptr<BYTE[]> grown(new BYTE[static_cast<size_t>(have) + static_cast<size_t>(n)]);
        if (have > 0)
            std::memcpy(grown.get(), data.get(), static_cast<size_t>(have));
        data = std::move(grown);
        if (ar.Read(data.get() + have, static_cast<UINT>(n)) != static_cast<UINT>(n))
            AfxThrowArchiveException(CArchiveException::endOfFile);
        have += n;
    }
    return data.release();
}

void WriteEmptyArchive(CArchive& ar) {
    ar.WriteCount(0);
    ar.WriteCount(0);
}

} // namespace

// ---- Buffer ----

void xArchive::Buffer::Clear() {
    if (m_view)
        m_view.reset(); // the file's view keeps its bytes
    else if (m_nSize > 0)
        delete[] static_cast<BYTE*>(m_pData);
    else
        delete static_cast<xArchive*>(m_pData);
    m_pData = nullptr;
    m_nSize = 0;
}

void xArchive::Buffer::SetBytes(const void* source, int size) {
    BYTE* copy = new BYTE[static_cast<size_t>(size)];
    std::memcpy(copy, source, static_cast<size_t>(size));
    Clear();
    m_pData = copy;
    m_nSize = size;
}

std::shared_ptr<BYTE> xArchive::Buffer::TakeBytes(int& size) {
    size = m_nSize > 0 ? m_nSize : 0;
    if (m_nSize <= 0)
        return nullptr;
    std::shared_ptr<BYTE> bytes =
        m_view ? std::shared_ptr<BYTE>(m_view, static_cast<BYTE*>(m_pData))
               : std::shared_ptr<BYTE>(static_cast<BYTE*>(m_pData), std::default_delete<BYTE[]>());
    m_view.reset();
    m_pData = nullptr;
    m_nSize = 0;
    return bytes;
}

void xArchive::Buffer::SetNested(xArchive* nested) {
    Clear();
    m_pData = nested;
}

void xArchive::Buffer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_nSize);
        if (m_nSize > 0)
            ar.Write(m_pData, static_cast<UINT>(m_nSize));
        else if (xArchive* nested = GetNested())
            nested->SerializeMaps(ar);
        else
            WriteEmptyArchive(ar);
        return;
    }
    LONG size = 0;
    ar >> size;
    if (size < 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    Clear();
    if (size > 0) {
        if (const LoadView* view = t_loadView; view && size >= kViewedBytes) {
            m_pData = const_cast<BYTE*>(ViewedBytes(ar, *view, size));
            m_view = view->owner;
        } else {
            m_pData = ReadBytes(ar, size);
        }
        m_nSize = size;
        return;
    }
    DepthGuard depth;
    std::unique_ptr<xArchive> nested(new xArchive(nullptr));
    nested->SerializeMaps(ar);
    m_pData = nested.release();
}

// ---- xArchive ----

int xArchive::StorableSize(size_t bytes, LPCSTR what, size_t limit) {
    if (limit > kMaxValueBytes)
        limit = kMaxValueBytes;
    if (bytes > limit)
        AfxThrowArchiveException(CArchiveException::bufferFull, what);
    return static_cast<int>(bytes);
}

xArchive::xArchive(xArchive* parent) {
    if (parent) {
        m_bStoring = parent->m_bStoring;
        m_strPath = parent->m_strPath;
    }
}

xArchive* xArchive::Open(CArchive* ar) {
    std::unique_ptr<xArchive> archive(new xArchive(nullptr));
    if (ar) {
        if (CFile* file = ar->GetFile())
            archive->m_strPath = file->GetFilePath();
        archive->m_bStoring = ar->IsStoring() != FALSE;
        if (!archive->m_bStoring)
            archive->Serialize(*ar);
        archive->m_pBound = ar;
    }
    return archive.release();
}

xArchive* xArchive::ChildOf(Buffer& entry) {
    if (entry.GetSize() > 0)
        return nullptr;
    xArchive* nested = entry.GetNested();
    if (nested) {
        nested->m_strPath = m_strPath;
        nested->m_bStoring = m_bStoring;
        return nested;
    }
    nested = new xArchive(this);
    entry.SetNested(nested);
    return nested;
}

namespace {

// The entry under the key, added when missing. A map of a few entries is walked: a bucket table for
// each small nested archive of a long list costs more than it saves.
template <class MAP, class KEY> xArchive::Buffer& EntryOf(MAP& map, KEY key) {
    constexpr int kWalked = 8;
    if (!map.HasHashTable() && map.GetCount() <= kWalked)
        for (typename MAP::CAssoc* p = map.GetTail(); p; p = p->pPrev) // a repeated key: the later one
            if (MAP::Traits::Equal(p->key, key))
                return p->value;
    return map[key];
}

} // namespace

xArchive* xArchive::GetChild(LPCSTR name) {
    return ChildOf(EntryOf(m_mapNames, name));
}
xArchive* xArchive::GetChildAt(int number) {
    return ChildOf(EntryOf(m_mapNumbers, number));
}

namespace {

int TextOf(const xArchive::Buffer& entry, CString& out) {
    if (entry.GetSize() <= 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(entry.GetBytes());
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(entry.GetSize()));
    int length = nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : entry.GetSize();
    out = CString(bytes, length);
    return entry.GetSize() - 1;
}

int DataOf(const xArchive::Buffer& entry, void* destination, int maximum) {
    if (entry.GetSize() <= 0)
        return 0;
    if (!destination)
        return entry.GetSize();
    int n = maximum < entry.GetSize() ? maximum : entry.GetSize();
    if (n <= 0)
        return 0;
    std::memcpy(destination, entry.GetBytes(), static_cast<size_t>(n));
    return n;
}

template <class MAP, class KEY> void StoreInto(MAP& map, KEY key, const void* source, int size) {
    if (!source || size <= 0)
        return;
    typename MAP::CAssoc* node = map.GetOrAddAssoc(key, nullptr);
    if (node->value.GetNested())
        return;
    node->value.SetBytes(source, size);
}

} // namespace

int xArchive::GetStringAt(int number, CString& out) {
    return TextOf(EntryOf(m_mapNumbers, number), out);
}
int xArchive::GetString(LPCSTR name, CString& out) {
    return TextOf(EntryOf(m_mapNames, name), out);
}
int xArchive::GetDataAt(int number, void* destination, int maximum) {
    return DataOf(EntryOf(m_mapNumbers, number), destination, maximum);
}
int xArchive::GetData(LPCSTR name, void* destination, int maximum) {
    return DataOf(EntryOf(m_mapNames, name), destination, maximum);
}
BYTE* xArchive::GetDataPtr(LPCSTR name) {
    return EntryOf(m_mapNames, name).GetBytes();
}

std::shared_ptr<BYTE> xArchive::TakeData(LPCSTR name, int& size) {
    return EntryOf(m_mapNames, name).TakeBytes(size);
}

void xArchive::SetStringAt(int number, LPCSTR text) {
    if (text)
        SetDataAt(number, text, static_cast<int>(std::strlen(text)) + 1);
}
void xArchive::SetString(LPCSTR name, LPCSTR text) {
    if (text)
        SetData(name, text, static_cast<int>(std::strlen(text)) + 1);
}
void xArchive::SetDataAt(int number, const void* source, int size) {
    StoreInto(m_mapNumbers, number, source, size);
}
void xArchive::SetData(LPCSTR name, const void* source, int size) {
    if (name)
        StoreInto(m_mapNames, name, source, size);
}

void xArchive::SerializeMaps(CArchive& ar) {
    m_mapNames.Serialize(ar);
    m_mapNumbers.Serialize(ar);
}

// Loading reads into a fresh archive and takes its content only when the whole stream was
// read, so a bad stream leaves this archive as it was.
void xArchive::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        SerializeMaps(ar);
        return;
    }
    xArchive loaded(nullptr);
    loaded.SerializeMaps(ar);
    m_mapNames.Swap(loaded.m_mapNames);
    m_mapNumbers.Swap(loaded.m_mapNumbers);
}

BOOL xArchive::SerializeChildAt(int number, iArchiveItem* item) {
    xArchive* child = GetChildAt(number);
    if (!child || !item)
        return FALSE;
    item->Serialize(child);
    return TRUE;
}

BOOL xArchive::SerializeChild(LPCSTR name, iArchiveItem* item) {
    xArchive* child = GetChild(name);
    if (!child || !item)
        return FALSE;
    item->Serialize(child);
    return TRUE;
}

void xArchive::Close() {
    std::unique_ptr<xArchive> self(this);
    if (m_pBound && m_bStoring)
        Serialize(*m_pBound);
}

BOOL xArchive::SetStoring(int storing) {
    m_bStoring = storing > 0;
    return m_bStoring;
}

BOOL xArchive::Load(LPCSTR path) {
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        // Read through a view of the file when it can be had; else from the file itself.
        ULONGLONG length = 0;
        LPCVOID view = MapFileView(file.m_hFile, &length);
        if (view && length > 0x7fffffff) {
            UnmapFileView(view);
            view = nullptr;
        }
        const LoadView viewed{static_cast<const BYTE*>(view), length,
                              view ? std::shared_ptr<const void>(view, [](const void* v) { UnmapFileView(v); })
                                   : nullptr};
        CMemFile bytes(const_cast<BYTE*>(viewed.bytes), view ? static_cast<UINT>(length) : 0);
        CArchive ar(view ? static_cast<CFile*>(&bytes) : &file, CArchive::load, 4096);
        m_bStoring = false;
        m_strPath = path;
        const LoadViewScope scope(view ? &viewed : nullptr);
        Serialize(ar);
        ar.Close();
        return TRUE;
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    return FALSE;
}

// Writes a temporary file beside the target and puts it in the target's place only when
// the whole archive was written and flushed, so a failure keeps the old file.
BOOL xArchive::Save(LPCSTR path) {
    if (!path || !*path)
        return FALSE;
    m_bStoring = true;
    m_strPath = path;
    return WriteFileReplacing(path, [this](CArchive& ar) { Serialize(ar); });
}

// ---- iArchiveItem ----

iArchiveItem* iArchiveItem::CopyFrom(iArchiveItem* other) {
    if (!other)
        return this;
    std::unique_ptr<xArchive> archive(xArchive::Open(nullptr));
    archive->SetStoring(1);
    other->Serialize(archive.get());
    archive->SetStoring(0);
    Serialize(archive.get());
    archive.release()->Close();
    return this;
}

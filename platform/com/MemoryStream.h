// The in-memory stream object; clones share the bytes and keep their own position.
#pragma once

#include "platform/com/Storage.h"

#include <memory>
#include <vector>

namespace tlx::com {
// An IStream over a byte vector held by shared_ptr, so the bytes live as long as their last
// holder. Writes change the vector at once, which is why Commit has nothing left to do.
class MemoryStream final : public IStream {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<BYTE>> data) : m_data(std::move(data)) {}
    // A live view: a write or SetSize through this stream or a clone can move the bytes and
    // invalidate pointers into them.
    const std::vector<BYTE>& Bytes() const { return *m_data; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    TLX_COM_REFCOUNTED
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

private:
    // Private, so that the object ends through Release and not by a delete from outside.
    ~MemoryStream() = default;
    RefCount m_refs;
    std::shared_ptr<std::vector<BYTE>> m_data;
    // May lie past the end of the bytes, after Seek or a shrinking SetSize.
    size_t m_pos = 0;
};
} // namespace tlx::com

// The async file source (CLSID_AsyncReader): a file read on the caller's thread through
// IAsyncReader. Loaded without a subtype, it finds one by probing the first bytes.
#pragma once

#include "platform/dshow/AsyncReader.h"

#include <cstdio>
#include <mutex>

namespace tlx::dshow {

// The stream subtype of a file's first bytes (MPEG-1 system, MPEG-2 program or transport
// stream, AVI, WAVE, ASF, QuickTime, AC-3, DV); GUID_NULL when inconclusive.
GUID ProbeStreamSubtype(const BYTE* head, size_t size);

class CFileSource final : public CAsyncReaderFilter {
public:
    CFileSource() : CAsyncReaderFilter(CLSID_AsyncReader) {}
    HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) override;
    LONGLONG Size() override { return m_size; }

protected:
    ~CFileSource() override;
    HRESULT Open(const std::string& name) override;

private:
    std::mutex m_readLock;
    FILE* m_file = nullptr;
    LONGLONG m_size = 0;
    GUID m_probed = GUID_NULL;
};

IUnknown* CreateFileSource();

} // namespace tlx::dshow

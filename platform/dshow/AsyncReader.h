// Pull sources: a filter with one output pin that answers IAsyncReader over bytes a derived
// class reads (a file, memory). The downstream filter (a splitter) pulls with SyncRead, or with
// Request and WaitForNext on samples whose times are byte positions times 10,000,000. Nothing is
// pushed, so the pin has no streaming thread; the reads run on the caller's thread.
#pragma once

#include "platform/dshow/BaseFilter.h"

#include <condition_variable>
#include <deque>

namespace tlx::dshow {

class CAsyncReaderFilter;

class CAsyncOutputPin final : public CBasePin, public IAsyncReader {
public:
    explicit CAsyncOutputPin(CAsyncReaderFilter* filter);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_filter->AddRef(); }
    ULONG Release() override { return m_filter->Release(); }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    // The downstream pin must answer IAsyncReader's callers: it needs no IMemInputPin.
    HRESULT CompleteConnect(IPin*) override { return S_OK; }
    HRESULT EndOfStream() override { return E_UNEXPECTED; }

    HRESULT RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                             IMemAllocator** ppActual) override;
    HRESULT Request(IMediaSample* pSample, DWORD_PTR dwUser) override;
    HRESULT WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) override;
    HRESULT SyncReadAligned(IMediaSample* pSample) override;
    HRESULT SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override;
    HRESULT Length(LONGLONG* pTotal, LONGLONG* pAvailable) override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

private:
    HRESULT ReadInto(IMediaSample* sample);
    struct Pending {
        IMediaSample* sample; // the requester's reference, handed back by WaitForNext
        DWORD_PTR user;
    };
    CAsyncReaderFilter* m_reader;
    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Pending> m_pending;
    bool m_flushing = false;
};

class CAsyncReaderFilter : public CBaseFilter, public IFileSourceFilter {
public:
    explicit CAsyncReaderFilter(const CLSID& clsid);

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    // IFileSourceFilter: Load opens the source through Open and keeps the name and the type
    // (MEDIATYPE_Stream and the given subtype when no type is given).
    HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    // Reads up to `length` bytes at `position`; *read is what was read (short at the end).
    virtual HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) = 0;
    virtual LONGLONG Size() = 0;
    const AM_MEDIA_TYPE& StreamType() const { return m_type; }

protected:
    ~CAsyncReaderFilter() override;
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
    // Opens the named source; the base calls it from Load.
    virtual HRESULT Open(const std::string& name) = 0;

    CAsyncOutputPin m_pin;
    std::u16string m_file;
    AM_MEDIA_TYPE m_type{};
};

} // namespace tlx::dshow

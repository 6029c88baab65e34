/*
 * Serves byte ranges from a derived class's ReadAt to a downstream filter, either straight into a
 * caller's buffer or through media samples whose times encode the range. A queued request does no
 * work when posted: it waits in a list under the pin's own lock until a thread calling WaitForNext
 * takes the oldest one and performs the read itself. Flushing wakes such waiters and makes them
 * return queued samples unread. The filter half opens the source and records the stream type that
 * the pin offers, so Load comes before connecting and is refused afterwards.
 */
#include "platform/dshow/AsyncReader.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Allocator.h"

#include <chrono>
#include <cstring>

namespace tlx::dshow {

namespace {
constexpr LONGLONG kUnits = 10000000; // sample times are byte positions in these units
} // namespace

CAsyncOutputPin::CAsyncOutputPin(CAsyncReaderFilter* filter)
    : CBasePin(filter, u"Output", PINDIR_OUTPUT), m_reader(filter) {}

HRESULT CAsyncOutputPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IAsyncReader)
        return GiveInterface(static_cast<IAsyncReader*>(this), ppv);
    return CBasePin::QueryInterface(riid, ppv);
}

HRESULT CAsyncOutputPin::CheckMediaType(const AM_MEDIA_TYPE* pmt) {
    return MatchesPartial(m_reader->StreamType(), *pmt) ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_reader->StreamType()) : S_FALSE;
}

// A new allocator is made only when the caller prefers none; a preferred one that rejects the
// properties fails the call, with no fallback. The AddRef on a preferred allocator is balanced by
// the Release on failure, and on success that reference passes to the caller through actual.
HRESULT CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                          IMemAllocator** actual) {
    if (!props || !actual)
        return E_POINTER;
    *actual = nullptr;
    IMemAllocator* alloc = preferred;
    if (alloc)
        alloc->AddRef();
    else
        alloc = static_cast<IMemAllocator*>(CMemAllocator::Create());
    ALLOCATOR_PROPERTIES got{};
    HRESULT hr = alloc->SetProperties(props, &got);
    if (FAILED(hr)) {
        alloc->Release();
        return hr;
    }
    *actual = alloc;
    return S_OK;
}

// Both times are divided by kUnits to get bytes: start 20,480,000,000 and end 25,600,000,000 mean
// 512 bytes at position 2048. If only 100 bytes are left there, the stop time is moved back to
// 21,480,000,000 and S_FALSE tells the caller that the read was short.
HRESULT CAsyncOutputPin::ReadInto(IMediaSample* sample) {
    REFERENCE_TIME start = 0, end = 0;
    if (FAILED(sample->GetTime(&start, &end)) || start < 0 || end < start)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    LONGLONG position = start / kUnits;
    LONG length = LONG((end - start) / kUnits);
    // Checked before the read, since ReadAt is given only the length and cannot know how large the
    // sample's buffer is.
    if (length > sample->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    LONG read = 0;
    HRESULT hr = m_reader->ReadAt(position, length, buffer, &read);
    if (FAILED(hr))
        return hr;
    sample->SetActualDataLength(read);
    if (read < length) {
        REFERENCE_TIME shortEnd = start + LONGLONG(read) * kUnits;
        sample->SetTime(&start, &shortEnd);
        return S_FALSE;
    }
    return S_OK;
}

HRESULT CAsyncOutputPin::Request(IMediaSample* pSample, DWORD_PTR dwUser) {
    if (!pSample)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_flushing)
        return VFW_E_WRONG_STATE;
    // The caller's reference travels with the request and comes back from WaitForNext.
    m_pending.push_back({pSample, dwUser});
    m_queued.notify_all();
    return S_OK;
}

// Requests come back in the order they were queued. During a flush each call still hands back one
// queued sample, unread and with VFW_E_WRONG_STATE, so the requester can recover its references;
// the same code with a null sample means the queue is empty. An infinite timeout becomes
// 86,400,000 ms, one day.
HRESULT CAsyncOutputPin::WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) {
    if (!ppSample || !pdwUser)
        return E_POINTER;
    *ppSample = nullptr;
    *pdwUser = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    DWORD wait = dwTimeout == 0xFFFFFFFF ? 24 * 3600 * 1000 : dwTimeout; // INFINITE is still bounded
    m_queued.wait_for(lock, std::chrono::milliseconds(wait), [&] { return !m_pending.empty() || m_flushing; });
    if (m_pending.empty())
        return m_flushing ? VFW_E_WRONG_STATE : VFW_E_TIMEOUT;
    Pending p = m_pending.front();
    m_pending.pop_front();
    bool flushing = m_flushing;
    // The read runs without the lock, so a slow source does not hold up Request or BeginFlush on
    // other threads.
    lock.unlock();
    *ppSample = p.sample;
    *pdwUser = p.user;
    return flushing ? VFW_E_WRONG_STATE : ReadInto(p.sample);
}

HRESULT CAsyncOutputPin::SyncReadAligned(IMediaSample* pSample) {
    if (!pSample)
        return E_POINTER;
    return ReadInto(pSample);
}

// Takes plain byte positions, not scaled sample times, and bypasses the queue, so a flush does not
// affect it.
HRESULT CAsyncOutputPin::SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) {
    if (!pBuffer)
        return E_POINTER;
    if (llPosition < 0 || lLength < 0)
        return E_INVALIDARG;
    LONG read = 0;
    HRESULT hr = m_reader->ReadAt(llPosition, lLength, pBuffer, &read);
    if (FAILED(hr))
        return hr;
    return read == lLength ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::Length(LONGLONG* pTotal, LONGLONG* pAvailable) {
    if (!pTotal || !pAvailable)
        return E_POINTER;
    *pTotal = *pAvailable = m_reader->Size();
    return S_OK;
}

HRESULT CAsyncOutputPin::BeginFlush() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_flushing = true;
    m_queued.notify_all();
    return S_OK;
}

HRESULT CAsyncOutputPin::EndFlush() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_flushing = false;
    return S_OK;
}

CAsyncReaderFilter::CAsyncReaderFilter(const CLSID& clsid) : CBaseFilter(clsid), m_pin(this) {}

CAsyncReaderFilter::~CAsyncReaderFilter() {
    FreeMediaType(m_type);
}

HRESULT CAsyncReaderFilter::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFileSourceFilter)
        return GiveInterface(static_cast<IFileSourceFilter*>(this), ppv);
    return CBaseFilter::QueryExtraInterface(riid, ppv);
}

HRESULT CAsyncReaderFilter::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) {
    if (!pszFileName)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_pin.IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    // The source is opened before any member changes, so when Open fails the previous name and
    // type stay as they were.
    HRESULT hr = Open(tlx::com::FromOle(pszFileName));
    if (FAILED(hr))
        return hr;
    m_file = pszFileName;
    FreeMediaType(m_type);
    if (pmt && pmt->majortype != GUID_NULL)
        CopyMediaType(&m_type, pmt);
    else {
        // Also reached when a type is given with a null major type; its subtype is then kept as
        // the caller's hint about the format.
        m_type = AM_MEDIA_TYPE{};
        m_type.majortype = MEDIATYPE_Stream;
        m_type.subtype = pmt ? pmt->subtype : GUID_NULL;
    }
    return S_OK;
}

HRESULT CAsyncReaderFilter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    if (!ppszFileName)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *ppszFileName = nullptr;
    if (m_file.empty())
        return E_FAIL;
    *ppszFileName = tlx::com::TaskMemString(tlx::com::FromOle(m_file.c_str()));
    if (pmt)
        CopyMediaType(pmt, &m_type);
    return *ppszFileName ? S_OK : E_OUTOFMEMORY;
}

} // namespace tlx::dshow

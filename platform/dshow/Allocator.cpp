#include "platform/dshow/Allocator.h"

#include "platform/dshow/AvTypes.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace tlx::dshow {

CMediaSample::CMediaSample(CMemAllocator* owner, long size) : m_owner(owner), m_size(size) {}

CMediaSample::~CMediaSample() {
    DeleteMediaType(m_type);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

HRESULT CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample)
        return GiveInterface(static_cast<IMediaSample*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() {
    return ++m_refs;
}

// The last reference gives the sample back to its allocator (which keeps itself alive meanwhile),
// an attached frame back to its decoder's pool and an attached packet's bytes to its demuxer.
ULONG CMediaSample::Release() {
    ULONG r = --m_refs;
    if (r == 0) {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        m_owner->ReleaseBuffer(this);
    }
    return r;
}

bool CMediaSample::AttachFrame(const AVFrame* frame) {
    av_frame_free(&m_frame);
    if (!frame)
        return true;
    m_frame = av_frame_clone(frame);
    return m_frame != nullptr;
}

bool CMediaSample::AttachPacket(const AVPacket* packet) {
    av_packet_free(&m_packet);
    if (!packet)
        return true;
    m_packet = av_packet_clone(packet);
    return m_packet != nullptr;
}

void CMediaSample::Reset() {
    m_actual = 0;
    m_timeValid = m_stopValid = m_mediaTimeValid = false;
    m_sync = m_preroll = m_discontinuity = false;
    DeleteMediaType(m_type);
    m_type = nullptr;
}

HRESULT CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer)
        return E_POINTER;
    // A sample carrying a packet is its bytes: whoever reads it sees them, not the unused buffer.
    if (m_packet) {
        *ppBuffer = m_packet->data;
        return S_OK;
    }
    // The buffer is made when first asked for: a sample that only ever carries packets or frames
    // never needs it, and a splitter commits dozens of a picture's size (a short conversion spent
    // 2 % of its time mapping and unmapping them). It is left uninitialised: a producer writes what
    // it hands on. FFmpeg reads a sample's bytes in vector blocks and its parsers read ahead of the
    // data they are given: zeroed padding as FFmpeg asks for its input lies after the sample's size.
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) BYTE[size_t(m_size) + AV_INPUT_BUFFER_PADDING_SIZE]);
        if (!m_buffer) {
            *ppBuffer = nullptr;
            return E_OUTOFMEMORY;
        }
        std::fill_n(m_buffer.get() + m_size, AV_INPUT_BUFFER_PADDING_SIZE, BYTE(0));
    }
    *ppBuffer = m_buffer.get();
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!m_timeValid)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pStart = m_start;
    if (!m_stopValid) {
        *pEnd = m_start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pEnd = m_end;
    return S_OK;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    m_timeValid = pStart != nullptr;
    m_stopValid = pStart && pEnd;
    if (pStart)
        m_start = *pStart;
    if (pEnd)
        m_end = *pEnd;
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(long len) {
    if (len < 0 || len > GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = len;
    return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType)
        return E_POINTER;
    *ppMediaType = nullptr;
    if (!m_type)
        return S_FALSE;
    *ppMediaType = CreateMediaType(m_type);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    DeleteMediaType(m_type);
    m_type = pMediaType ? CreateMediaType(pMediaType) : nullptr;
    return pMediaType && !m_type ? E_OUTOFMEMORY : S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!m_mediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pStart = m_mediaStart;
    *pEnd = m_mediaEnd;
    return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    m_mediaTimeValid = pStart && pEnd;
    if (m_mediaTimeValid) {
        m_mediaStart = *pStart;
        m_mediaEnd = *pEnd;
    }
    return S_OK;
}

CMemAllocator::~CMemAllocator() {
    FreeSamples();
}

void CMemAllocator::FreeSamples() {
    for (CMediaSample* s : m_all)
        delete s;
    m_all.clear();
    m_free.clear();
}

HRESULT CMemAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator)
        return GiveInterface(static_cast<IMemAllocator*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* req, ALLOCATOR_PROPERTIES* actual) {
    if (!req || !actual)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    if (m_all.size() != m_free.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    if (req->cbAlign <= 0 || (req->cbAlign & (req->cbAlign - 1)))
        return VFW_E_BADALIGN;
    m_props = *req;
    if (m_props.cBuffers < 1)
        m_props.cBuffers = 1;
    if (m_props.cbBuffer < 0)
        m_props.cbBuffer = 0;
    *actual = m_props;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *props = m_props;
    return S_OK;
}

HRESULT CMemAllocator::Commit() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_props.cbBuffer == 0)
        return VFW_E_SIZENOTSET;
    m_committed = true;
    m_decommitPending = false;
    if (m_all.empty()) {
        for (long i = 0; i < m_props.cBuffers; ++i) {
            m_all.push_back(new CMediaSample(this, m_props.cbBuffer));
            m_free.push_back(m_all.back());
        }
    }
    return S_OK;
}

HRESULT CMemAllocator::Decommit() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_committed = false;
    if (m_free.size() == m_all.size())
        FreeSamples();
    else
        m_decommitPending = true; // the last sample back frees them all
    m_freed.notify_all();
    return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    std::unique_lock<std::mutex> lock(m_lock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGetBufferTimeoutMs);
    for (;;) {
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        if (!m_free.empty())
            break;
        if (dwFlags & AM_GBF_NOWAIT)
            return VFW_E_TIMEOUT;
        if (m_freed.wait_until(lock, deadline) == std::cv_status::timeout && m_free.empty())
            return VFW_E_TIMEOUT;
    }
    CMediaSample* s = m_free.back();
    m_free.pop_back();
    s->Reset();
    m_refs.Increment(); // each sample out keeps its allocator alive
    s->AddRef();
    *ppBuffer = s;
    return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (!pBuffer)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_free.push_back(static_cast<CMediaSample*>(pBuffer));
        if (m_decommitPending && m_free.size() == m_all.size()) {
            m_decommitPending = false;
            FreeSamples();
        }
        m_freed.notify_all();
    }
    Release();
    return S_OK;
}

} // namespace tlx::dshow

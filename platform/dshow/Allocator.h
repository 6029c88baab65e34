// Media samples and the memory allocator. A sample goes back to its allocator's free list when
// its last reference is released; GetBuffer waits (in bounded slices) for a free one and fails
// with VFW_E_NOT_COMMITTED once the allocator is decommitted, which is how Stop wakes a
// streaming thread blocked on it.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct AVFrame;
struct AVPacket;

namespace tlx::dshow {

class CMemAllocator;

class CMediaSample final : public IMediaSample {
public:
    CMediaSample(CMemAllocator* owner, long size);
    ~CMediaSample();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetPointer(BYTE** ppBuffer) override;
    long GetSize() override { return m_size; }
    HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL b) override {
        m_sync = b != FALSE;
        return S_OK;
    }
    HRESULT IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL b) override {
        m_preroll = b != FALSE;
        return S_OK;
    }
    long GetActualDataLength() override { return m_actual; }
    HRESULT SetActualDataLength(long len) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    HRESULT IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL b) override {
        m_discontinuity = b != FALSE;
        return S_OK;
    }
    HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    HRESULT SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // Clears times, flags and the media type before the sample is handed out again.
    void Reset();
    // The decoded frame the sample's picture is, held by reference (see SampleFrame.h).
    bool AttachFrame(const AVFrame* frame);
    const AVFrame* Frame() const { return m_frame; }
    // The demuxed packet the sample's bytes are, held by reference (see SamplePacket.h).
    bool AttachPacket(const AVPacket* packet);
    const AVPacket* Packet() const { return m_packet; }

private:
    CMemAllocator* m_owner;
    std::atomic<ULONG> m_refs{0};
    std::unique_ptr<BYTE[]> m_buffer; // made by the first GetPointer
    long m_size;
    long m_actual = 0;
    bool m_timeValid = false, m_stopValid = false, m_mediaTimeValid = false;
    REFERENCE_TIME m_start = 0, m_end = 0;
    LONGLONG m_mediaStart = 0, m_mediaEnd = 0;
    bool m_sync = false, m_preroll = false, m_discontinuity = false;
    AM_MEDIA_TYPE* m_type = nullptr;
    AVFrame* m_frame = nullptr;   // a reference, dropped when the sample goes back to its allocator
    AVPacket* m_packet = nullptr; // the same
};

class CMemAllocator final : public IMemAllocator {
public:
    CMemAllocator() = default;
    static IUnknown* Create() { return static_cast<IMemAllocator*>(new CMemAllocator); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    TLX_COM_REFCOUNTED
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                      DWORD dwFlags) override;
    HRESULT ReleaseBuffer(IMediaSample* pBuffer) override;

    // Longest a GetBuffer waits for a free sample before it fails with VFW_E_TIMEOUT.
    static constexpr int kGetBufferTimeoutMs = 10000;

private:
    friend class CMediaSample;
    ~CMemAllocator();
    void FreeSamples();
    RefCount m_refs;
    std::mutex m_lock;
    std::condition_variable m_freed;
    ALLOCATOR_PROPERTIES m_props{0, 0, 1, 0};
    bool m_committed = false;
    bool m_decommitPending = false;
    std::vector<CMediaSample*> m_all;
    std::vector<CMediaSample*> m_free;
};

} // namespace tlx::dshow

// The Sample Grabber: an in-place filter that takes the types matching the partial type it was
// given, keeps a copy of the last sample when asked to buffer, and calls the callback's SampleCB
// or BufferCB on the streaming thread before the sample goes on. In one-shot mode it passes the
// first sample and then ends the stream.
#pragma once

#include "platform/dshow/Transform.h"

#include <mutex>
#include <vector>

namespace tlx::dshow {

class CSampleGrabber final : public CTransInPlaceFilter, public ISampleGrabber {
public:
    CSampleGrabber();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CTransInPlaceFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CTransInPlaceFilter::AddRef(); }
    ULONG Release() override { return CTransInPlaceFilter::Release(); }

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT Transform(IMediaSample* sample) override;
    HRESULT Pause() override;

    HRESULT SetOneShot(BOOL OneShot) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) override;
    HRESULT SetBufferSamples(BOOL BufferThem) override;
    HRESULT GetCurrentBuffer(long* pBufferSize, long* pBuffer) override;
    HRESULT GetCurrentSample(IMediaSample** ppSample) override;
    HRESULT SetCallback(ISampleGrabberCB* pCallback, long WhichMethodToCallback) override;

protected:
    ~CSampleGrabber() override;
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

private:
    std::mutex m_bufferLock;
    AM_MEDIA_TYPE m_partial{};
    bool m_oneShot = false, m_shotTaken = false;
    bool m_buffering = false;
    bool m_haveBuffer = false;
    std::vector<BYTE> m_buffer;
    ISampleGrabberCB* m_callback = nullptr; // one reference
    long m_which = 0;
};

IUnknown* CreateSampleGrabber();

} // namespace tlx::dshow

// Base renderer: one input pin; holds the first sample while paused (preroll), renders on the
// reference clock while running, and reports EC_COMPLETE once its stream has ended and been
// rendered. Receive runs on the upstream streaming thread and waits in bounded slices, woken by
// every state change and flush.
#pragma once

#include "platform/dshow/BaseFilter.h"

#include <condition_variable>

namespace tlx::dshow {

class CBaseRenderer;

class CRendererInputPin final : public CBaseInputPin {
public:
    CRendererInputPin(CBaseRenderer* renderer, const std::u16string& name);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

private:
    CBaseRenderer* m_renderer;
};

class CBaseRenderer : public CBaseFilter, public IAMFilterMiscFlags {
public:
    CBaseRenderer(const CLSID& clsid, const std::u16string& pinName = u"In");

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT GetMediaType(int, AM_MEDIA_TYPE*) { return S_FALSE; }
    // Called on the streaming thread when the sample is due.
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    // Called (on the streaming thread) when a sample is held at the start of a pause.
    virtual void OnPrerolled(IMediaSample*) {}
    // Called on the streaming thread as a sample arrives, before it waits for its time: the
    // renderer can get it ready (convert it) meanwhile, so that little is left to do when it is due.
    virtual void PrepareSample(IMediaSample*) {}
    // How long before its time a sample is rendered: a renderer that buffers (audio) renders
    // ahead so that its device never runs dry.
    virtual REFERENCE_TIME RenderAhead() const { return 0; }

    HRESULT ReceiveSample(IMediaSample* sample);
    HRESULT ReceiveEndOfStream();
    void BeginFlushing();
    void EndFlushing();

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
    void SendCompleteLocked();

    CRendererInputPin m_pin;
    std::mutex m_streamLock;
    std::condition_variable m_wake;
    IMediaSample* m_held = nullptr;
    bool m_prerolled = false; // a sample or the end of stream arrived since the last stop or flush
    bool m_eos = false;
    bool m_completeSent = false;
    bool m_flushing = false;
};

} // namespace tlx::dshow

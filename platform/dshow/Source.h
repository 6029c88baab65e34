// Push source: each output pin runs its own streaming thread from Pause to Stop, filling samples
// through FillBuffer. The pin answers IMediaSeeking: a seek while active flushes downstream,
// restarts the thread and opens a new segment whose times start at 0.
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/MediaTimeSeeking.h"

#include <algorithm>
#include <thread>

namespace tlx::dshow {

class CSourceStream : public CBaseOutputPin, public CMediaTimeSeeking {
public:
    CSourceStream(CBaseFilter* filter, const std::u16string& name, REFERENCE_TIME duration);
    ~CSourceStream() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_filter->AddRef(); }
    ULONG Release() override { return m_filter->Release(); }
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Fills the next sample: S_OK to deliver it, S_FALSE at the end of the stream, a failure
    // to abort (the graph then reports EC_ERRORABORT).
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    // Called on the streaming thread before the first sample of a segment.
    virtual void OnSegmentStart(REFERENCE_TIME /*start*/) {}

    REFERENCE_TIME SeekStart() const { return m_seekStart; }
    // True once Stop or a seek asked the streaming thread to end; a FillBuffer that waits checks it.
    bool StopRequested() const { return m_stopRequested; }
    // Blocks until Stop or a seek asks the streaming thread to end: a FillBuffer that holds its stream.
    void WaitForStopRequest() const { m_stopRequested.wait(false); }
    bool IsStreaming() const { return m_thread.joinable(); }
    REFERENCE_TIME SeekStop() const { return m_seekStop; }

    // IMediaSeeking: the positions (the time format, rate and preroll come from CMediaTimeSeeking).
    HRESULT GetCapabilities(DWORD* pCapabilities) override;
    HRESULT GetDuration(LONGLONG* pDuration) override;
    HRESULT GetStopPosition(LONGLONG* pStop) override;
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    HRESULT GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    HRESULT GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    HRESULT SetRate(double dRate) override;

protected:
    REFERENCE_TIME m_duration;

private:
    void StartThread();
    void RequestStop();
    void StopThread();
    void ThreadProc();

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    REFERENCE_TIME m_seekStart = 0;
    REFERENCE_TIME m_seekStop;
};

// A source filter whose pins are all CSourceStream objects.
class CSource : public CBaseFilter {
public:
    explicit CSource(const CLSID& clsid) : CBaseFilter(clsid) {}
    int GetPinCount() override { return m_pins.Count(); }
    CBasePin* GetPin(int n) override { return m_pins.At(n); }

protected:
    CPinList m_pins;
};

} // namespace tlx::dshow

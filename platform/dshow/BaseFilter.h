// Base classes for filters and pins. Pins live as long as their filter and count references on
// it. State changes and connections run under the filter lock; streaming never takes it.
#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/MediaType.h"

#include <mutex>
#include <string>
#include <vector>

namespace tlx::dshow {

class CBasePin;

// Copies a name into a fixed array of `cap` units, cut to fit and terminated.
void CopyName(WCHAR* dest, size_t cap, const std::u16string& name);

class CBaseFilter : public IBaseFilter {
public:
    CBaseFilter(const CLSID& clsid, const std::u16string& vendorName = u"");

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    TLX_COM_REFCOUNTED
    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    HRESULT SetSyncSource(IReferenceClock* pClock) override;
    HRESULT GetSyncSource(IReferenceClock** pClock) override;
    HRESULT EnumPins(IEnumPins** ppEnum) override;
    HRESULT FindPin(LPCWSTR Id, IPin** ppPin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;
    HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    HRESULT QueryVendorInfo(LPWSTR* pVendorInfo) override;

    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    FILTER_STATE State() const { return m_state; }
    // Hands an event to the graph (any thread); E_FAIL outside a graph.
    HRESULT NotifyEvent(long code, LONG_PTR p1, LONG_PTR p2);
    std::recursive_mutex& FilterLock() { return m_lock; }
    REFERENCE_TIME StartTime() const { return m_start; }
    IReferenceClock* Clock() const { return m_clock; }

protected:
    virtual ~CBaseFilter();
    // Answers interfaces a derived class adds; the base answers E_NOINTERFACE.
    virtual HRESULT QueryExtraInterface(REFIID riid, void** ppv);

    RefCount m_refs;
    std::recursive_mutex m_lock;
    std::atomic<FILTER_STATE> m_state{State_Stopped}; // read by streaming threads without the lock
    REFERENCE_TIME m_start = 0;
    IReferenceClock* m_clock = nullptr; // one reference
    IFilterGraph* m_graph = nullptr;    // not counted: the graph owns the filter
    IMediaEventSink* m_sink = nullptr;  // not counted, as the graph
    std::u16string m_name;
    CLSID m_clsid;
    std::u16string m_vendor;
};

class CBasePin : public IPin {
public:
    CBasePin(CBaseFilter* filter, const std::u16string& name, PIN_DIRECTION dir);
    virtual ~CBasePin();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_filter->AddRef(); }
    ULONG Release() override { return m_filter->Release(); }
    HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT QueryDirection(PIN_DIRECTION* pPinDir) override;
    HRESULT QueryId(LPWSTR* Id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // S_OK when the pin can take the type.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) = 0;
    // The pin's preferred types by position: S_OK, or VFW_S_NO_MORE_ITEMS (any code but S_OK)
    // past the last one.
    virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt);
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    virtual void BreakConnect() {}
    // Called by the filter when it leaves and returns to the stopped state.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }

    bool IsConnected() const { return m_connected != nullptr; }
    IPin* GetConnected() const { return m_connected; }
    const AM_MEDIA_TYPE& CurrentMediaType() const { return m_mt; }
    const std::u16string& Name() const { return m_name; }
    PIN_DIRECTION Direction() const { return m_dir; }
    CBaseFilter* Filter() const { return m_filter; }
    REFERENCE_TIME SegmentStart() const { return m_segStart; }

protected:
    HRESULT TryMediaType(IPin* receivePin, const AM_MEDIA_TYPE& mt);
    // VFW_E_ALREADY_CONNECTED or VFW_E_NOT_STOPPED when a connection cannot be made now.
    HRESULT CanConnect() const;
    // Drops the peer and the agreed type after BreakConnect.
    void ClearConnection();
    HRESULT TryTypesOf(IPin* source, IPin* receivePin, const AM_MEDIA_TYPE* partial);

    CBaseFilter* m_filter;
    std::u16string m_name;
    PIN_DIRECTION m_dir;
    IPin* m_connected = nullptr; // one reference
    AM_MEDIA_TYPE m_mt{};
    REFERENCE_TIME m_segStart = 0, m_segStop = 0;
    double m_rate = 1.0;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(CBaseFilter* filter, const std::u16string& name) : CBasePin(filter, name, PINDIR_OUTPUT) {}

    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    void BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Sets the allocator's buffer count and size for the agreed type.
    virtual HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) = 0;

    HRESULT GetDeliveryBuffer(IMediaSample** sample);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    IMemAllocator* m_allocator = nullptr; // one reference each while connected
    IMemInputPin* m_input = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(CBaseFilter* filter, const std::u16string& name) : CBasePin(filter, name, PINDIR_INPUT) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_filter->AddRef(); }
    ULONG Release() override { return m_filter->Release(); }
    HRESULT GetAllocator(IMemAllocator** ppAllocator) override;
    HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // The base checks the state and flushing; derived classes call it first.
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    HRESULT ReceiveCanBlock() override { return S_OK; }
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT Inactive() override;
    void BreakConnect() override;

    bool IsFlushing() const { return m_flushing; }
    // Whether the pin reads a picture from the frame attached to a sample (SampleFrame.h) rather
    // than from its buffer.
    virtual bool TakesAttachedFrames() const { return false; }
    // Whether the pin reads demuxed bytes from the packet attached to a sample (SamplePacket.h).
    virtual bool TakesAttachedPackets() const { return false; }
    // The size the pin's filter scales the pictures it receives to; 0 by 0 when it does not say. A
    // decoder may spare work whose effect cannot show at that size.
    virtual SIZE ScaledPictureSize() const { return {0, 0}; }

protected:
    IMemAllocator* m_allocator = nullptr;
    std::atomic<bool> m_flushing{false};
};

// Pin lists of the simple filters: the filter owns its pins in order.
class CPinList {
public:
    ~CPinList();
    void Add(CBasePin* pin) { m_pins.push_back(pin); }
    int Count() const { return int(m_pins.size()); }
    CBasePin* At(int n) const { return n >= 0 && n < Count() ? m_pins[size_t(n)] : nullptr; }

private:
    std::vector<CBasePin*> m_pins;
};

} // namespace tlx::dshow

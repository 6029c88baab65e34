// Pins: connection and type negotiation, allocators, delivery downstream.
#include "platform/dshow/BaseFilter.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Allocator.h"
#include "platform/dshow/Enumerators.h"

#include <cstring>

namespace tlx::dshow {

CBasePin::CBasePin(CBaseFilter* filter, const std::u16string& name, PIN_DIRECTION dir)
    : m_filter(filter), m_name(name), m_dir(dir) {}

// Drops the peer reference taken in TryMediaType or ReceiveConnection, if the pin is still
// connected.
CBasePin::~CBasePin() {
    if (m_connected)
        m_connected->Release();
    FreeMediaType(m_mt);
}

HRESULT CBasePin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin)
        return GiveInterface(static_cast<IPin*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The base pin offers no types, so its enumerator is empty; a pin with preferences overrides this
// and answers S_OK for each index from 0 up.
HRESULT CBasePin::GetMediaType(int, AM_MEDIA_TYPE*) {
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}

// Needs a connected pin, as m_connected is used unchecked. BreakConnect runs first, while the peer
// and the agreed type are still there for an override to use. The peer itself is not told.
void CBasePin::ClearConnection() {
    BreakConnect();
    m_connected->Release();
    m_connected = nullptr;
    FreeMediaType(m_mt);
}

// Offers one type: this pin must accept it, then the receiving pin.
HRESULT CBasePin::TryMediaType(IPin* receivePin, const AM_MEDIA_TYPE& mt) {
    // Compared with S_OK rather than tested by FAILED, because S_FALSE is a refusal too.
    if (CheckMediaType(&mt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Peer and type are stored before the peer is called, so that ConnectedTo and
    // ConnectionMediaType already give the right answers if it asks during ReceiveConnection.
    m_connected = receivePin;
    m_connected->AddRef();
    FreeMediaType(m_mt);
    CopyMediaType(&m_mt, &mt);
    HRESULT hr = receivePin->ReceiveConnection(this, &mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr))
            return S_OK;
        // The peer has accepted and holds its half of the connection by now, so it must be told to
        // let go before this half is cleared.
        receivePin->Disconnect();
    }
    ClearConnection();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

// The source pin merely lists types; each one that fits the partial type is offered to receivePin.
// A refused type leaves this pin unconnected, so the next can be tried.
HRESULT CBasePin::TryTypesOf(IPin* source, IPin* receivePin, const AM_MEDIA_TYPE* partial) {
    IEnumMediaTypes* types = nullptr;
    if (FAILED(source->EnumMediaTypes(&types)) || !types)
        return VFW_E_NO_ACCEPTABLE_TYPES;
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
        bool ok = (!partial || MatchesPartial(*mt, *partial)) && SUCCEEDED(TryMediaType(receivePin, *mt));
        // Next hands over ownership of the type, so it is deleted whether accepted or not;
        // TryMediaType has made its own copy.
        DeleteMediaType(mt);
        if (ok) {
            result = S_OK;
            break;
        }
    }
    types->Release();
    return result;
}

// Callers hold the filter lock, so the answer still stands when they store the new peer.
HRESULT CBasePin::CanConnect() const {
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    return m_filter->State() == State_Stopped ? S_OK : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_filter->FilterLock());
    if (HRESULT hr = CanConnect(); FAILED(hr))
        return hr;
    PIN_DIRECTION other;
    pReceivePin->QueryDirection(&other);
    if (other == m_dir)
        return VFW_E_INVALID_DIRECTION;
    // A complete type is tried alone, and its own error is returned with no fallback to the
    // enumerated types.
    if (pmt && IsComplete(*pmt))
        return TryMediaType(pReceivePin, *pmt);
    // The receiving pin's preferred types first, then this pin's own.
    if (SUCCEEDED(TryTypesOf(pReceivePin, pReceivePin, pmt)) || SUCCEEDED(TryTypesOf(this, pReceivePin, pmt)))
        return S_OK;
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// The receiving half of TryMediaType, with the same order of steps. It undoes just its own side on
// failure; the connecting pin sees the error code and clears itself.
HRESULT CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_filter->FilterLock());
    if (HRESULT hr = CanConnect(); FAILED(hr))
        return hr;
    if (CheckMediaType(pmt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_connected = pConnector;
    m_connected->AddRef();
    FreeMediaType(m_mt);
    CopyMediaType(&m_mt, pmt);
    HRESULT hr = CompleteConnect(pConnector);
    if (FAILED(hr)) {
        ClearConnection();
    }
    return hr;
}

HRESULT CBasePin::Disconnect() {
    std::lock_guard<std::recursive_mutex> lock(m_filter->FilterLock());
    if (m_filter->State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!m_connected)
        return S_FALSE;
    // Clears this side alone; the other pin keeps its reference until its own Disconnect is
    // called.
    ClearConnection();
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_filter->FilterLock());
    *pPin = m_connected;
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    m_connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_filter->FilterLock());
    if (!m_connected) {
        // The zeroed type lets a caller pass it to FreeMediaType even after the failure.
        std::memset(pmt, 0, sizeof *pmt);
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    pInfo->pFilter = m_filter;
    // The caller gets a reference to the filter along with the pointer and has to release it.
    m_filter->AddRef();
    pInfo->dir = m_dir;
    CopyName(pInfo->achName, MAX_PIN_NAME, m_name);
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* Id) {
    if (!Id)
        return E_POINTER;
    *Id = tlx::com::TaskMemString(tlx::com::FromOle(m_name.c_str()));
    return *Id ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    // Every refusal becomes S_FALSE, so callers must compare with S_OK; SUCCEEDED would take a
    // refusal for consent.
    return CheckMediaType(pmt) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    std::vector<AM_MEDIA_TYPE> types;
    // The loop ends at the first answer other than S_OK, so an override of GetMediaType has to run
    // out of types at some index.
    for (int i = 0;; ++i) {
        AM_MEDIA_TYPE mt{};
        if (GetMediaType(i, &mt) != S_OK)
            break;
        // A shallow copy: the format block now belongs to the list, which is why mt is not freed
        // here. The list is freed once the enumerator is built, so that must hold copies of its
        // own.
        types.push_back(mt);
    }
    *ppEnum = new CEnumMediaTypes(types);
    for (AM_MEDIA_TYPE& mt : types)
        FreeMediaType(mt);
    return S_OK;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_segStart = tStart;
    m_segStop = tStop;
    m_rate = dRate;
    return S_OK;
}

// ---- output pin

HRESULT CBaseOutputPin::CompleteConnect(IPin* pReceivePin) {
    if (FAILED(pReceivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_input))))
        return E_NOINTERFACE;
    IMemAllocator* alloc = nullptr;
    // The receiver's allocator is preferred; one is created here when it offers none.
    if (FAILED(m_input->GetAllocator(&alloc)) || !alloc)
        alloc = static_cast<IMemAllocator*>(CMemAllocator::Create());
    ALLOCATOR_PROPERTIES props{};
    // The result is ignored because requirements are optional: a receiver without any leaves the
    // zeroed struct, and its alignment of 0 is raised to 1.
    m_input->GetAllocatorRequirements(&props);
    if (props.cbAlign == 0)
        props.cbAlign = 1;
    HRESULT hr = DecideBufferSize(alloc, &props);
    // The receiver hears of the allocator after its buffers are settled. FALSE means that the
    // samples are not read-only.
    if (SUCCEEDED(hr))
        hr = m_input->NotifyAllocator(alloc, FALSE);
    // m_allocator is not set yet, so the local reference is released here; with m_input cleared as
    // well, the BreakConnect that follows finds nothing to release twice.
    if (FAILED(hr)) {
        alloc->Release();
        m_input->Release();
        m_input = nullptr;
        return hr;
    }
    m_allocator = alloc;
    return S_OK;
}

void CBaseOutputPin::BreakConnect() {
    if (m_allocator) {
        // Decommit comes first, as it wakes a thread waiting in GetBuffer on this allocator.
        m_allocator->Decommit();
        m_allocator->Release();
        m_allocator = nullptr;
    }
    if (m_input) {
        m_input->Release();
        m_input = nullptr;
    }
}

HRESULT CBaseOutputPin::Active() {
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive() {
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample) {
    // Can block until a sample comes free; Inactive ends the wait by decommitting the allocator.
    return m_allocator ? m_allocator->GetBuffer(sample, nullptr, nullptr, 0) : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    // Samples travel through the peer's IMemInputPin, while end of stream, flushes and segments
    // below go through its IPin.
    return m_input ? m_input->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    return m_connected ? m_connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    return m_connected ? m_connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    return m_connected ? m_connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // The segment is stored on this pin too, so both ends hold the same start, stop and rate.
    NewSegment(start, stop, rate);
    return m_connected ? m_connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ---- input pin

HRESULT CBaseInputPin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GiveInterface(static_cast<IMemInputPin*>(this), ppv);
    // IUnknown is answered by the base class, so the pin has one identity pointer whichever
    // interface is asked.
    return CBasePin::QueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    // Created on first request and then kept, so repeated calls give the same allocator, each with
    // a reference for the caller.
    if (!m_allocator)
        m_allocator = static_cast<IMemAllocator*>(CMemAllocator::Create());
    *ppAllocator = m_allocator;
    m_allocator->AddRef();
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL) {
    if (!pAllocator)
        return E_POINTER;
    // The new reference is taken before the old one is dropped: the allocator passed in is often
    // the one GetAllocator gave out, and releasing first could destroy it.
    pAllocator->AddRef();
    if (m_allocator)
        m_allocator->Release();
    m_allocator = pAllocator;
    return S_OK;
}

// The checks shared by input pins: S_OK means that the sample may be processed. During a flush
// S_FALSE tells the sender to stop without reporting an error.
HRESULT CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample)
        return E_POINTER;
    if (m_flushing)
        return S_FALSE;
    if (m_filter->State() == State_Stopped)
        return VFW_E_WRONG_STATE;
    return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    // Stops at the first answer other than S_OK and returns it. If the third of four samples gives
    // S_FALSE, the count is 2; with no samples the result is S_OK.
    while (*nSamplesProcessed < nSamples && (hr = Receive(pSamples[*nSamplesProcessed])) == S_OK)
        ++*nSamplesProcessed;
    return hr;
}

HRESULT CBaseInputPin::BeginFlush() {
    m_flushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
    m_flushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // A stop in the middle of a flush would otherwise leave the pin refusing samples after the
    // next start.
    m_flushing = false;
    return S_OK;
}

void CBaseInputPin::BreakConnect() {
    // Just releases the allocator; decommitting it is done by the output pin's BreakConnect.
    if (m_allocator) {
        m_allocator->Release();
        m_allocator = nullptr;
    }
}

CPinList::~CPinList() {
    // The list owns its pins and deletes them outright, whatever their reference counts, so no pin
    // pointer may be used after it is gone.
    for (CBasePin* p : m_pins)
        delete p;
}

} // namespace tlx::dshow

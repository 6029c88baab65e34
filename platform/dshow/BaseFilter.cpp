/*
 * Implements the state, pin lookup, clock and graph membership that concrete filters share.
 * Derived classes supply the pins through GetPinCount and GetPin, and the state methods drive
 * those pins: leaving the stopped state activates the connected ones, and Stop deactivates them
 * all. One recursive lock guards these changes, which lets Run call Pause while already holding
 * it. The clock is an owned reference, whereas the graph and its event sink are borrowed and last
 * only as long as the filter is joined.
 */
#include "platform/dshow/BaseFilter.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Enumerators.h"

#include <cstring>

namespace tlx::dshow {

// Here cap counts the terminator and must be at least 1, because cap - 1 would wrap around at
// zero. With cap 4, a five-unit name is cut to three units and dest[3] becomes the terminator.
void CopyName(WCHAR* dest, size_t cap, const std::u16string& name) {
    size_t n = std::min(name.size(), cap - 1);
    std::memcpy(dest, name.data(), n * sizeof(WCHAR));
    dest[n] = 0;
}

// ---- filter

CBaseFilter::CBaseFilter(const CLSID& clsid, const std::u16string& vendor) : m_clsid(clsid), m_vendor(vendor) {}

CBaseFilter::~CBaseFilter() {
    if (m_clock)
        m_clock->Release();
}

// End of the lookup chain: overrides answer their own interfaces and pass the others down to here.
// QueryInterface has already rejected a null ppv.
HRESULT CBaseFilter::QueryExtraInterface(REFIID, void** ppv) {
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CBaseFilter::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter || riid == IID_IBaseFilter)
        return GiveInterface(static_cast<IBaseFilter*>(this), ppv);
    return QueryExtraInterface(riid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID* pClassID) {
    if (!pClassID)
        return E_POINTER;
    *pClassID = m_clsid;
    return S_OK;
}

// A pin that fails does not end the loop: the remaining pins are still deactivated, the filter
// still becomes stopped, and the first failure is what the caller gets.
HRESULT CBaseFilter::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    HRESULT result = S_OK;
    if (m_state != State_Stopped)
        for (int i = 0; i < GetPinCount(); ++i) {
            HRESULT hr = GetPin(i)->Inactive();
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    m_state = State_Stopped;
    return result;
}

// Pins are activated only when coming from the stopped state; going from running to paused changes
// the state alone. The new state is set after every connected pin has started.
HRESULT CBaseFilter::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped)
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    m_state = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Stored before Pause, so the start time is already in place when the pins are activated.
    m_start = tStart;
    if (m_state == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    m_state = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    *State = m_state;
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    tlx::com::ReplaceInterface(&m_clock, pClock);
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return tlx::com::HandOut(m_clock, pClock);
}

HRESULT CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<IPin*> pins;
    for (int i = 0; i < GetPinCount(); ++i)
        pins.push_back(GetPin(i));
    *ppEnum = new CEnumPins(pins);
    return S_OK;
}

HRESULT CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *ppPin = nullptr;
    // A pin's name doubles as its identifier and must match exactly, including case. The reference
    // added here belongs to the caller.
    for (int i = 0; i < GetPinCount(); ++i)
        if (GetPin(i)->Name() == Id) {
            *ppPin = GetPin(i);
            (*ppPin)->AddRef();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CopyName(pInfo->achName, MAX_FILTER_NAME, m_name);
    pInfo->pGraph = m_graph;
    if (m_graph)
        m_graph->AddRef();
    return S_OK;
}

// A null graph means the filter is leaving. The graph must make that call before it goes away,
// since neither stored pointer keeps it alive; clearing the sink first also covers a graph without
// an event sink.
HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_graph = pGraph;
    m_sink = nullptr;
    if (pGraph) {
        // The sink interface is kept without a reference, like the graph itself.
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_sink))))
            m_sink->Release();
    }
    m_name = pName ? std::u16string(pName) : std::u16string();
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR* pVendorInfo) {
    if (!pVendorInfo)
        return E_POINTER;
    *pVendorInfo = nullptr;
    if (m_vendor.empty())
        return E_NOTIMPL;
    *pVendorInfo = tlx::com::TaskMemString(tlx::com::FromOle(m_vendor.c_str()));
    return *pVendorInfo ? S_OK : E_OUTOFMEMORY;
}

// The local copy makes the null test and the call use the same pointer. Outside a graph there is
// nobody to tell, hence E_FAIL.
HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR p1, LONG_PTR p2) {
    IMediaEventSink* sink = m_sink;
    return sink ? sink->Notify(code, p1, p2) : E_FAIL;
}

} // namespace tlx::dshow

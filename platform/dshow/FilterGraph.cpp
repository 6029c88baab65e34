/*
 * Implements the filter graph's membership: adding, removing, listing and finding filters, along
 * with its interface lookup and teardown. Each entry pairs a filter with the name it joined under
 * and holds one reference, taken in AddFilter and released in RemoveFilter or the destructor. The
 * membership methods take the same recursive lock, and the graph's clock, if set, is passed to
 * filters as they join.
 */
#include "platform/dshow/FilterGraphImpl.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Enumerators.h"

#include <algorithm>
#include <cstdio>

namespace tlx::dshow {

// Teardown runs in stages: stop, break the connections of all filters, and only then detach and
// release them, so no filter is released while another still has pins to disconnect.
FilterGraph::~FilterGraph() {
    Stop();
    for (Entry& e : m_filters) {
        for (auto& pin : PinsOf(e.filter, PINDIR_OUTPUT, false))
            DisconnectBoth(pin.Get());
        for (auto& pin : PinsOf(e.filter, PINDIR_INPUT, false))
            DisconnectBoth(pin.Get());
    }
    for (Entry& e : m_filters) {
        e.filter->JoinFilterGraph(nullptr, nullptr);
        e.filter->SetSyncSource(nullptr);
        e.filter->Release();
    }
    if (m_clock)
        m_clock->Release();
}

// The graph inherits several COM interfaces, so each cast selects the matching base. IUnknown
// always comes from the IGraphBuilder base, because COM compares objects by that pointer.
HRESULT FilterGraph::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
        return GiveInterface(static_cast<IGraphBuilder*>(this), ppv);
    if (riid == IID_IMediaControl)
        return GiveInterface(static_cast<IMediaControl*>(this), ppv);
    if (riid == IID_IMediaSeeking)
        return GiveInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
        return GiveInterface(static_cast<IMediaEventEx*>(this), ppv);
    if (riid == IID_IMediaFilter || riid == IID_IPersist)
        return GiveInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IVideoWindow)
        return GiveInterface(static_cast<IVideoWindow*>(this), ppv);
    if (riid == IID_IBasicVideo || riid == IID_IBasicVideo2)
        return GiveInterface(static_cast<IBasicVideo2*>(this), ppv);
    if (riid == IID_IBasicAudio)
        return GiveInterface(static_cast<IBasicAudio*>(this), ppv);
    if (riid == IID_IMediaEventSink)
        return GiveInterface(static_cast<IMediaEventSink*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GiveInterface(static_cast<IPersistStream*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

bool FilterGraph::Contains(IBaseFilter* f) const {
    for (const Entry& e : m_filters)
        if (e.filter == f)
            return true;
    return false;
}

bool FilterGraph::NameInUse(const std::u16string& name) const {
    for (const Entry& e : m_filters)
        if (e.name == name)
            return true;
    return false;
}

// ---- membership

HRESULT FilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    if (!pFilter)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Contains(pFilter))
        return E_INVALIDARG;
    std::u16string base = pName ? std::u16string(pName) : std::u16string();
    if (base.size() > kMaxFilterNameLength)
        base.resize(kMaxFilterNameLength);
    std::u16string name = base;
    HRESULT result = S_OK;
    // If "Mux" is taken, "Mux 0001" is tried, then "Mux 0002", up to 9999. A null name is treated
    // as empty, so a second unnamed filter becomes " 0001".
    for (int n = 1; NameInUse(name); ++n) {
        if (n > 9999)
            return VFW_E_DUPLICATE_NAME;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", n);
        std::u16string tail = tlx::com::ToOle(suffix);
        // The base is shortened rather than the suffix, so the name stays within the limit and the
        // number that makes it unique survives.
        name = base.substr(0, std::min(base.size(), kMaxFilterNameLength - tail.size())) + tail;
        result = VFW_S_DUPLICATE_NAME;
    }
    // The filter is told first and listed afterwards: if it refuses, the graph has neither an
    // entry nor a reference to undo.
    HRESULT hr = pFilter->JoinFilterGraph(static_cast<IGraphBuilder*>(this), name.c_str());
    if (FAILED(hr))
        return hr;
    pFilter->AddRef();
    m_filters.push_back({pFilter, name});
    if (m_clock)
        pFilter->SetSyncSource(m_clock);
    return result;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == pFilter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // Connections can only be broken while stopped; a running graph is left whole.
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    for (auto& pin : PinsOf(pFilter, PINDIR_INPUT, false))
        DisconnectBoth(pin.Get());
    for (auto& pin : PinsOf(pFilter, PINDIR_OUTPUT, false))
        DisconnectBoth(pin.Get());
    // Erasing the entry does not release the filter. The graph's reference is kept until the end
    // of the method, as the calls below still use the pointer.
    m_filters.erase(it);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    pFilter->SetSyncSource(nullptr);
    auto clock = ComPtr<IBaseFilter>(pFilter).As<IReferenceClock>(IID_IReferenceClock);
    // When the filter being removed is itself the graph's clock, the remaining filters must let go
    // of it too, and the choice of a clock is open again.
    if (clock && clock.Get() == m_clock) {
        m_clock->Release();
        m_clock = nullptr;
        m_clockChosen = false;
        for (Entry& e : m_filters)
            e.filter->SetSyncSource(nullptr);
    }
    pFilter->Release();
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Most recently added first, as the platform lists them.
    std::vector<IBaseFilter*> list;
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
        list.push_back(it->filter);
    *ppEnum = new CEnumFilters(list);
    return S_OK;
}

HRESULT FilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    if (!pName || !ppFilter)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *ppFilter = nullptr;
    // Names are compared exactly, including case. The filter found carries a new reference that
    // the caller must release.
    for (Entry& e : m_filters)
        if (e.name == pName) {
            *ppFilter = e.filter;
            e.filter->AddRef();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

IUnknown* CreateFilterGraph() {
    // The cast names one base because IUnknown is reachable through several, and it is the same
    // base that QueryInterface uses for IUnknown.
    return static_cast<IGraphBuilder*>(new FilterGraph);
}

} // namespace tlx::dshow

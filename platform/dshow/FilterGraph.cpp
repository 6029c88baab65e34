#include "platform/dshow/FilterGraph.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Enumerators.h"
#include "platform/dshow/GraphEvents.h"
#include "platform/dshow/GraphFile.h"
#include "platform/dshow/GraphSources.h"
#include "platform/dshow/MediaType.h"

#include <algorithm>
#include <set>
#include <vector>

namespace tlx::dshow {
namespace {

using PinList = std::vector<ComPtr<IPin>>;

PinList PinsOf(IBaseFilter* f, PIN_DIRECTION dir, bool onlyFree) {
    PinList out;
    IEnumPins* e = nullptr;
    if (FAILED(f->EnumPins(&e)) || !e)
        return out;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        IPin* peer = nullptr;
        bool free = p->ConnectedTo(&peer) != S_OK;
        if (peer)
            peer->Release();
        if (SUCCEEDED(p->QueryDirection(&d)) && d == dir && (!onlyFree || free))
            out.push_back(p);
        p->Release();
    }
    e->Release();
    return out;
}

ComPtr<IBaseFilter> FilterOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return {};
    return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

bool IsRenderer(IBaseFilter* f) {
    auto flags = ComPtr<IBaseFilter>(f).As<IAMFilterMiscFlags>(IID_IAMFilterMiscFlags);
    if (flags && (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER))
        return true;
    return !PinsOf(f, PINDIR_INPUT, false).empty() && PinsOf(f, PINDIR_OUTPUT, false).empty();
}

void DisconnectBoth(IPin* pin) {
    IPin* peer = nullptr;
    if (pin->ConnectedTo(&peer) == S_OK) {
        peer->Disconnect();
        peer->Release();
    }
    pin->Disconnect();
}

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaSeeking,
                          public IMediaEventEx,
                          public IMediaFilter,
                          public IVideoWindow,
                          public IBasicVideo2,
                          public IBasicAudio,
                          public IMediaEventSink,
                          public IPersistStream {
public:
    FilterGraph() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    TLX_COM_REFCOUNTED

    // ---- IFilterGraph / IGraphBuilder
    HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    HRESULT RemoveFilter(IBaseFilter* pFilter) override;
    HRESULT EnumFilters(IEnumFilters** ppEnum) override;
    HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Reconnect(IPin* ppin) override;
    HRESULT Disconnect(IPin* ppin) override;
    HRESULT SetDefaultSyncSource() override;
    HRESULT Connect(IPin* ppinOut, IPin* ppinIn) override;
    HRESULT Render(IPin* ppinOut) override;
    HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override;
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // ---- IDispatch (shared by the automation interfaces)
    HRESULT GetTypeInfoCount(UINT* n) override {
        if (n)
            *n = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // ---- IMediaControl / IMediaFilter
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* pfs) override;
    HRESULT RenderFile(BSTR strFilename) override { return RenderFile(strFilename, nullptr); }
    HRESULT AddSourceFilter(BSTR, IDispatch** ppUnk) override {
        if (ppUnk)
            *ppUnk = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    HRESULT StopWhenReady() override;
    HRESULT GetClassID(CLSID* pClassID) override {
        if (!pClassID)
            return E_POINTER;
        *pClassID = CLSID_FilterGraph;
        return S_OK;
    }
    HRESULT Run(REFERENCE_TIME) override { return Run(); }
    HRESULT GetState(DWORD ms, FILTER_STATE* State) override {
        OAFilterState fs = 0;
        HRESULT hr = GetState(LONG(ms), &fs);
        if (State)
            *State = FILTER_STATE(fs);
        return hr;
    }
    HRESULT SetSyncSource(IReferenceClock* pClock) override;
    HRESULT GetSyncSource(IReferenceClock** pClock) override;

    // ---- IMediaSeeking
    HRESULT GetCapabilities(DWORD* pCapabilities) override;
    HRESULT CheckCapabilities(DWORD* pCapabilities) override;
    HRESULT IsFormatSupported(const GUID* pFormat) override {
        if (!pFormat)
            return E_POINTER;
        return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
    }
    HRESULT QueryPreferredFormat(GUID* pFormat) override { return GetTimeFormat(pFormat); }
    HRESULT GetTimeFormat(GUID* pFormat) override {
        if (!pFormat)
            return E_POINTER;
        *pFormat = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    HRESULT IsUsingTimeFormat(const GUID* pFormat) override { return IsFormatSupported(pFormat); }
    HRESULT SetTimeFormat(const GUID* pFormat) override {
        return IsFormatSupported(pFormat) == S_OK ? S_OK : E_INVALIDARG;
    }
    HRESULT GetDuration(LONGLONG* pDuration) override;
    HRESULT GetStopPosition(LONGLONG* pStop) override;
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
    HRESULT ConvertTimeFormat(LONGLONG* pTarget, const GUID* tf, LONGLONG Source, const GUID* sf) override {
        if (!pTarget)
            return E_POINTER;
        if ((tf && *tf != TIME_FORMAT_MEDIA_TIME) || (sf && *sf != TIME_FORMAT_MEDIA_TIME))
            return E_INVALIDARG;
        *pTarget = Source;
        return S_OK;
    }
    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    HRESULT GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override {
        HRESULT hr = S_OK;
        if (pCurrent)
            hr = GetCurrentPosition(pCurrent);
        if (SUCCEEDED(hr) && pStop)
            hr = GetStopPosition(pStop);
        return hr;
    }
    HRESULT GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override {
        if (pEarliest)
            *pEarliest = 0;
        return pLatest ? GetDuration(pLatest) : S_OK;
    }
    HRESULT SetRate(double dRate) override { return dRate == 1.0 ? S_OK : E_INVALIDARG; }
    HRESULT GetRate(double* pdRate) override {
        if (!pdRate)
            return E_POINTER;
        *pdRate = 1.0;
        return S_OK;
    }
    HRESULT GetPreroll(LONGLONG* pll) override {
        if (!pll)
            return E_POINTER;
        *pll = 0;
        return S_OK;
    }

    // ---- IMediaEvent(Ex) / IMediaEventSink
    HRESULT GetEventHandle(OAEVENT* hEvent) override { return m_events.GetEventHandle(hEvent); }
    HRESULT GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout) override {
        return m_events.GetEvent(code, p1, p2, msTimeout);
    }
    HRESULT WaitForCompletion(long msTimeout, long* pEvCode) override {
        return m_events.WaitForCompletion(msTimeout, pEvCode);
    }
    HRESULT CancelDefaultHandling(long lEvCode) override { return m_events.SetDefaultHandling(lEvCode, false); }
    HRESULT RestoreDefaultHandling(long lEvCode) override { return m_events.SetDefaultHandling(lEvCode, true); }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyWindow(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) override {
        return m_events.SetNotifyWindow(hwnd, lMsg, lInstanceData);
    }
    HRESULT SetNotifyFlags(long flags) override { return m_events.SetNotifyFlags(flags); }
    HRESULT GetNotifyFlags(long* flags) override { return m_events.GetNotifyFlags(flags); }
    HRESULT Notify(long code, LONG_PTR p1, LONG_PTR p2) override { return m_events.Notify(code, p1, p2); }

    // ---- IPersistStream: the graph file's stream
    HRESULT IsDirty() override { return S_OK; }
    HRESULT Load(IStream* pStm) override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return LoadGraph(static_cast<IGraphBuilder*>(this), pStm);
    }
    HRESULT Save(IStream* pStm, BOOL) override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return SaveGraph(static_cast<IGraphBuilder*>(this), pStm);
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override {
        if (pcbSize)
            pcbSize->QuadPart = 0;
        return E_NOTIMPL;
    }

    // ---- IVideoWindow, IBasicVideo2, IBasicAudio: answered by the first filter that has them.
#define TLX_FORWARD(I, M, P, A)                                                                                        \
    HRESULT M P override { return Forward<I>(IID_##I, [&](I* fwd) { return fwd->M A; }); }
    TLX_FORWARD(IVideoWindow, put_Caption, (BSTR v), (v))
    TLX_FORWARD(IVideoWindow, get_Caption, (BSTR * v), (v))
    TLX_FORWARD(IVideoWindow, put_WindowStyle, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_WindowStyle, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_WindowStyleEx, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_WindowStyleEx, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_AutoShow, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_AutoShow, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_WindowState, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_WindowState, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_BackgroundPalette, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_BackgroundPalette, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Visible, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_Visible, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Left, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_Left, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Width, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_Width, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Top, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_Top, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Height, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_Height, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_Owner, (OAHWND v), (v))
    TLX_FORWARD(IVideoWindow, get_Owner, (OAHWND * v), (v))
    TLX_FORWARD(IVideoWindow, put_MessageDrain, (OAHWND v), (v))
    TLX_FORWARD(IVideoWindow, get_MessageDrain, (OAHWND * v), (v))
    TLX_FORWARD(IVideoWindow, get_BorderColor, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_BorderColor, (long v), (v))
    TLX_FORWARD(IVideoWindow, get_FullScreenMode, (long* v), (v))
    TLX_FORWARD(IVideoWindow, put_FullScreenMode, (long v), (v))
    TLX_FORWARD(IVideoWindow, SetWindowForeground, (long v), (v))
    TLX_FORWARD(IVideoWindow, NotifyOwnerMessage, (OAHWND h, long m, LONG_PTR w, LONG_PTR l), (h, m, w, l))
    TLX_FORWARD(IVideoWindow, SetWindowPosition, (long l, long t, long w, long h), (l, t, w, h))
    TLX_FORWARD(IVideoWindow, GetWindowPosition, (long* l, long* t, long* w, long* h), (l, t, w, h))
    TLX_FORWARD(IVideoWindow, GetMinIdealImageSize, (long* w, long* h), (w, h))
    TLX_FORWARD(IVideoWindow, GetMaxIdealImageSize, (long* w, long* h), (w, h))
    TLX_FORWARD(IVideoWindow, GetRestorePosition, (long* l, long* t, long* w, long* h), (l, t, w, h))
    TLX_FORWARD(IVideoWindow, HideCursor, (long v), (v))
    TLX_FORWARD(IVideoWindow, IsCursorHidden, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, get_AvgTimePerFrame, (double* v), (v))
    TLX_FORWARD(IBasicVideo2, get_BitRate, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, get_BitErrorRate, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, get_VideoWidth, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, get_VideoHeight, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_SourceLeft, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_SourceLeft, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_SourceWidth, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_SourceWidth, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_SourceTop, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_SourceTop, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_SourceHeight, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_SourceHeight, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_DestinationLeft, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_DestinationLeft, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_DestinationWidth, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_DestinationWidth, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_DestinationTop, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_DestinationTop, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, put_DestinationHeight, (long v), (v))
    TLX_FORWARD(IBasicVideo2, get_DestinationHeight, (long* v), (v))
    TLX_FORWARD(IBasicVideo2, SetSourcePosition, (long l, long t, long w, long h), (l, t, w, h))
    TLX_FORWARD(IBasicVideo2, GetSourcePosition, (long* l, long* t, long* w, long* h), (l, t, w, h))
    TLX_FORWARD(IBasicVideo2, SetDefaultSourcePosition, (), ())
    TLX_FORWARD(IBasicVideo2, SetDestinationPosition, (long l, long t, long w, long h), (l, t, w, h))
    TLX_FORWARD(IBasicVideo2, GetDestinationPosition, (long* l, long* t, long* w, long* h), (l, t, w, h))
    TLX_FORWARD(IBasicVideo2, SetDefaultDestinationPosition, (), ())
    TLX_FORWARD(IBasicVideo2, GetVideoSize, (long* w, long* h), (w, h))
    TLX_FORWARD(IBasicVideo2, GetVideoPaletteEntries, (long s, long e, long* r, long* p), (s, e, r, p))
    TLX_FORWARD(IBasicVideo2, GetCurrentImage, (long* s, long* d), (s, d))
    TLX_FORWARD(IBasicVideo2, IsUsingDefaultSource, (), ())
    TLX_FORWARD(IBasicVideo2, IsUsingDefaultDestination, (), ())
    TLX_FORWARD(IBasicVideo2, GetPreferredAspectRatio, (long* x, long* y), (x, y))
    TLX_FORWARD(IBasicAudio, put_Volume, (long v), (v))
    TLX_FORWARD(IBasicAudio, get_Volume, (long* v), (v))
    TLX_FORWARD(IBasicAudio, put_Balance, (long v), (v))
    TLX_FORWARD(IBasicAudio, get_Balance, (long* v), (v))
#undef TLX_FORWARD

private:
    ~FilterGraph();

    struct Entry {
        IBaseFilter* filter; // one reference
        std::u16string name;
    };

    template <class I, class Call> HRESULT Forward(REFIID iid, Call call) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) {
            I* p = nullptr;
            if (SUCCEEDED(it->filter->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) {
                HRESULT hr = call(p);
                p->Release();
                return hr;
            }
        }
        return E_NOINTERFACE;
    }

    bool Contains(IBaseFilter* f) const;
    bool NameInUse(const std::u16string& name) const;
    std::vector<IBaseFilter*> DownstreamFirst() const;
    std::vector<ComPtr<IMediaSeeking>> Seekers() const;
    HRESULT ConnectVia(IPin* out, IPin* in, int depth);
    HRESULT TryThrough(IBaseFilter* f, IPin* out, IPin* in, int depth);
    HRESULT RenderPin(IPin* out, int depth);
    HRESULT RenderOutputs(IBaseFilter* f, int depth);
    HRESULT AddCandidate(IMoniker* m, IBaseFilter** created);
    void PrepareToStream();
    REFERENCE_TIME StreamTime() const;
    void SeekSourcesTo(REFERENCE_TIME position);

    RefCount m_refs;
    mutable std::recursive_mutex m_lock;
    std::vector<Entry> m_filters; // in the order they were added
    FILTER_STATE m_state = State_Stopped;
    IReferenceClock* m_clock = nullptr; // one reference
    bool m_clockChosen = false;         // the program set a clock (or none) itself
    REFERENCE_TIME m_start = 0;         // reference time at which stream time 0 falls
    REFERENCE_TIME m_segment = 0;       // media position at stream time 0
    REFERENCE_TIME m_pausedAt = 0;      // stream time reached when last paused
    GraphEvents m_events;
};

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
    for (int n = 1; NameInUse(name); ++n) {
        if (n > 9999)
            return VFW_E_DUPLICATE_NAME;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", n);
        std::u16string tail = tlx::com::ToOle(suffix);
        name = base.substr(0, std::min(base.size(), kMaxFilterNameLength - tail.size())) + tail;
        result = VFW_S_DUPLICATE_NAME;
    }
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
    if (m_state != State_Stopped)
        pFilter->Stop();
    for (auto& pin : PinsOf(pFilter, PINDIR_INPUT, false))
        DisconnectBoth(pin.Get());
    for (auto& pin : PinsOf(pFilter, PINDIR_OUTPUT, false))
        DisconnectBoth(pin.Get());
    m_filters.erase(it);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    pFilter->SetSyncSource(nullptr);
    auto clock = ComPtr<IBaseFilter>(pFilter).As<IReferenceClock>(IID_IReferenceClock);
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
    for (Entry& e : m_filters)
        if (e.name == pName) {
            *ppFilter = e.filter;
            e.filter->AddRef();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

// ---- connection

HRESULT FilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) {
    if (!out || !in)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Contains(FilterOf(out).Get()) || !Contains(FilterOf(in).Get()))
        return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION d;
    out->QueryDirection(&d);
    if (d != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    return out->Connect(in, pmt);
}

HRESULT FilterGraph::Reconnect(IPin* ppin) {
    if (!ppin)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IPin* peer = nullptr;
    if (ppin->ConnectedTo(&peer) != S_OK)
        return VFW_E_NOT_CONNECTED;
    PIN_DIRECTION d;
    ppin->QueryDirection(&d);
    IPin* out = d == PINDIR_OUTPUT ? ppin : peer;
    IPin* in = d == PINDIR_OUTPUT ? peer : ppin;
    AM_MEDIA_TYPE mt{};
    out->ConnectionMediaType(&mt);
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = out->Connect(in, &mt);
    FreeMediaType(mt);
    peer->Release();
    return hr;
}

HRESULT FilterGraph::Disconnect(IPin* ppin) {
    if (!ppin)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return ppin->Disconnect();
}

// Connects `out` to one of f's free inputs, then one of f's outputs on to `in`.
HRESULT FilterGraph::TryThrough(IBaseFilter* f, IPin* out, IPin* in, int depth) {
    for (auto& fin : PinsOf(f, PINDIR_INPUT, true)) {
        if (FAILED(out->Connect(fin.Get(), nullptr)))
            continue;
        for (auto& fout : PinsOf(f, PINDIR_OUTPUT, true))
            if (SUCCEEDED(ConnectVia(fout.Get(), in, depth + 1)))
                return S_OK;
        DisconnectBoth(out);
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT FilterGraph::ConnectVia(IPin* out, IPin* in, int depth) {
    if (SUCCEEDED(out->Connect(in, nullptr)))
        return S_OK;
    if (depth >= kMaxConnectDepth)
        return VFW_E_CANNOT_CONNECT;
    ComPtr<IBaseFilter> outFilter = FilterOf(out), inFilter = FilterOf(in);
    // Filters already in the graph first.
    std::vector<ComPtr<IBaseFilter>> present;
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
        if (it->filter != outFilter.Get() && it->filter != inFilter.Get())
            present.push_back(it->filter);
    for (auto& f : present)
        if (SUCCEEDED(TryThrough(f.Get(), out, in, depth)))
            return S_OK;
    // Then the mapper's candidates by merit; each one that does not lead on is taken out again.
    for (auto& m : MatchingFilters(out, false)) {
        IBaseFilter* f = nullptr;
        if (FAILED(AddCandidate(m.Get(), &f)))
            continue;
        HRESULT hr = TryThrough(f, out, in, depth);
        if (FAILED(hr))
            RemoveFilter(f);
        f->Release();
        if (SUCCEEDED(hr))
            return S_OK;
    }
    return VFW_E_CANNOT_CONNECT;
}

HRESULT FilterGraph::AddCandidate(IMoniker* m, IBaseFilter** created) {
    std::string name = FriendlyNameOf(m);
    IBaseFilter* f = nullptr;
    HRESULT hr = m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    if (FAILED(hr))
        return hr;
    hr = AddFilter(f, tlx::com::ToOle(name).c_str());
    if (FAILED(hr)) {
        f->Release();
        return hr;
    }
    *created = f;
    return S_OK;
}

HRESULT FilterGraph::Connect(IPin* out, IPin* in) {
    if (!out || !in)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!Contains(FilterOf(out).Get()) || !Contains(FilterOf(in).Get()))
        return VFW_E_NOT_IN_GRAPH;
    PIN_DIRECTION dOut, dIn;
    out->QueryDirection(&dOut);
    in->QueryDirection(&dIn);
    if (dOut != PINDIR_OUTPUT || dIn != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    for (IPin* p : {out, in}) {
        IPin* peer = nullptr;
        if (p->ConnectedTo(&peer) == S_OK) {
            peer->Release();
            return VFW_E_ALREADY_CONNECTED;
        }
    }
    return ConnectVia(out, in, 0);
}

// S_OK when every output of f was rendered, VFW_S_PARTIAL_RENDER when some were.
HRESULT FilterGraph::RenderOutputs(IBaseFilter* f, int depth) {
    PinList outs = PinsOf(f, PINDIR_OUTPUT, true);
    if (outs.empty())
        return PinsOf(f, PINDIR_OUTPUT, false).empty() ? S_OK : VFW_E_CANNOT_RENDER;
    int rendered = 0;
    for (auto& p : outs)
        if (SUCCEEDED(RenderPin(p.Get(), depth)))
            ++rendered;
    if (rendered == 0)
        return VFW_E_CANNOT_RENDER;
    return rendered == int(outs.size()) ? S_OK : VFW_S_PARTIAL_RENDER;
}

HRESULT FilterGraph::RenderPin(IPin* out, int depth) {
    if (depth > kMaxConnectDepth)
        return VFW_E_CANNOT_RENDER;
    ComPtr<IBaseFilter> self = FilterOf(out);
    // A free input of a filter already in the graph first.
    std::vector<ComPtr<IBaseFilter>> present;
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
        if (it->filter != self.Get())
            present.push_back(it->filter);
    for (auto& f : present)
        for (auto& fin : PinsOf(f.Get(), PINDIR_INPUT, true)) {
            if (FAILED(out->Connect(fin.Get(), nullptr)))
                continue;
            HRESULT hr = RenderOutputs(f.Get(), depth + 1);
            if (SUCCEEDED(hr))
                return hr;
            DisconnectBoth(out);
        }
    for (auto& m : MatchingFilters(out, false)) {
        IBaseFilter* f = nullptr;
        if (FAILED(AddCandidate(m.Get(), &f)))
            continue;
        HRESULT hr = VFW_E_CANNOT_RENDER;
        for (auto& fin : PinsOf(f, PINDIR_INPUT, true)) {
            if (FAILED(out->Connect(fin.Get(), nullptr)))
                continue;
            hr = RenderOutputs(f, depth + 1);
            if (SUCCEEDED(hr))
                break;
            DisconnectBoth(out);
        }
        if (FAILED(hr))
            RemoveFilter(f);
        f->Release();
        if (SUCCEEDED(hr))
            return hr;
    }
    return VFW_E_CANNOT_RENDER;
}

HRESULT FilterGraph::Render(IPin* ppinOut) {
    if (!ppinOut)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IPin* peer = nullptr;
    if (ppinOut->ConnectedTo(&peer) == S_OK) {
        peer->Release();
        return VFW_E_ALREADY_CONNECTED;
    }
    PIN_DIRECTION d;
    ppinOut->QueryDirection(&d);
    if (d != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    return RenderPin(ppinOut, 0);
}

HRESULT FilterGraph::AddSourceFilter(LPCWSTR file, LPCWSTR filterName, IBaseFilter** ppFilter) {
    if (!file || !ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SourceChoice choice;
    HRESULT hr = ChooseSourceFilter(tlx::com::FromOle(file), &choice);
    if (FAILED(hr))
        return hr;
    IBaseFilter* f = nullptr;
    hr = CoCreateInstance(choice.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    if (FAILED(hr))
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    auto load = ComPtr<IBaseFilter>(f).As<IFileSourceFilter>(IID_IFileSourceFilter);
    if (!load) {
        f->Release();
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    }
    hr = AddFilter(f, filterName ? filterName : file);
    if (SUCCEEDED(hr)) {
        AM_MEDIA_TYPE mt{};
        mt.majortype = choice.major;
        mt.subtype = choice.subtype;
        HRESULT loaded = load->Load(file, &mt);
        if (FAILED(loaded)) {
            RemoveFilter(f);
            hr = loaded;
        }
    }
    if (FAILED(hr)) {
        f->Release();
        return hr;
    }
    *ppFilter = f;
    return S_OK;
}

HRESULT FilterGraph::RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) {
    if (!lpcwstrFile)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IBaseFilter* source = nullptr;
    HRESULT hr = AddSourceFilter(lpcwstrFile, lpcwstrFile, &source);
    if (FAILED(hr))
        return hr;
    hr = RenderOutputs(source, 0);
    if (FAILED(hr))
        RemoveFilter(source);
    source->Release();
    return hr;
}

// ---- states

// Renderers first, then each filter once everything downstream of it: a stop reaches the
// renderers before the threads feeding them are joined.
std::vector<IBaseFilter*> FilterGraph::DownstreamFirst() const {
    std::vector<IBaseFilter*> order, left;
    for (const Entry& e : m_filters)
        left.push_back(e.filter);
    while (!left.empty()) {
        size_t before = left.size();
        for (auto it = left.begin(); it != left.end();) {
            bool ready = true;
            for (auto& pin : PinsOf(*it, PINDIR_OUTPUT, false)) {
                IPin* peer = nullptr;
                if (pin->ConnectedTo(&peer) == S_OK) {
                    ComPtr<IBaseFilter> down = FilterOf(peer);
                    peer->Release();
                    if (std::find(order.begin(), order.end(), down.Get()) == order.end() && down.Get() != *it)
                        ready = false;
                }
            }
            if (ready) {
                order.push_back(*it);
                it = left.erase(it);
            } else {
                ++it;
            }
        }
        if (left.size() == before) { // a cycle: take the rest as they are
            order.insert(order.end(), left.begin(), left.end());
            break;
        }
    }
    return order;
}

void FilterGraph::PrepareToStream() {
    if (!m_clockChosen)
        SetDefaultSyncSource();
    int renderers = 0;
    for (const Entry& e : m_filters)
        if (IsRenderer(e.filter))
            ++renderers;
    m_events.ResetCompletion(renderers);
}

REFERENCE_TIME FilterGraph::StreamTime() const {
    if (m_state != State_Running)
        return m_pausedAt;
    REFERENCE_TIME now = 0;
    if (!m_clock || FAILED(m_clock->GetTime(&now)))
        return m_pausedAt;
    return std::max<REFERENCE_TIME>(0, now - m_start);
}

HRESULT FilterGraph::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped)
        PrepareToStream();
    if (m_state == State_Running)
        m_pausedAt = StreamTime();
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Pause();
        if (FAILED(hr)) {
            for (IBaseFilter* g : DownstreamFirst())
                g->Stop();
            m_state = State_Stopped;
            return hr;
        }
    }
    m_state = State_Paused;
    for (const Entry& e : m_filters) {
        FILTER_STATE fs;
        if (e.filter->GetState(0, &fs) == VFW_S_STATE_INTERMEDIATE)
            result = S_FALSE;
    }
    return result;
}

HRESULT FilterGraph::Run() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    REFERENCE_TIME now = 0;
    m_start = m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now - m_pausedAt + 10000 : 0;
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Run(m_start);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Running;
    return result;
}

HRESULT FilterGraph::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Stopped)
        return S_OK;
    LONGLONG position = 0;
    bool known = SUCCEEDED(GetCurrentPosition(&position));
    HRESULT result = S_OK;
    for (IBaseFilter* f : DownstreamFirst()) {
        HRESULT hr = f->Stop();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Stopped;
    m_pausedAt = 0;
    // The next run goes on from where this one stopped.
    if (known)
        SeekSourcesTo(position);
    return result;
}

HRESULT FilterGraph::StopWhenReady() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    OAFilterState fs;
    Pause();
    GetState(5000, &fs);
    return Stop();
}

HRESULT FilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
    if (!pfs)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *pfs = m_state;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<LONG>(msTimeout, 0));
    HRESULT result = S_OK;
    for (const Entry& e : m_filters) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        FILTER_STATE fs;
        HRESULT hr = e.filter->GetState(DWORD(std::max<long long>(0, left.count())), &fs);
        if (FAILED(hr))
            return hr;
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
    }
    return result;
}

// ---- clock

HRESULT FilterGraph::SetSyncSource(IReferenceClock* pClock) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (pClock)
        pClock->AddRef();
    if (m_clock)
        m_clock->Release();
    m_clock = pClock;
    m_clockChosen = true;
    for (Entry& e : m_filters)
        e.filter->SetSyncSource(pClock);
    return S_OK;
}

HRESULT FilterGraph::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *pClock = m_clock;
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

// A renderer's clock (the audio renderer's) first, then any filter's, else the system clock.
HRESULT FilterGraph::SetDefaultSyncSource() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComPtr<IReferenceClock> chosen;
    for (int pass = 0; pass < 2 && !chosen; ++pass)
        for (auto it = m_filters.rbegin(); it != m_filters.rend() && !chosen; ++it)
            if (pass == 1 || IsRenderer(it->filter))
                chosen = ComPtr<IBaseFilter>(it->filter).As<IReferenceClock>(IID_IReferenceClock);
    if (!chosen) {
        IReferenceClock* system = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                       reinterpret_cast<void**>(&system))))
            chosen = ComPtr<IReferenceClock>::Adopt(system);
    }
    if (m_clock)
        m_clock->Release();
    m_clock = chosen.Detach();
    for (Entry& e : m_filters)
        e.filter->SetSyncSource(m_clock);
    return S_OK;
}

// ---- seeking

// The seekable outputs upstream of each renderer, each once.
std::vector<ComPtr<IMediaSeeking>> FilterGraph::Seekers() const {
    std::vector<ComPtr<IMediaSeeking>> found;
    std::set<IBaseFilter*> visited;
    std::vector<ComPtr<IBaseFilter>> work;
    for (const Entry& e : m_filters)
        if (IsRenderer(e.filter))
            work.push_back(e.filter);
    while (!work.empty()) {
        ComPtr<IBaseFilter> f = work.back();
        work.pop_back();
        if (!visited.insert(f.Get()).second)
            continue;
        for (auto& in : PinsOf(f.Get(), PINDIR_INPUT, false)) {
            IPin* up = nullptr;
            if (in->ConnectedTo(&up) != S_OK)
                continue;
            auto seek = ComPtr<IPin>(up).As<IMediaSeeking>(IID_IMediaSeeking);
            if (seek) {
                if (std::none_of(found.begin(), found.end(), [&](auto& s) { return s.Get() == seek.Get(); }))
                    found.push_back(seek);
            } else {
                work.push_back(FilterOf(up));
            }
            up->Release();
        }
    }
    return found;
}

HRESULT FilterGraph::GetCapabilities(DWORD* caps) {
    if (!caps)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty()) {
        *caps = 0;
        return E_NOTIMPL;
    }
    DWORD all = ~DWORD(0);
    for (auto& s : seekers) {
        DWORD c = 0;
        s->GetCapabilities(&c);
        all &= c;
    }
    *caps = all;
    return S_OK;
}

HRESULT FilterGraph::CheckCapabilities(DWORD* caps) {
    if (!caps)
        return E_POINTER;
    DWORD have = 0;
    HRESULT hr = GetCapabilities(&have);
    if (FAILED(hr))
        return hr;
    DWORD asked = *caps;
    *caps &= have;
    return *caps == asked ? S_OK : (*caps ? S_FALSE : E_FAIL);
}

HRESULT FilterGraph::GetDuration(LONGLONG* pDuration) {
    if (!pDuration)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    LONGLONG longest = 0;
    for (auto& s : seekers) {
        LONGLONG d = 0;
        if (SUCCEEDED(s->GetDuration(&d)))
            longest = std::max(longest, d);
    }
    *pDuration = longest;
    return S_OK;
}

HRESULT FilterGraph::GetStopPosition(LONGLONG* pStop) {
    if (!pStop)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    LONGLONG latest = 0;
    for (auto& s : seekers) {
        LONGLONG stop = 0;
        if (SUCCEEDED(s->GetStopPosition(&stop)))
            latest = std::max(latest, stop);
    }
    *pStop = latest;
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
    if (!pCurrent)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    LONGLONG stop = 0;
    if (FAILED(GetStopPosition(&stop)))
        return E_NOTIMPL;
    *pCurrent = m_events.Completed() ? stop : std::min(stop, m_segment + StreamTime());
    return S_OK;
}

void FilterGraph::SeekSourcesTo(REFERENCE_TIME position) {
    for (auto& s : Seekers()) {
        LONGLONG pos = position;
        s->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    m_segment = position;
    m_pausedAt = 0;
    m_events.ResetCompletion(-1);
}

HRESULT FilterGraph::SetPositions(LONGLONG* pCurrent, DWORD curFlags, LONGLONG* pStop, DWORD stopFlags) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    bool running = m_state == State_Running;
    if (running) // filters pause (not the graph's position), so the sources flush and refill
        for (IBaseFilter* f : DownstreamFirst())
            f->Pause();
    HRESULT result = S_OK;
    LONGLONG newStart = m_segment + StreamTime();
    for (auto& s : seekers) {
        LONGLONG cur = pCurrent ? *pCurrent : 0, stop = pStop ? *pStop : 0;
        HRESULT hr = s->SetPositions(pCurrent ? &cur : nullptr, curFlags | AM_SEEKING_ReturnTime,
                                     pStop ? &stop : nullptr, stopFlags);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
        if (SUCCEEDED(hr) && (curFlags & AM_SEEKING_PositioningBitsMask))
            newStart = cur;
    }
    if (curFlags & AM_SEEKING_PositioningBitsMask) {
        m_segment = newStart;
        m_pausedAt = 0;
        m_events.ResetCompletion(-1);
        if (pCurrent && (curFlags & AM_SEEKING_ReturnTime))
            *pCurrent = newStart;
    }
    if (running) {
        REFERENCE_TIME now = 0;
        m_start = m_clock && SUCCEEDED(m_clock->GetTime(&now)) ? now + 10000 : 0;
        for (IBaseFilter* f : DownstreamFirst())
            f->Run(m_start);
    }
    return result;
}

} // namespace

IUnknown* CreateFilterGraph() {
    return static_cast<IGraphBuilder*>(new FilterGraph);
}

} // namespace tlx::dshow

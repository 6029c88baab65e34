// The graph manager's object; its methods are spread over the Graph*.cpp files by concern
// (membership, connection, states and clock, seeking).
#pragma once

#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphEvents.h"
#include "platform/dshow/GraphFile.h"
#include "platform/dshow/GraphPins.h"
#include "platform/dshow/MediaTimeSeeking.h"

#include <mutex>
#include <string>
#include <vector>

namespace tlx::dshow {

// Holds the filters of one graph and answers for them through the many interfaces a program may
// ask for. Building calls end in ConnectVia or RenderPin, which search the filters present and
// then registered candidates, adding and removing entries of m_filters as they go. Window, picture
// and sound calls are passed on by Forward to a filter, and event calls go to m_events. Connect,
// Render, RenderFile and Load hold m_lock throughout and refuse to work unless m_state is stopped,
// so a program builds first and runs afterwards.
class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public CMediaTimeSeeking,
                          public IMediaEventEx,
                          public IMediaFilter,
                          public IVideoWindow,
                          public IBasicVideo2,
                          public IBasicAudio,
                          public IMediaEventSink,
                          public IPersistStream {
public:
    FilterGraph() = default;

    // IUnknown and IDispatch are reached through several of the bases, so a cast to either must
    // name the base it goes through; a plain cast from this class is ambiguous.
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
    // Logging, aborting and the question whether to go on are accepted without effect: Abort
    // interrupts nothing, and a filter that asks ShouldOperationContinue is told to carry on each
    // time.
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // ---- IDispatch (shared by the automation interfaces)
    HRESULT GetTypeInfoCount(UINT* n) override {
        // A count of zero agrees with the three methods below: there is no type information and no
        // late binding, so callers have to use the interfaces' own methods rather than Invoke.
        if (n)
            *n = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // ---- IMediaControl / IMediaFilter
    HRESULT Run() override;
    // Pause and Stop have the same signature in IMediaControl and IMediaFilter, so one override
    // serves both. Run and GetState differ between the two and need the small adapters further
    // down.
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* pfs) override;
    // The automation form has no play list and passes null for it. A null string comes back as
    // E_POINTER from the two-argument RenderFile, which makes the check.
    HRESULT RenderFile(BSTR strFilename) override { return RenderFile(strFilename, nullptr); }
    HRESULT AddSourceFilter(BSTR, IDispatch** ppUnk) override {
        // The result is cleared even though the call is refused, so that a caller who releases
        // whatever it got does not touch a stale pointer.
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
    // The start time a caller proposes is dropped: both forms of Run do the same thing.
    HRESULT Run(REFERENCE_TIME) override { return Run(); }
    HRESULT GetState(DWORD ms, FILTER_STATE* State) override {
        // Starts at 0, which is State_Stopped, so that State receives a defined value even when
        // the inner call fails before writing one. INFINITE turns into -1 in the cast to LONG.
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
    HRESULT GetDuration(LONGLONG* pDuration) override;
    HRESULT GetStopPosition(LONGLONG* pStop) override;
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    // Either pointer may be null to leave that value out. A failure to get the current position
    // ends the call, and pStop is then left unwritten.
    HRESULT GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override {
        HRESULT hr = S_OK;
        if (pCurrent)
            hr = GetCurrentPosition(pCurrent);
        if (SUCCEEDED(hr) && pStop)
            hr = GetStopPosition(pStop);
        return hr;
    }
    // The whole medium counts as available: from 0 to the duration. With a null pLatest the
    // duration is not asked for at all, so the call succeeds even where GetDuration would fail.
    HRESULT GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override {
        if (pEarliest)
            *pEarliest = 0;
        return pLatest ? GetDuration(pLatest) : S_OK;
    }
    // Normal speed is the one rate accepted. Code that turns stream time into a media position may
    // therefore add the two without scaling.
    HRESULT SetRate(double dRate) override { return dRate == 1.0 ? S_OK : E_INVALIDARG; }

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
        // The lock is held over the whole load, while LoadGraph is handed this same object to
        // build on. Its calls back into the graph come in on the same thread, which a recursive
        // mutex lets through and a plain one would deadlock on.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return LoadGraph(static_cast<IGraphBuilder*>(this), pStm);
    }
    // Unlike Load, saving is allowed in any state, and the flag for clearing the dirty mark is
    // ignored because there is no such mark.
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
    HRESULT M P override {                                                                                             \
        return Forward<I>(IID_##I, [&](I* fwd) { return fwd->M A; });                                                  \
    }
    // The parameter and argument lists are wrapped in parentheses so that their commas do not
    // split the macro's arguments. For example, put_Left with (long v) and (v) becomes a
    // put_Left(long v) that calls fwd->put_Left(v) inside Forward<IVideoWindow>, with
    // IID_IVideoWindow pasted together from the first argument. A new method needs both lists to
    // agree in order.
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
    // Private, so that the object can neither live on the stack nor be deleted by outside code;
    // its life ends through the reference count.
    ~FilterGraph();

    struct Entry {
        IBaseFilter* filter; // one reference
        std::u16string name;
    };

    // Walks from the filter added last to the first. The first one that offers the interface
    // decides the result, even when its call fails: no further filter is tried. The reference from
    // QueryInterface is given back right after the call, so nothing of the filter is kept. With no
    // taker the result is E_NOINTERFACE, as for put_Volume in a graph without sound. The lock
    // stays held during the call, which keeps the filter list from changing under the iterator.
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
    // The searches from here to AddCandidate take no lock and check no state themselves; Connect,
    // Render and RenderFile do both before entering them. The depth starts at 0 there and grows by
    // one with each filter put in between, which is what ends the recursion.
    HRESULT ConnectVia(IPin* out, IPin* in, int depth);
    HRESULT TryThrough(IBaseFilter* f, IPin* out, IPin* in, int depth);
    HRESULT RenderPin(IPin* out, int depth);
    HRESULT RenderOutputs(IBaseFilter* f, int depth);
    // On success the caller owns a reference of its own beside the one in m_filters, and has to
    // release it whether the filter stays in the graph or is removed.
    HRESULT AddCandidate(IMoniker* m, IBaseFilter** created);
    void PrepareToStream();
    REFERENCE_TIME StreamTime() const;
    void SeekSourcesTo(REFERENCE_TIME position);

    RefCount m_refs;
    // Recursive because public methods call one another with the lock held: RenderFile takes it
    // and then calls AddSourceFilter, which takes it again. Mutable so that const methods can lock
    // too.
    mutable std::recursive_mutex m_lock;
    // The order carries meaning: Forward, ConnectVia and RenderPin go through it backwards, so the
    // newest filter gets the first chance.
    std::vector<Entry> m_filters; // in the order they were added
    FILTER_STATE m_state = State_Stopped;
    // Null means no clock. Together with the flag below it tells a program that asked for none
    // from one that has not chosen.
    IReferenceClock* m_clock = nullptr; // one reference
    bool m_clockChosen = false;         // the program set a clock (or none) itself
    // Times are in units of 100 ns. Stream time is the clock's time less m_start, and the media
    // position is that plus m_segment: with m_start 50,000,000, the clock at 80,000,000 and
    // m_segment 600,000,000, the stream is 3 s in and the position is 63 s.
    REFERENCE_TIME m_start = 0;         // reference time at which stream time 0 falls
    REFERENCE_TIME m_segment = 0;       // media position at stream time 0
    REFERENCE_TIME m_pausedAt = 0;      // stream time reached when last paused
    GraphEvents m_events;
};

} // namespace tlx::dshow

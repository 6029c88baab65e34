// The render engine: a filter graph (its own or one the caller gives) with the timeline source
// filter as its front end; the output pins can be rendered to the default renderers or taken by
// the caller. Smart recompression, render ranges and source-name validation are not offered.
#include "platform/dshow/RenderEngine.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Uuids.h"
#include "platform/dshow/filters/TimelineReaders.h"
#include "platform/dshow/filters/TimelineSource.h"

#include <vector>

namespace tlx::dshow {

namespace {

using tlx::com::HandOut;
using tlx::com::ReplaceInterface;

// Each use defines a whole override whose parameters have no names, so its arguments are ignored
// and output pointers are left untouched.
#define TLX_NOT_OFFERED(name, ...)                                                                                     \
    HRESULT name(__VA_ARGS__) override {                                                                               \
        return E_NOTIMPL;                                                                                              \
    }

// The calls build on one another: SetTimelineObject, optionally SetFilterGraph, then
// ConnectFrontEnd, which creates the source filter. Only after that do GetGroupOutputPin and
// RenderOutputPins have pins to work with. ScrapIt takes it all down again.
class RenderEngine final : public IRenderEngine {
public:
    // Destroying the engine also stops and empties the graph, even one that came from the caller
    // through SetFilterGraph.
    ~RenderEngine() { ScrapIt(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IRenderEngine)
            return GiveInterface(static_cast<IRenderEngine*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED

    HRESULT SetTimelineObject(IAMTimeline* timeline) override {
        if (!timeline)
            return E_POINTER;
        // A front end already built keeps the layout it was made from; the new timeline counts
        // from the next ConnectFrontEnd.
        ReplaceInterface(&m_timeline, timeline);
        return S_OK;
    }
    HRESULT GetTimelineObject(IAMTimeline** pp) override { return HandOut(m_timeline, pp); }
    HRESULT GetFilterGraph(IGraphBuilder** pp) override {
        HRESULT hr = HandOut(m_graph, pp);
        // S_FALSE tells the caller that the call worked but there is no graph yet; ConnectFrontEnd
        // makes one when none was given.
        return FAILED(hr) ? hr : m_graph ? S_OK : S_FALSE;
    }
    HRESULT SetFilterGraph(IGraphBuilder* graph) override {
        if (m_source)
            return E_UNEXPECTED; // the front end is already in a graph
        ReplaceInterface(&m_graph, graph);
        return S_OK;
    }
    TLX_NOT_OFFERED(SetInterestRange, REFERENCE_TIME, REFERENCE_TIME)
    TLX_NOT_OFFERED(SetInterestRange2, REFTIME, REFTIME)
    TLX_NOT_OFFERED(SetRenderRange, REFERENCE_TIME, REFERENCE_TIME)
    TLX_NOT_OFFERED(SetRenderRange2, REFTIME, REFTIME)
    HRESULT GetGroupOutputPin(long group, IPin** pp) override {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!m_source)
            return E_UNEXPECTED;
        // A group's number is the position of its pin on the source filter, counted from 0: group
        // 2 skips two pins and takes the third.
        ComPtr<IEnumPins> pins;
        HRESULT hr = m_source->EnumPins(&pins);
        if (FAILED(hr))
            return hr;
        // The sign is tested before the cast, which would turn -1 into a huge count. Skip is left
        // out for group 0, where there is nothing to pass over.
        if (group < 0 || (group > 0 && pins->Skip(ULONG(group)) != S_OK))
            return E_INVALIDARG;
        // Running past the last pin gives E_INVALIDARG, and RenderOutputPins counts on such a
        // failure to end its loop.
        return pins->Next(1, pp, nullptr) == S_OK ? S_OK : E_INVALIDARG;
    }
    HRESULT ScrapIt() override {
        if (m_graph) {
            // The graph is stopped before its filters are taken out, so that none is removed while
            // it streams.
            if (ComPtr<IMediaControl> control = ComPtr<IGraphBuilder>(m_graph).As<IMediaControl>(IID_IMediaControl))
                control->Stop();
            // The filters are collected first and removed afterwards, because removing one puts a
            // live enumerator of the graph out of step. All filters go, including those the caller
            // or Render added.
            for (const ComPtr<IBaseFilter>& filter : FiltersOf(m_graph))
                m_graph->RemoveFilter(filter.Get());
        }
        // With the timeline released as well, ConnectFrontEnd returns E_UNEXPECTED until
        // SetTimelineObject is called again.
        ReplaceInterface<IBaseFilter>(&m_source, nullptr);
        ReplaceInterface<IGraphBuilder>(&m_graph, nullptr);
        ReplaceInterface<IAMTimeline>(&m_timeline, nullptr);
        return S_OK;
    }
    HRESULT RenderOutputPins() override {
        if (!m_source || !m_graph)
            return E_UNEXPECTED;
        HRESULT result = S_OK;
        // The number of groups is not asked for: the loop goes up from 0 until a group has no pin.
        for (long g = 0;; ++g) {
            ComPtr<IPin> pin;
            if (GetGroupOutputPin(g, &pin) != S_OK)
                break;
            ComPtr<IPin> peer;
            // A pin the caller has already connected to a filter of its own is left alone.
            if (pin->ConnectedTo(&peer) == S_OK)
                continue;
            const HRESULT hr = m_graph->Render(pin.Get());
            // One group that cannot be rendered does not hold back the others. The first failure
            // is what the caller gets; success codes other than S_OK are dropped.
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        return result;
    }
    HRESULT GetVendorString(BSTR* pp) override {
        if (!pp)
            return E_POINTER;
        *pp = SysAllocString(u"Talvix");
        return *pp ? S_OK : E_OUTOFMEMORY;
    }
    // The timeline is read and its files are checked before the graph is touched, so a timeline
    // that fails here leaves an earlier front end in place. Calling it again rebuilds the front
    // end in the same graph.
    HRESULT ConnectFrontEnd() override {
        if (!m_timeline)
            return E_UNEXPECTED;
        double fps = 0;
        // The result is not checked: fps starts at 0 and goes to ReadTimelineLayout as it stands
        // after the call.
        m_timeline->GetDefaultFPS(&fps);
        TimelineLayout layout;
        HRESULT hr = ReadTimelineLayout(m_timeline, fps, layout);
        if (FAILED(hr))
            return hr;
        // A source whose file cannot be read fails here, not half-way through a render.
        for (const TimelineGroupLayout& group : layout.groups)
            for (const auto& track : group.tracks)
                for (const TimelineClip& clip : track)
                    if (!CanReadMedia(clip.file))
                        return VFW_E_NOT_FOUND;
        if (!m_graph) {
            hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_graph));
            if (FAILED(hr))
                return hr;
        }
        if (m_source) { // a new front end replaces the earlier one
            m_graph->RemoveFilter(m_source);
            ReplaceInterface<IBaseFilter>(&m_source, nullptr);
        }
        // The local pointer owns the new filter until the graph has taken it. If AddFilter fails,
        // the filter is released on return and m_source stays null, the earlier front end being
        // gone by then.
        ComPtr<IBaseFilter> source = ComPtr<IBaseFilter>::Adopt(CreateTimelineSource(layout));
        hr = m_graph->AddFilter(source.Get(), reinterpret_cast<LPCWSTR>(u"Timeline Source"));
        if (FAILED(hr))
            return hr;
        // Detach moves the local reference into m_source without changing the count; ScrapIt or
        // the next ConnectFrontEnd releases it.
        m_source = source.Detach();
        return S_OK;
    }
    TLX_NOT_OFFERED(SetSourceConnectCallback, IGrfCache*)
    HRESULT SetDynamicReconnectLevel(long level) override {
        m_reconnectLevel = level; // every source is read by the front end itself
        return S_OK;
    }
    TLX_NOT_OFFERED(DoSmartRecompression)
    TLX_NOT_OFFERED(UseInSmartRecompressionGraph)
    TLX_NOT_OFFERED(SetSourceNameValidation, BSTR, IMediaLocator*, LONG)
    TLX_NOT_OFFERED(Commit)
    TLX_NOT_OFFERED(Decommit)
    TLX_NOT_OFFERED(GetCaps, long, long*)

private:
    static std::vector<ComPtr<IBaseFilter>> FiltersOf(IGraphBuilder* graph) {
        std::vector<ComPtr<IBaseFilter>> filters;
        ComPtr<IEnumFilters> list;
        if (FAILED(graph->EnumFilters(&list)) || !list)
            return filters;
        // Next returns each filter with a reference of its own, which Adopt takes over without
        // adding another.
        for (IBaseFilter* f = nullptr; list->Next(1, &f, nullptr) == S_OK; f = nullptr)
            filters.push_back(ComPtr<IBaseFilter>::Adopt(f));
        return filters;
    }

    RefCount m_refs;
    // These three are plain pointers that each own one reference, so they are changed through
    // ReplaceInterface or filled directly only while null.
    IAMTimeline* m_timeline = nullptr;
    IGraphBuilder* m_graph = nullptr;
    IBaseFilter* m_source = nullptr;
    long m_reconnectLevel = 0;
};

#undef TLX_NOT_OFFERED

} // namespace

IUnknown* CreateRenderEngine() {
    return static_cast<IRenderEngine*>(new RenderEngine);
}

} // namespace tlx::dshow

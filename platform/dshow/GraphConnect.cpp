// Direct and intelligent connection, rendering and source choice.
#include "platform/dshow/FilterGraphImpl.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/GraphSources.h"
#include "platform/dshow/MediaType.h"

namespace tlx::dshow {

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
    // A null type leaves the pins to agree on one. No filter is ever put in between here; that is
    // what Connect is for.
    return out->Connect(in, pmt);
}

// Either end of the connection may be given. If the pins refuse to connect again, both are left
// disconnected and the error is returned.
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
    // The type has to be copied before the pins are parted, since they forget it on disconnecting.
    // The copy may own a format block, hence the FreeMediaType below.
    out->ConnectionMediaType(&mt);
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = out->Connect(in, &mt);
    FreeMediaType(mt);
    peer->Release();
    return hr;
}

// Parts this end only; the peer needs a call of its own, as Reconnect makes for both pins.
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
        // The outputs are listed only after the input is connected, because many filters,
        // splitters above all, create their output pins at that moment.
        for (auto& fout : PinsOf(f, PINDIR_OUTPUT, true))
            if (SUCCEEDED(ConnectVia(fout.Get(), in, depth + 1)))
                return S_OK;
        // Frees `out` again, so that the next input, or the next filter the caller tries, finds it
        // unconnected.
        DisconnectBoth(out);
    }
    return VFW_E_CANNOT_CONNECT;
}

// Tries the direct way, then one filter in between, and calls itself through TryThrough for the
// rest. If A does not connect to B, it may connect A to D and then look for a way from D's output
// to B at depth 1.
HRESULT FilterGraph::ConnectVia(IPin* out, IPin* in, int depth) {
    if (SUCCEEDED(out->Connect(in, nullptr)))
        return S_OK;
    // Checked after the direct attempt, so at depth 5 the pins may still be joined directly: a
    // chain holds five filters in between at most.
    if (depth >= kMaxConnectDepth)
        return VFW_E_CANNOT_CONNECT;
    ComPtr<IBaseFilter> outFilter = FilterOf(out), inFilter = FilterOf(in);
    // Filters already in the graph first.
    std::vector<ComPtr<IBaseFilter>> present;
    // Works on a copy that holds references, since the nested searches add and remove filters and
    // would invalidate an iterator over m_filters.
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
        // Removal comes before the Release below, so our own reference keeps the filter alive
        // while the graph lets go of it. Candidates added deeper down were already removed by
        // their own level.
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
    // Only failures count: a success code that tells of a changed name, as when the same filter is
    // added twice, is let through and becomes S_OK.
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
    if (m_state != State_Stopped) // candidates that fail could not be taken out again
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION dOut, dIn;
    out->QueryDirection(&dOut);
    in->QueryDirection(&dIn);
    if (dOut != PINDIR_OUTPUT || dIn != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    // Both pins must be free, for the search would otherwise go through all candidates with no
    // chance of success. ConnectedTo hands out a reference, which is given back.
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
    // A filter without any output is a renderer, the end of a chain, and counts as done. One whose
    // outputs are all taken has nothing left to render and fails.
    if (outs.empty())
        return PinsOf(f, PINDIR_OUTPUT, false).empty() ? S_OK : VFW_E_CANNOT_RENDER;
    int rendered = 0;
    // A failing output does not stop the others. With three outputs of which two find a renderer,
    // the result is VFW_S_PARTIAL_RENDER, a success; with none it is a failure.
    for (auto& p : outs)
        if (SUCCEEDED(RenderPin(p.Get(), depth)))
            ++rendered;
    if (rendered == 0)
        return VFW_E_CANNOT_RENDER;
    return rendered == int(outs.size()) ? S_OK : VFW_S_PARTIAL_RENDER;
}

// Connects `out` to some filter and has RenderOutputs carry on from there, which calls back here
// for each free output until renderers are reached. Depths 0 to 5 may each add a link, so a chain
// has six filters after the first pin's own at most.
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
            // The first way that succeeds is kept, a partial one included; no search is made for a
            // fuller one.
            if (SUCCEEDED(hr))
                return hr;
            DisconnectBoth(out);
        }
    for (auto& m : MatchingFilters(out, false)) {
        IBaseFilter* f = nullptr;
        if (FAILED(AddCandidate(m.Get(), &f)))
            continue;
        // Stands as the result for a candidate that has no free input or accepts none of the
        // connections, so that it is removed below.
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
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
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

// On success the caller gets the reference made by CoCreateInstance, beside the graph's own. On
// failure the filter is out of the graph and *ppFilter is null.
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
    // The filter joins the graph before it loads the file, so a failed load has to take it out
    // again. Without a name it goes by the file's path.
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

// The play list is ignored. The source is removed only when none of its outputs could be rendered;
// after a partial success it stays, and the caller sees VFW_S_PARTIAL_RENDER.
HRESULT FilterGraph::RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) {
    if (!lpcwstrFile)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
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

} // namespace tlx::dshow

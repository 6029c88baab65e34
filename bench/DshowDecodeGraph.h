// Decoding a file through the filter graph (file source, MPEG-2 splitter, video decoder, Null
// Renderer, no clock), shared by the decoding benchmark and its one-run-per-process form.
#pragma once

#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dshowbench {

using namespace tlx::dshow;

// When creation fails, f is null and the returned pointer holds no filter.
inline ComPtr<IBaseFilter> Make(const CLSID& clsid) {
    IBaseFilter* f = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
    return ComPtr<IBaseFilter>::Adopt(f);
}

// Returns the first pin of that direction, connected or not, with a reference the caller must
// release. Pins passed over are released here, and p is cleared so that running out of pins gives
// null.
inline IPin* FirstPin(IBaseFilter* f, PIN_DIRECTION dir) {
    IEnumPins* e = nullptr;
    f->EnumPins(&e);
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir)
            break;
        p->Release();
        p = nullptr;
    }
    e->Release();
    return p;
}

// ConnectDirect puts no other filter in between, so the two pins must agree on a media type
// themselves, and both filters must already be in the graph. A missing pin counts as failure, and
// whichever pin was found is still released.
inline bool Chain(IGraphBuilder* graph, IBaseFilter* up, IBaseFilter* down) {
    IPin* out = FirstPin(up, PINDIR_OUTPUT);
    IPin* in = FirstPin(down, PINDIR_INPUT);
    bool ok = out && in && SUCCEEDED(graph->ConnectDirect(out, in, nullptr));
    if (out)
        out->Release();
    if (in)
        in->Release();
    return ok;
}

// One pass over the file through the graph; false when the graph could not be built or run.
inline bool DecodeThroughGraph(const std::string& input) {
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return false;
    // Stays false unless playback reaches its end. The block below also ends the lives of the
    // filter pointers before the graph itself is released.
    bool ok = false;
    {
        IBaseFilter* source = nullptr;
        std::u16string name = tlx::com::ToOle(input);
        auto splitter = Make(CLSID_MPEG2Splitter), decoder = Make(CLSID_VideoDecoder), sink = Make(CLSID_NullRenderer);
        if (SUCCEEDED(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source))) {
            graph->AddFilter(splitter.Get(), reinterpret_cast<LPCWSTR>(u"splitter"));
            graph->AddFilter(decoder.Get(), reinterpret_cast<LPCWSTR>(u"decoder"));
            graph->AddFilter(sink.Get(), reinterpret_cast<LPCWSTR>(u"sink"));
            // Links are made from the source downwards, so each filter has its input connected
            // before its output pin is looked for. The first failure skips the rest and the run.
            if (Chain(graph, source, splitter.Get()) && Chain(graph, splitter.Get(), decoder.Get()) &&
                Chain(graph, decoder.Get(), sink.Get())) {
                // Without a clock the renderer does not wait for sample times, so the pass runs as
                // fast as decoding allows and not at playback speed.
                ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
                auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
                long code = 0;
                // Run returns before the file is finished, hence the wait, limited to 600000 ms or
                // ten minutes.
                if (SUCCEEDED(control->Run()))
                    ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx)->WaitForCompletion(600000, &code);
                control->Stop();
                // A failed start, a timeout or an abort leaves another code here and so gives
                // false.
                ok = code == EC_COMPLETE;
            }
            source->Release();
        }
    }
    graph->Release();
    return ok;
}

// The media classes registered once, with a registry of their own in `folder`.
inline void SetUpLayer(const std::string& folder) {
    // The initializer of a local static runs once per process, so a later call with another folder
    // changes nothing.
    static bool done = [&] {
        std::filesystem::create_directories(folder + "/registry");
        // Set before the registrations below, so that they find this folder named as the
        // registry's place.
        setenv("TALVIX_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
        tlx::win32::ForgetRegistry();
        RegisterClasses();
        RegisterMediaFilters();
        return true;
    }();
    (void)done;
}

} // namespace dshowbench

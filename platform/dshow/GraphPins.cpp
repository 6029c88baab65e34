/*
 * Looks up and disconnects pins for the graph code, releasing the raw references COM calls return
 * so that callers only handle ComPtr.
 */
#include "platform/dshow/GraphPins.h"

namespace tlx::dshow {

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
        // The list takes its own reference, so the one from Next is released below for kept and
        // skipped pins alike.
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
    // Takes over the reference QueryPinInfo added to the filter.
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
    // Disconnect clears one side only, so each end needs its own call.
    pin->Disconnect();
}

} // namespace tlx::dshow

#include "media/PictureTurning.h"

#include "platform/com/Unknown.h"
#include "platform/dshow/filters/PictureTurn.h"

namespace DirectShow {

bool AddPictureTurner(IGraphBuilder* graph, xBaseFilter& turner, int degrees) {
    iGraphBuilder builder(graph);
    if (!turner.Create(CLSID_PictureTurner))
        return false;
    tlx::com::ComPtr<tlx::dshow::IPictureTurn> turn;
    return turner.Get()->QueryInterface(IID_IPictureTurn, reinterpret_cast<void**>(&turn)) >= 0 && turn &&
           turn->SetTurn(degrees) >= 0 && builder.AddFilter(turner.Get(), "Picture Turner");
}

bool TurnRenderedPictures(IGraphBuilder* graph, int degrees) {
    iGraphBuilder builder(graph);
    iBaseFilter renderer(builder.FindFilterByInterface(IID_IVideoWindow));
    iPin in = renderer.GetInputPin(0);
    IPin* feeding = nullptr;
    if (!in.IsValid() || in.Get()->ConnectedTo(&feeding) < 0 || !feeding)
        return false;
    tlx::com::ComPtr<IPin> out = tlx::com::ComPtr<IPin>::Adopt(feeding);
    xBaseFilter turner;
    if (!AddPictureTurner(graph, turner, degrees))
        return false;
    graph->Disconnect(out.Get());
    graph->Disconnect(in.Get());
    if (builder.Connect(out.Get(), turner.GetInputPin(0).Get()) &&
        builder.Connect(turner.GetOutputPin(0).Get(), in.Get()))
        return true;
    // Shown as stored rather than not at all.
    turner.RemoveFromGraph(false);
    builder.Connect(out.Get(), in.Get());
    return false;
}

} // namespace DirectShow

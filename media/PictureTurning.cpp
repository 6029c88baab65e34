/*
 * Turns pictures in two ways: by a filter placed in a graph, or directly in a bitmap's memory.
 * TurnRenderedPictures finds the renderer's input, has AddPictureTurner make the filter, then
 * breaks the link and joins both halves through the turner. TurnPicture needs no graph and works
 * on a second bitmap.
 */
#include "media/PictureTurning.h"

#include "foundation/wnd/xDib.h"
#include "platform/com/Unknown.h"
#include "platform/dshow/PictureShape.h"
#include "platform/dshow/filters/PictureTurn.h"

#include <cstdlib>

namespace DirectShow {

// The angle is set before the filter joins the graph, so a refused angle leaves the graph
// unchanged.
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
    // ConnectedTo hands over a counted reference, which Adopt takes on without adding another.
    tlx::com::ComPtr<IPin> out = tlx::com::ComPtr<IPin>::Adopt(feeding);
    xBaseFilter turner;
    if (!AddPictureTurner(graph, turner, degrees))
        return false;
    // IFilterGraph::Disconnect breaks only the side of the pin it is given, so both ends need a
    // call.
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

bool TurnPicture(xDib& picture, int degrees) {
    if (!picture.Bits() || picture.Header().biBitCount != 24 || (degrees != 90 && degrees != 180 && degrees != 270))
        return false;
    const int width = picture.Header().biWidth, height = std::abs(picture.Header().biHeight);
    // A quarter turn makes 640x480 into 480x640; a half turn keeps the size.
    const bool across = degrees != 180;
    const int w = across ? height : width, h = across ? width : height;
    xDib turned;
    if (!turned.Create(w, h, 24, nullptr))
        return false;
    // Both bottom-up: walked from their last stored row, they are top-down pictures.
    const long long fromRow = xDib::ImageSize(width, 1, 24), toRow = xDib::ImageSize(w, 1, 24);
    tlx::dshow::RotatePlane(picture.Bits() + fromRow * (height - 1), -int(fromRow), width, height, 3, degrees,
                            turned.Bits() + toRow * (h - 1), -int(toRow));
    // The source is replaced only here, once the turned copy is complete.
    return picture.Create(w, h, 24, turned.Bits()) != FALSE;
}

} // namespace DirectShow

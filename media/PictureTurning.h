// Pictures stored on their side (a phone's portrait clip, its turn kept in the file) shown or written
// upright through a picture turner put into the graph.
#pragma once

#include "media/xBaseFilter.h"

class xDib;

namespace DirectShow {

// Makes a picture turner that turns each picture clockwise by `degrees` (90, 180 or 270) and adds it
// to the graph; false when it cannot be made, set or added.
bool AddPictureTurner(IGraphBuilder* graph, xBaseFilter& turner, int degrees);

// Puts a picture turner between the graph's video renderer (the filter with a video window) and the
// filter feeding it, so the renderer shows the pictures turned clockwise by `degrees` and in the
// turned size. False, with the renderer fed as before, when there is no connected renderer or the
// turner cannot be put in.
bool TurnRenderedPictures(IGraphBuilder* graph, int degrees);

// Turns a 24-bit picture clockwise by `degrees` (90, 180 or 270) in place, its size swapped for a
// quarter turn; false, with the picture as it was, for another picture or when memory runs out.
bool TurnPicture(xDib& picture, int degrees);

} // namespace DirectShow

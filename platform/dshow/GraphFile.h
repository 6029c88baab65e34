// The graph's persistent form, the "ActiveMovieGraph" stream of a saved graph file: UTF-16
// text lines naming each filter (number, quoted name, CLSID; then "SOURCE" or "SINK" and the
// quoted file of a file source or sink) and each connection (output filter and pin, input
// filter and pin, major type and subtype), between "FILTERS", "CONNECTIONS" and "END".
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
HRESULT SaveGraph(IFilterGraph* graph, IStream* stream);
// Adds and connects what the stream names; on failure the filters it added are removed again.
// VFW_E_INVALID_FILE_FORMAT for text it cannot read, VFW_E_INVALID_CLSID for a bad class text.
HRESULT LoadGraph(IFilterGraph* graph, IStream* stream);
} // namespace tlx::dshow

// The graph manager (CLSID_FilterGraph): filters and names, direct and intelligent connection,
// rendering, states with preroll, the reference clock, seeking forwarded upstream of each
// renderer, and the event queue announced to a notify window by a posted message.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
IUnknown* CreateFilterGraph();
// How deep intelligent connection nests intermediate filters.
constexpr int kMaxConnectDepth = 5;
// Names are cut to this many characters (the platform's 128 including the terminator).
constexpr size_t kMaxFilterNameLength = 127;
} // namespace tlx::dshow

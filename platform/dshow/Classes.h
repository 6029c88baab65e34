// Puts the layer's own classes into the COM class table (the graph manager, the system clock,
// the filter mapper, the device enumerator) and its display-name parser into the moniker parsing.
#pragma once

namespace tlx::dshow {
void RegisterClasses();
} // namespace tlx::dshow

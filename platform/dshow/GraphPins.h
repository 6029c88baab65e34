// Pin and filter helpers of the graph manager.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <vector>

namespace tlx::dshow {

using PinList = std::vector<ComPtr<IPin>>;

// The pins of one direction in EnumPins order; with onlyFree, those not connected.
PinList PinsOf(IBaseFilter* f, PIN_DIRECTION dir, bool onlyFree);
ComPtr<IBaseFilter> FilterOf(IPin* pin);
// A filter that says it renders, or one with inputs and no outputs.
bool IsRenderer(IBaseFilter* f);
// Disconnects the pin and its peer.
void DisconnectBoth(IPin* pin);

} // namespace tlx::dshow

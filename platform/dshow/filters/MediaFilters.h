// Puts the media filters (file source, splitters, decoders, Sample Grabber, Null Renderer) and the
// editing services' render engine into the COM class table and writes the filters' registrations
// for the mapper, keeping a merit already written. Called after tlx::dshow::RegisterClasses.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
HRESULT RegisterMediaFilters();
} // namespace tlx::dshow

// Puts the media filters (file source, splitters, decoders, Sample Grabber, Null Renderer) and the
// editing services' render engine into the COM class table and writes the filters' registrations
// for the mapper, keeping a merit already written. Called after tlx::dshow::RegisterClasses.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
HRESULT RegisterMediaFilters();
// The same for a program's start: the classes now, the registrations when first needed (see
// DeferRegistrations), so that FFmpeg need not load before the first window is shown.
void RegisterMediaFiltersOnDemand();
} // namespace tlx::dshow

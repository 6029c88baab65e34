// Puts the maker's filters into the COM class table and writes their registrations (the MPEG-2
// decoder's with a merit above the layer's decoders, so that intelligent connect prefers it).
#pragma once

namespace maker::filters {
void RegisterMakerClasses();
} // namespace maker::filters

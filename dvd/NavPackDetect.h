// Recognises the navigation pack that opens every VOBU of a DVD program stream.
#pragma once

#include <cstdint>

namespace mpdx {

// True when the 2048-byte block begins with an MPEG-2 pack header followed by the system header
// and two private-stream-2 packets (PCI, then DSI).
bool startsWithNavPack(const uint8_t* block);

// True when the block begins with an MPEG-2 pack header (00 00 01 BA, marker bits 01).
bool startsWithPackHeader(const uint8_t* block);

} // namespace mpdx

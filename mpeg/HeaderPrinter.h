// Debug printers: each writes the fields of one MPEG header, read straight from its bytes,
// onto a text stream.  A printer that can check its header's start code or marker bits writes
// "nosync( <record> )" instead when they do not match.  The pointer must reach the whole
// header: 14 bytes for a pack header, 6 for a PES header, 3 for the PES flag bytes, 6 for an
// LPCM and 3 for an AC-3 private header, 12 for a sequence header, 8 for a picture header.
#pragma once

#include <cstdint>
#include <ostream>

namespace mpdx {

std::ostream& printPackHeader(std::ostream& os, const uint8_t* p);   // at 00 00 01 BA (MPEG-2)
std::ostream& printPesHeader(std::ostream& os, const uint8_t* p);    // at 00 00 01 id
std::ostream& printStreamHeader(std::ostream& os, const uint8_t* p); // at the first PES flag byte
std::ostream& printLpcmHeader(std::ostream& os, const uint8_t* p);   // after the substream id
std::ostream& printAc3Header(std::ostream& os, const uint8_t* p);    // after the substream id
std::ostream& printSequenceHeader(std::ostream& os, const uint8_t* p);
std::ostream& printPictureHeader(std::ostream& os, const uint8_t* p);
std::ostream& printScrPair(std::ostream& os, uint32_t high, uint32_t low);
// The name of a private-stream-1 substream kind 0..9 ("PCI" ... "UNDEFINED"); nothing otherwise.
std::ostream& printStreamKind(std::ostream& os, int kind);

} // namespace mpdx

// Readable printouts of the UDF (ECMA-167) and ISO 9660 (ECMA-119) descriptors of a disc image, as they
// lie in a sector buffer; "label : value" lines, numbers in decimal unless the label ends in "0x".
// Each printer appends to the stream it is given and returns it, so printers nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace mpdx {

std::ostream& dumpTag(std::ostream& os, const uint8_t* tag);
std::ostream& dumpIcbTag(std::ostream& os, const uint8_t* icb);
std::ostream& dumpTimestamp(std::ostream& os, const uint8_t* stamp);
std::ostream& dumpLbAddr(std::ostream& os, const uint8_t* address);
std::ostream& dumpShortAd(std::ostream& os, const uint8_t* ad);
std::ostream& dumpLongAd(std::ostream& os, const uint8_t* ad);
std::ostream& dumpExtAd(std::ostream& os, const uint8_t* ad);
std::ostream& dumpExtent(std::ostream& os, const uint8_t* extent);
std::ostream& dumpCharspec(std::ostream& os, const uint8_t* charspec);
std::ostream& dumpRegid(std::ostream& os, const uint8_t* regid);
// A dstring field of size bytes (its last byte the length).
std::ostream& dumpDstring(std::ostream& os, const uint8_t* field, size_t size);

std::ostream& dumpFileEntry(std::ostream& os, const uint8_t* entry);
std::ostream& dumpPrimaryVolume(std::ostream& os, const uint8_t* descriptor);
std::ostream& dumpPartition(std::ostream& os, const uint8_t* descriptor);

std::ostream& dumpIsoRecord(std::ostream& os, const uint8_t* record);
std::ostream& dumpBothEndian32(std::ostream& os, const uint8_t* value);
std::ostream& dumpBothEndian16(std::ostream& os, const uint8_t* value);

} // namespace mpdx

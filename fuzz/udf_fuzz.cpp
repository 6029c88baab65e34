// The UDF and ISO 9660 descriptor printers on any 2048-byte sector (the input cut or padded to one):
// each printer reads its descriptor's fixed layout and the lengths held in it.
#include "FuzzSupport.h"

#include "dvd/UdfDump.h"

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace mpdx; // the MPEG and DVD engines' namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t sector[2048];
    std::memset(sector, 0, sizeof sector);
    std::memcpy(sector, data, std::min(size, sizeof sector));
    std::ostringstream out;
    dumpFileEntry(out, sector);
    dumpPrimaryVolume(out, sector);
    dumpPartition(out, sector);
    dumpIsoRecord(out, sector);
    dumpIsoRecord(out, sector + 156); // the root record inside a primary volume descriptor
    dumpDstring(out, sector, 32);
    dumpDstring(out, sector + 24, 128);
    return 0;
}

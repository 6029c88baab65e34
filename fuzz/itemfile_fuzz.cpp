// Item files (a header line and a keyed archive) opened into a list object with nested entries.
#include "FuzzSupport.h"

#include "SampleList.h"

#include "foundation/ItemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.txpl", data, size));
    fuzz::SampleList list;
    OpenItemFile(&list, path.c_str(), "TXPL");
    return 0;
}

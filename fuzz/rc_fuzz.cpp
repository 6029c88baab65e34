// The resource compiler on any script text; files it names are looked up in an empty folder.
#include "FuzzSupport.h"

#include "tools/rc/Compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tlxrc::Compiler compiler;
    compiler.CompileText(std::string(reinterpret_cast<const char*>(data), size), fuzz::scratch());
    return 0;
}

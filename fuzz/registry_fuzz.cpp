// Registry hive files: parsed, written back, and the written form parsed again to the same text.
#include "FuzzSupport.h"

#include "platform/win32/RegistryFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tlx::win32;
    RegNode root;
    if (!ParseHive(std::string(reinterpret_cast<const char*>(data), size), "HKEY_CURRENT_USER", root))
        return 0;
    const std::string text = FormatHive(root, "HKEY_CURRENT_USER");
    RegNode again;
    if (!ParseHive(text, "HKEY_CURRENT_USER", again) || FormatHive(again, "HKEY_CURRENT_USER") != text)
        std::abort(); // what the registry writes, it must read back unchanged
    return 0;
}

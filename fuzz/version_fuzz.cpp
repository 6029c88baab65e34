// Version records: the program file's section found and read, then the record's fixed part,
// translations and texts asked for.
#include "FuzzSupport.h"

#include "platform/win32/Version.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.so", data, size));
    DWORD handle = 0;
    const DWORD need = GetFileVersionInfoSize(path.c_str(), &handle);
    if (need == 0 || need > (1u << 20))
        return 0;
    std::vector<BYTE> block(need);
    if (!GetFileVersionInfo(path.c_str(), handle, need, block.data()))
        return 0;
    for (const char* query : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\FileVersion",
                              "\\StringFileInfo\\040704B0\\ProductName", "\\StringFileInfo"}) {
        LPVOID value = nullptr;
        UINT length = 0;
        VerQueryValue(block.data(), query, &value, &length);
    }
    return 0;
}

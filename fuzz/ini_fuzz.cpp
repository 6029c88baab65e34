// Ini files: every section and key listed, then the first keys of the first sections each read as
// text (whole and cut short) and number.
#include "FuzzSupport.h"

#include "platform/win32/Profile.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.ini", data, size));
    const char* file = path.c_str();
    std::vector<char> sections(4096), keys(4096), value(600);
    GetPrivateProfileString(nullptr, nullptr, "", sections.data(), static_cast<DWORD>(sections.size()), file);
    int asked = 0;
    for (const char* s = sections.data(); *s && asked < 4; s += std::strlen(s) + 1, ++asked) {
        GetPrivateProfileString(s, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file);
        // Each call reads the file afresh; four keys of a section show every lookup path.
        int keysAsked = 0;
        for (const char* k = keys.data(); *k && keysAsked < 4; k += std::strlen(k) + 1, ++keysAsked) {
            GetPrivateProfileString(s, k, "none", value.data(), static_cast<DWORD>(value.size()), file);
            GetPrivateProfileString(s, k, "none", value.data(), 3, file);
            GetPrivateProfileInt(s, k, -1, file);
        }
    }
    return 0;
}

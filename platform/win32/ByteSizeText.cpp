#include "platform/win32/Locale.h"
#include "platform/win32/ShellPath.h"

#include <cstdio>

namespace {
// The size as the thread's language writes it: German with a decimal comma and "Bytes".
bool GermanText() {
    return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_GERMAN;
}
} // namespace

LPSTR StrFormatByteSize(LONGLONG qdw, LPSTR pszBuf, UINT cchBuf) {
    if (!pszBuf || cchBuf == 0)
        return nullptr;
    const unsigned long long bytes = qdw > 0 ? static_cast<unsigned long long>(qdw) : 0;
    if (bytes < 1024) {
        std::snprintf(pszBuf, cchBuf, GermanText() ? "%llu Bytes" : "%llu bytes", bytes);
        return pszBuf;
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    unsigned long long scale = 1024;
    while (unit < 5 && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // Hundredths of the unit, cut; 128-bit so that the largest counts cannot overflow.
    const auto hundredths = static_cast<unsigned long long>(static_cast<unsigned __int128>(bytes) * 100 / scale);
    const unsigned long long whole = hundredths / 100;
    const char point = GermanText() ? ',' : '.';
    if (whole >= 100)
        std::snprintf(pszBuf, cchBuf, "%llu %s", whole, units[unit]);
    else if (whole >= 10)
        std::snprintf(pszBuf, cchBuf, "%llu%c%llu %s", whole, point, hundredths % 100 / 10, units[unit]);
    else
        std::snprintf(pszBuf, cchBuf, "%llu%c%02llu %s", whole, point, hundredths % 100, units[unit]);
    return pszBuf;
}

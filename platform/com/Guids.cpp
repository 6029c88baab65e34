/*
 * Converts GUIDs to and from their braced text form. GuidToString and GuidFromString do the work
 * on narrow strings; StringFromGUID2 and CLSIDFromString widen or narrow the characters around
 * them, and the IID functions share the path of the CLSID ones.
 */
#include "platform/com/Guids.h"

#include "platform/com/ComApi.h"
#include "platform/com/ComErrors.h"

#include <cstdio>
#include <cstring>

namespace tlx::com {
std::string GuidToString(REFGUID g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool GuidFromString(const std::string& t, GUID* guid) {
    // Positions of the 32 hex digits inside "{8-4-4-4-12}".
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-')
        return false;
    // Filled in text order, two digits a byte, and moved to `guid` after all 16 have parsed, so a
    // failure leaves the target untouched.
    BYTE bytes[16];
    size_t pos = 1;
    for (BYTE& b : bytes) {
        if (t[pos] == '-')
            ++pos;
        int hi = HexDigit(t[pos]), lo = HexDigit(t[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        b = BYTE(hi << 4 | lo);
        pos += 2;
    }
    // The text puts the most significant byte first: "{12345678-..." gives the bytes 12 34 56 78
    // and Data1 0x12345678, whatever the byte order of the machine.
    guid->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    guid->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return true;
}
} // namespace tlx::com

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // 38 characters and the terminator; a shorter buffer gets nothing and the answer is 0.
    if (!lpsz || cchMax < 39)
        return 0;
    std::string text = tlx::com::GuidToString(rguid);
    for (size_t i = 0; i < text.size(); ++i)
        lpsz[i] = OLECHAR(text[i]);
    lpsz[38] = 0;
    return 39;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz)
        return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*lplpsz)
        return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, *lplpsz, 39);
    return S_OK;
}

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
    return StringFromCLSID(rclsid, lplpsz);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!pclsid)
        return E_INVALIDARG;
    *pclsid = GUID_NULL;
    if (!lpsz)
        return CO_E_CLASSSTRING;
    std::string text;
    // Stopping at 40 characters bounds the work on long input, which then fails the length test of
    // 38. A non-ASCII character becomes '?', which no position accepts.
    for (; *lpsz && text.size() < 40; ++lpsz)
        text += *lpsz < 0x80 ? char(*lpsz) : '?';
    // On failure the target keeps the GUID_NULL stored above.
    return tlx::com::GuidFromString(text, pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    return CLSIDFromString(lpsz, lpiid);
}

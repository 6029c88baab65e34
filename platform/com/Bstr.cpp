/*
 * Allocates, measures and frees length-prefixed strings. The allocating functions all end in
 * AllocBytes, which returns a pointer just past the byte count; SysFreeString and SysStringByteLen
 * step back over that count, so they must be given pointers made here. A null string has length 0
 * and may be freed.
 */
#include "platform/com/Bstr.h"

#include "platform/win32/Utf16.h"

#include <cstdlib>
#include <cstring>

namespace {
// One block: the byte count, the units, two zero bytes (room for an odd byte length too).
BSTR AllocBytes(const void* data, UINT bytes) {
    // Two units of text take 4 + 4 + 4 = 12 bytes.
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + 2 * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    DWORD count = bytes;
    std::memcpy(block, &count, sizeof count);
    BYTE* text = block + sizeof(DWORD);
    if (data)
        std::memcpy(text, data, bytes);
    else
        std::memset(text, 0, bytes);
    std::memset(text + bytes, 0, 2 * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(text);
}
} // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    return psz ? SysAllocStringLen(psz, UINT(Utf16Length(psz))) : nullptr;
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    return AllocBytes(strIn, ui * UINT(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    return AllocBytes(psz, len);
}

BOOL SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr)
        return FALSE;
    BSTR copy = SysAllocString(psz);
    // A null psz is no failure: it leaves *pbstr null. The old string is freed after the copy is
    // made, so psz may point into it.
    if (psz && !copy)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstrString) {
    if (bstrString)
        std::free(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    DWORD count;
    std::memcpy(&count, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof count);
    return count;
}

UINT SysStringLen(BSTR pbstr) {
    // An odd byte length rounds down: 5 bytes count as 2 units.
    return SysStringByteLen(pbstr) / UINT(sizeof(OLECHAR));
}

// Item identifier lists holding one path, made with the task allocator.
#include "platform/comctl/ItemIdList.h"

#include "platform/comctl/ComctlInternal.h"
#include "platform/win32/FileApi.h"

#include <cstdlib>
#include <cstring>

// Converts an existing path to an item identifier list and back. ILCreateFromPath writes a
// two-byte size, the path with its terminator and a zero size that ends the list; PathOfItemList
// reads that layout, and SHGetPathFromIDList copies the result into the caller's buffer.
void ILFree(LPITEMIDLIST pidl) {
    CoTaskMemFree(pidl);
}

LPITEMIDLIST ILCreateFromPath(LPCSTR path) {
    if (!path || !*path || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    size_t n = strlen(path) + 1;
    // The item's size field has 16 bits, so a longer path is refused rather than cut.
    if (n + 2 > 0xFFFF)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(2 + n + 2));
    // The size counts itself and the terminator: for "C:\A", n is 5, cb is 7 and 9 bytes are
    // allocated.
    USHORT cb = static_cast<USHORT>(2 + n);
    bytes[0] = static_cast<BYTE>(cb);
    bytes[1] = static_cast<BYTE>(cb >> 8);
    std::memcpy(bytes + 2, path, n);
    bytes[2 + n] = bytes[3 + n] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

namespace tlx::comctl {

std::string PathOfItemList(LPCITEMIDLIST pidl) {
    if (!pidl)
        return {};
    const BYTE* b = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb = static_cast<USHORT>(b[0] | (b[1] << 8));
    if (cb <= 2)
        return {}; // the empty list: the desktop, no file-system path of ours
    // strnlen stops at the item's end even if the item has no terminator.
    return std::string(reinterpret_cast<const char*>(b + 2), strnlen(reinterpret_cast<const char*>(b + 2), cb - 2));
}

} // namespace tlx::comctl

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR path) {
    if (!path)
        return FALSE;
    std::string p = tlx::comctl::PathOfItemList(pidl);
    path[0] = '\0';
    if (p.empty() || p.size() >= MAX_PATH)
        return FALSE;
    tlx::comctl::CopyOut(p, path, MAX_PATH);
    return TRUE;
}

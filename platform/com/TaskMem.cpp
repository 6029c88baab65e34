// The task allocator and the UTF-16 text helpers of the COM layer.
#include "platform/com/ComApi.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Utf8.h"

#include <cstdlib>
#include <cstring>

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    // One byte for a size of 0, so that null means failure alone.
    return std::malloc(cb ? cb : 1);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    // realloc with size 0 may free the block; asking for 1 byte keeps it valid.
    return std::realloc(pv, cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

namespace tlx::com {
std::u16string ToOle(const std::string& utf8) {
    return Utf8ToUtf16(utf8);
}

std::string FromOle(LPCOLESTR text) {
    return text ? Utf16ToUtf8(text, Utf16Length(text)) : std::string();
}

// The result is a zero-terminated copy that the caller frees with CoTaskMemFree; null when memory
// runs out.
LPOLESTR TaskMemString(const std::string& utf8) {
    std::u16string wide = ToOle(utf8);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (out) {
        std::memcpy(out, wide.data(), wide.size() * sizeof(OLECHAR));
        out[wide.size()] = 0;
    }
    return out;
}
} // namespace tlx::com

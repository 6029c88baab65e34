#include "foundation/wnd/ShellHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// At most `count` leading bytes of `text`, backed off so that no UTF-8 character is cut.
std::string Head(const char* text, size_t count) {
    size_t length = std::min(std::strlen(text), count);
    while (length > 0 && length < std::strlen(text) && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return std::string(text, length);
}

// The file name: what follows the last '/', ':' or '\' that neither ends the path nor is followed by
// another separator; the whole path when there is none.
const char* NameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if ((IsSeparator(*p) || *p == ':') && p[1] && !IsSeparator(p[1]))
            name = p + 1;
    return name;
}

} // namespace

bool CompactPath(char* destination, const char* path, int width) {
    if (width <= 0)
        return false;
    const size_t w = static_cast<size_t>(width), n = std::strlen(path);
    std::string out;
    if (n + 1 < w) {
        out = path;
    } else {
        const char* lastSeparator = nullptr;
        for (const char* p = path; *p; ++p)
            if (IsSeparator(*p))
                lastSeparator = p;
        const char separator = lastSeparator ? *lastSeparator : '\\';
        const char* name = NameOf(path);
        const size_t m = std::strlen(name);
        if (name == path && w > 3) {
            out = Head(path, w - 4) + "...";
        } else if (w < 7 || (m + 4 >= w && w < 8)) {
            // Too narrow for the folder's "..." with the name (or, for a long name, for "...", the
            // separator and the name's own "..."): dots with the separator in fourth place.
            out.assign(w - 1, '.');
            if (out.size() > 3)
                out[3] = separator;
        } else if (m + 4 < w) {
            out = Head(path, w - m - 5) + "..." + separator + name;
        } else {
            out = std::string("...") + separator + Head(name, w - 8) + "...";
        }
    }
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return true;
}

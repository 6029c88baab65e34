/*
 * Joins surrogate pairs into one code point before AppendUtf8 encodes it, so the unpaired ones
 * arrive there alone and are replaced.
 */
#include "platform/win32/Utf16.h"
#include "platform/win32/Utf8.h"

size_t Utf16Length(const WCHAR* text) {
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

std::string Utf16ToUtf8(const WCHAR* text, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t u = text[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; a high surrogate in the last
        // unit stays unpaired.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t lo = text[++i];
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        } else {
            AppendUtf8(out, u); // an unpaired surrogate becomes U+FFFD
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return Utf16ToUtf8(text.data(), text.size());
}

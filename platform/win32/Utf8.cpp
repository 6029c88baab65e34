/*
 * Decodes and encodes UTF-8 around two primitives: ReadUtf8 judges one sequence, and AppendUtf8
 * writes one code point. NextUtf8 adds the fallback for malformed bytes, and Utf8ToUtf16 loops
 * over it, so decoding moves forward by at least one byte each time.
 */
#include "platform/win32/Utf8.h"

bool ReadUtf8(std::string_view text, size_t pos, char32_t& cp, size_t& length) {
    const unsigned char lead = (unsigned char)text[pos];
    length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // On false, cp and length hold nothing a caller may use; cp may not even be set.
    if (length == 0 || pos + length > text.size())
        return false;
    if (length == 1) {
        cp = lead;
        return true;
    }
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
    // AC starts as 2, becomes 0x82, then 0x20AC.
    cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = (unsigned char)text[pos + k];
        if ((next & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    // C0 and C1 leads are refused above; E0/F0 overlongs, surrogates and F4 beyond U+10FFFF here.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= kSmallest[length] && (cp < 0xD800 || cp > 0xDFFF) && cp <= 0x10FFFF;
}

char32_t NextUtf8(std::string_view text, size_t& pos) {
    char32_t cp;
    size_t length;
    if (ReadUtf8(text, pos, cp, length)) {
        pos += length;
        return cp;
    }
    return (unsigned char)text[pos++]; // a byte that starts no character stands for itself
}

void AppendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string CodePointToUtf8(char32_t cp) {
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp = NextUtf8(text, pos);
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

#include "platform/win32/Kernel.h"
#include "platform/win32/Utf8.h"

namespace tlx::win32 {
namespace {

char32_t Fold(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32; // Latin-1 capitals
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32; // Greek capitals
    if (c >= 0x410 && c <= 0x42F)
        return c + 32; // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A alternates capital/small; the two runs are offset by one.
        bool evenCapital = (c < 0x138) || (c > 0x149 && c < 0x179);
        if (evenCapital ? (c % 2 == 0) : (c % 2 == 1))
            return c + 1;
    }
    return c;
}

// The next character of text from i, folded as FoldCase folds it; i moves past it.
char32_t NextFolded(std::string_view text, size_t& i) {
    const unsigned char first = static_cast<unsigned char>(text[i]);
    if (first < 0x80) {
        ++i;
        return Fold(first);
    }
    char32_t c;
    size_t len;
    if (!ReadUtf8(text, i, c, len)) {
        ++i;
        return 0xDC00 + first; // a lone byte, kept distinct from real characters
    }
    i += len;
    return Fold(c);
}

} // namespace

std::u32string FoldCase(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        size_t len;
        if (!ReadUtf8(text, i, c, len)) {
            // A lone byte, kept distinct from real characters.
            out.push_back(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        out.push_back(Fold(c));
        i += len;
    }
    return out;
}

// Compared a character at a time: names are compared all the time (every path is resolved by
// them) and folding both into new strings first cost an allocation each.
bool EqualNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (NextFolded(a, i) != NextFolded(b, j))
            return false;
    return i == a.size() && j == b.size();
}

bool LessNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = NextFolded(a, i), y = NextFolded(b, j);
        if (x != y)
            return x < y;
    }
    return i == a.size() && j < b.size();
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::u32string p = FoldCase(pattern), n = FoldCase(name);
    size_t pi = 0, ni = 0, starP = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::u32string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

} // namespace tlx::win32

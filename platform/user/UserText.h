// Text conversions the window manager needs (UTF-16 resources, UTF-8 everywhere else).
#pragma once

#include <string>

namespace tlx::user {
std::string Utf16ToUtf8(const std::u16string& s);
std::u16string Utf8ToUtf16(const std::string& s);
std::string CodePointToUtf8(char32_t c);
} // namespace tlx::user

// Conversion of UTF-16 text (the platform's wide characters) to the UTF-8 bytes the "A" calls and the framework keep.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const WCHAR* text, size_t units);
std::string Utf16ToUtf8(std::u16string_view text);
// Length in units of a NUL-terminated UTF-16 text.
size_t Utf16Length(const WCHAR* text);

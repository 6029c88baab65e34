// The one UTF-8 codec of the system: every layer that turns bytes into characters or back goes through it.
//
// Malformed input has one rule everywhere: a byte that does not start a well-formed sequence (a stray
// continuation byte, a lead byte whose continuation bytes are missing or cut off by the end of the text,
// an overlong form, an encoded surrogate, a value above U+10FFFF, the bytes F5..FF) stands for itself as a
// Latin-1 character, and decoding goes on with the next byte. Legacy 8-bit text so keeps its accented
// letters, and no malformed sequence can ever decode to ASCII.
#pragma once

#include <string>
#include <string_view>

// The well-formed character starting at text[pos] (pos < text.size()): its code point and its length in
// bytes. False when the byte there starts no well-formed sequence.
bool ReadUtf8(std::string_view text, size_t pos, char32_t& cp, size_t& length);

// The character starting at text[pos] by the rule above; advances pos past it (pos must be < text.size()).
char32_t NextUtf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF append U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
std::string CodePointToUtf8(char32_t cp);

// UTF-8 to UTF-16 (characters above U+FFFF become surrogate pairs).
std::u16string Utf8ToUtf16(std::string_view text);

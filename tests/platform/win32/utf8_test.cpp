// The one UTF-8 codec: well-formed text round-trips, and every kind of malformed byte sequence is read
// by the same rule (each byte that starts no well-formed sequence stands for itself as Latin-1).
#include "platform/win32/Kernel.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesWellFormedAndReadsMalformedBytesAsLatin1) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"ASCII", "Az/", u"Az/"},
        {"two bytes, smallest and umlaut", "\xC2\x80\xC3\xA4", u"\u0080\u00E4"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes, a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"stray continuation", "a\x80z", u"a\u0080z"},
        {"Latin-1 text",
         "Gr\xF6\xDF"
         "e",
         u"Gr\u00F6\u00DFe"},
        {"lead cut by the end", "a\xC3", u"a\u00C3"},
        {"three-byte lead cut by the end", "\xE2\x82", u"\u00E2\u0082"},
        {"lead followed by ASCII",
         "\xC3"
         "A",
         u"\u00C3A"},
        {"continuation missing mid-sequence",
         "\xE2\x82"
         "A",
         u"\u00E2\u0082A"},
        {"overlong slash (two bytes)", "\xC0\xAF", u"\u00C0\u00AF"},
        {"overlong slash (three bytes)", "\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},
        {"overlong slash (four bytes)", "\xF0\x80\x80\xAF", u"\u00F0\u0080\u0080\u00AF"},
        {"overlong NUL", "\xC1\x80", u"\u00C1\u0080"},
        {"encoded surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
        {"bytes that never start UTF-8", "\xF5\xFE\xFF", u"\u00F5\u00FE\u00FF"},
        {"well-formed after malformed", "\xFF\xC3\xA4", u"\u00FF\u00E4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.units, Utf8ToUtf16(c.bytes)) << c.what;
        // No byte is lost or invented: decoding steps over exactly the bytes of the text.
        size_t pos = 0, count = 0;
        while (pos < c.bytes.size()) {
            NextUtf8(c.bytes, pos);
            ++count;
        }
        EXPECT_EQ(c.bytes.size(), pos) << c.what;
    }
}

TEST(Utf8, EncodesOnlyScalarValuesAndRoundTripsThroughUtf16) {
    EXPECT_EQ("\xC3\xA4", CodePointToUtf8(0xE4));
    EXPECT_EQ("\xF4\x8F\xBF\xBF", CodePointToUtf8(0x10FFFF));
    for (char32_t bad : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)})
        EXPECT_EQ("\xEF\xBF\xBD", CodePointToUtf8(bad)) << std::hex << uint32_t(bad);
    // An unpaired surrogate in UTF-16 becomes U+FFFD; a pair becomes one character.
    EXPECT_EQ("a\xEF\xBF\xBD"
              "b",
              Utf16ToUtf8(u"a\xD800"
                          u"b"));
    EXPECT_EQ("\xEF\xBF\xBD", Utf16ToUtf8(u"\xDC00"));
    const std::string text = "Gr\xC3\xB6\xC3\x9F"
                             "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(text, Utf16ToUtf8(Utf8ToUtf16(text)));
}

// Case-insensitive names compare by the same reading: a malformed sequence is never taken for the
// character it would spell, nor a Latin-1 byte for the same letter in UTF-8.
TEST(Utf8, CaseFoldingKeepsMalformedBytesApart) {
    using tlx::win32::EqualNoCase;
    EXPECT_TRUE(EqualNoCase("\xC3\x84rger.MPG", "\xC3\xA4rger.mpg"));
    EXPECT_FALSE(EqualNoCase("a\xC0\xAF"
                             "b",
                             "a/b"));                  // an overlong slash
    EXPECT_FALSE(EqualNoCase("\x80", "\xED\xB2\x80")); // a lone byte against an encoded surrogate
    EXPECT_FALSE(EqualNoCase("\xE4", "\xC3\xA4"));
    EXPECT_TRUE(EqualNoCase("\xE4", "\xE4"));
    // A name that only begins like the other is a different name.
    EXPECT_FALSE(EqualNoCase("Movie", "movies"));
    EXPECT_FALSE(EqualNoCase("\xC3\x84", "\xC3\xA4x"));
    EXPECT_TRUE(EqualNoCase("", ""));
}

// The order of names without folded copies is the order of their folded copies (how a registry
// file keeps its keys sorted).
TEST(Utf8, OrderWithoutCaseIsTheOrderOfTheFoldedNames) {
    const char* names[] = {"",     "a",    "A",        "ab",    "Ab",     "b", "\xC3\x84rger", "\xC3\xA4rger",
                           "\xE4", "\x80", "\xD0\x90", "Movie", "movies", "Z"};
    for (const char* a : names)
        for (const char* b : names)
            EXPECT_EQ(tlx::win32::LessNoCase(a, b), tlx::win32::FoldCase(a) < tlx::win32::FoldCase(b))
                << "'" << a << "' < '" << b << "'";
}

} // namespace

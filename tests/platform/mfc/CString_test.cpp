/*
 * Checks the string class by comparing results with literal expected texts: printf-style
 * formatting, extraction, searching, editing, comparison and direct buffer access. Non-ASCII text
 * is held as UTF-8 bytes, so lengths and positions count bytes and wide input is converted on the
 * way in. Table-driven tests build each result while the table is initialised and compare them all
 * in one loop afterwards.
 */
#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Passes its variable arguments on as a va_list, so FormatV is tested directly and each table row
// can be a single expression.
CString Fmt(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    CString s;
    s.FormatV(format, args);
    va_end(args);
    return s;
}

// Size prefixes cut the argument down before printing: 70000 with %hd keeps the low 16 bits, 70000
// - 65536 = 4464, and 0x1FF with %hhx keeps ff. A star takes its width from the arguments, so 4
// and 6 give 6 padded to four columns. An unknown conversion such as %q is copied through
// unchanged.
TEST(CStringFormat, PlatformSizeRules) {
    const WCHAR wide[] = {u'W', 0x00FC, 0};
    const LONGLONG big = -5000000000LL;
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {Fmt("%I64d|%I64u|%I64x|%I64X", big, ULONGLONG(10000000000ULL), ULONGLONG(0xABCDEF012ULL),
             ULONGLONG(0xABCDEF012ULL)),
         "-5000000000|10000000000|abcdef012|ABCDEF012"},
        // `l` is 32-bit on the platform: LONG and DWORD arguments pass as 32-bit values.
        {Fmt("%ld %lu %lx", LONG(-7), DWORD(4000000000u), DWORD(0xFFFFFFFF)), "-7 4000000000 ffffffff"},
        {Fmt("%d,%5d,%-5d|,%05d,%+d,%*d", 1, 2, 3, 4, 5, 4, 6), "1,    2,3    |,00004,+5,   6"},
        {Fmt("%s-%.2s-%8s-%s", "abc", "xyz", "r", (const char*)nullptr), "abc-xy-       r-(null)"},
        {Fmt("%S/%ls/%c%C", wide, wide, 'k', WCHAR(0x20AC)), "W\xC3\xBC/W\xC3\xBC/k\xE2\x82\xAC"},
        {Fmt("%.3f %e %g %5.1f%%", 3.14159, 1.5, 0.25, 2.0), "3.142 1.500000e+00 0.25   2.0%"},
        {Fmt("%hd %hu %hhx", 70000, 70000, 0x1FF), "4464 4464 ff"},
        {Fmt("%Iu %zd", size_t(123456789012ULL), ptrdiff_t(-3)), "123456789012 -3"},
        {Fmt("100%% %q done"), "100% %q done"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);

    // The value must still be 42 afterwards, which shows that the pointer was not written through.
    int stored = 42;
    EXPECT_EQ(Fmt("a%nb", &stored), "ab");
    EXPECT_EQ(stored, 42); // %n writes nothing

    CString s("x");
    s.AppendFormat("%d-%s", 5, "y");
    EXPECT_EQ(s, "x5-y");
    // A CString argument travels as its text, also when it is the string being formatted.
    const char array[] = "arr";
    s.Format("[%s|%s|%5.1f]", s, array, 2.0f);
    EXPECT_EQ(s, "[x5-y|arr|  2.0]");
    // A 600-character result shows that the output is not limited to a small fixed buffer. The
    // temporary std::string objects live until the end of the full statement, so their c_str
    // pointers stay valid during the call.
    CString longText;
    longText.Format("%s%s", std::string(300, 'a').c_str(), std::string(300, 'b').c_str());
    EXPECT_EQ(longText.GetLength(), 600);
}

// A negative start moves to 0 without shortening the count, so Mid(-2, 3) gives the first three
// characters. A start past the end or a negative count gives an empty string, and a count that is
// too large stops at the end.
TEST(CStringExtract, OutOfRangeIsClamped) {
    const CString s("Hello");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(1), "ello"},
        {s.Mid(1, 3), "ell"},
        {s.Mid(-2, 3), "Hel"},
        {s.Mid(4, 10), "o"},
        {s.Mid(9), ""},
        {s.Mid(2, -1), ""},
        {s.Left(2), "He"},
        {s.Left(-1), ""},
        {s.Left(99), "Hello"},
        {s.Right(3), "llo"},
        {s.Right(99), "Hello"},
        {s.Right(0), ""},
        {s.SpanIncluding("eHl"), "Hell"},
        {s.SpanExcluding("lo"), "He"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Each search returns a zero-based index, or -1 when nothing is found, and a start index beyond
// the end also counts as not found. FindOneOf returns the earliest position in the string whatever
// the order of the set: for "cb" it is 2, where b stands, not 4, where c stands.
TEST(CStringSearch, FindReverseFindFindOneOf) {
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(CString().Find('a'), -1);
}

TEST(CStringEdit, ReplaceRemoveInsertDelete) {
    CString s("one, two, one");
    // Replace and Remove return how many matches they handled, while Insert and Delete further
    // down return the new length. An empty pattern matches nothing, so it gives 0 and leaves the
    // text alone.
    EXPECT_EQ(s.Replace("one", "three"), 2);
    EXPECT_EQ(s, "three, two, three");
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace(", ", ""), 2);
    EXPECT_EQ(s, "threetwothree");
    EXPECT_EQ(s.Replace('e', 'E'), 4);
    EXPECT_EQ(s.Remove('E'), 4);
    EXPECT_EQ(s, "thrtwothr");

    CString path("a\\b\\c");
    EXPECT_EQ(path.Replace("\\", "\\\\"), 2); // replacement containing the pattern does not loop
    EXPECT_EQ(path, "a\\\\b\\\\c");

    CString t("abc");
    EXPECT_EQ(t.Insert(1, "XY"), 5);
    // An index past the end appends, so the length goes from 5 to 6.
    EXPECT_EQ(t.Insert(99, '!'), 6);
    EXPECT_EQ(t, "aXYbc!");
    EXPECT_EQ(t.Delete(1, 2), 4);
    // The text is "abc!" here, so only one character is left to delete from index 3, whatever the
    // count asks for.
    EXPECT_EQ(t.Delete(3, 50), 3);
    EXPECT_EQ(t, "abc");
}

// Trim without an argument strips whitespace, and with one it strips the given character or any
// character of the given set. Matches inside the text stay, as the minus in "a-b" does. The UTF-8
// row makes sure the last byte of a letter is not mistaken for a space.
TEST(CStringEdit, TrimAndCase) {
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {CString(" \t x y \r\n").Trim(), "x y"},
        {CString("  x ").TrimLeft(), "x "},
        {CString("  x ").TrimRight(), "  x"},
        {CString("xxaxx").Trim('x'), "a"},
        {CString("--a-b+-").Trim("+-"), "a-b"},
        {CString("   ").Trim(), ""},
        {CString("\xC3\xA4 ").TrimRight(), "\xC3\xA4"},
        {CString("Abc\xC3\x84z").MakeUpper(), "ABC\xC3\x84Z"}, // bytes of other letters are left alone
        {CString("AbC").MakeLower(), "abc"},
        {CString("abc").MakeReverse(), "cba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(CStringCompare, CompareCompareNoCaseAndOperators) {
    const CString a("apple");
    EXPECT_EQ(a.Compare("apple"), 0);
    EXPECT_LT(a.Compare("banana"), 0);
    EXPECT_GT(a.Compare("Apple"), 0);
    EXPECT_EQ(a.CompareNoCase("APPLE"), 0);
    EXPECT_LT(CString("a_").CompareNoCase("AB"), 0); // compared as lower case: '_' < 'b'
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE(a != CString("pear"));
    EXPECT_TRUE(a < CString("b"));
    EXPECT_TRUE("a" < a);
    EXPECT_TRUE(CString("\xC3\xA4") > CString("z")); // bytes compare unsigned

    CString s = "a" + CString("b") + 'c' + "d";
    s += 'e';
    s += CString("f");
    // A null pointer appends nothing, so the text still ends in f.
    s += (const char*)nullptr;
    EXPECT_EQ(s, "abcdef");
    s = s.GetString() + 2; // assigning a text that lives in the string itself
    EXPECT_EQ(s, "cdef");
    EXPECT_EQ(s.GetAt(1), 'd');
    s.SetAt(0, 'C');
    EXPECT_EQ(s[0], 'C');
    EXPECT_EQ(std::strcmp(static_cast<LPCSTR>(s), "Cdef"), 0);
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_TRUE(CString((LPCSTR) nullptr).IsEmpty());
    // The two surrogate units form one character outside the 16-bit range, which becomes a single
    // four-byte UTF-8 sequence.
    const WCHAR wide[] = {u'a', 0xD83D, 0xDE00, 0};
    EXPECT_EQ(CString(wide), "a\xF0\x9F\x98\x80");
}

TEST(CStringBuffer, GetBufferReleaseBuffer) {
    CString s("abc");
    // GetBuffer returns writable room for at least 10 characters. ReleaseBuffer without an
    // argument then finds the new length from the terminator that strcpy wrote.
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    // Asking for 0 keeps the current text, so a terminator at index 2 cuts "hello" to "he" once
    // the length is measured again.
    p = s.GetBuffer(0);
    p[2] = '\0';
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "he");

    // The memcpy writes no terminator, so the length is passed explicitly: 3 of the 4 bytes are
    // kept.
    p = s.GetBufferSetLength(4);
    std::memcpy(p, "wxyz", 4);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "wxy");

    CString empty;
    empty.GetBuffer(16)[0] = '\0';
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());
}

} // namespace

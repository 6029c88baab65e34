#include "platform/mfc/CString.h"

#include "platform/win32/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One string block (ids 0x7F0..0x7FF) as the resource compiler lays it out: 16 counted UTF-16 texts.
std::vector<BYTE> MakeBlock(const std::vector<std::u16string>& texts) {
    std::vector<BYTE> block;
    for (size_t i = 0; i < 16; ++i) {
        std::u16string t = i < texts.size() ? texts[i] : u"";
        block.push_back(BYTE(t.size()));
        block.push_back(BYTE(t.size() >> 8));
        for (char16_t c : t) {
            block.push_back(BYTE(c));
            block.push_back(BYTE(c >> 8));
        }
    }
    return block;
}

TEST(CStringLoad, TextsOfAnyLengthFromTheStringTable) {
    static const std::vector<BYTE> block =
        MakeBlock({u"short", u"Gr\u00FC\u00DFe \u20AC", std::u16string(700, u'\u00E4')});
    static const TlxResourceRecord record = {RT_STRING, MAKEINTRESOURCE(0x7F + 1), 1033, block.data(),
                                             DWORD(block.size())};
    ASSERT_EQ(TlxRegisterResources(&record, &record, 1), 1);

    CString s("previous");
    EXPECT_TRUE(s.LoadString(0x7F0));
    EXPECT_EQ(s, "short");
    EXPECT_TRUE(s.LoadString(0x7F1));
    EXPECT_EQ(s, "Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x82\xAC");
    EXPECT_TRUE(s.LoadString(0x7F2)); // 1400 bytes: more than the first buffer holds
    EXPECT_EQ(s.GetLength(), 1400);
    EXPECT_EQ(s.Right(2), "\xC3\xA4");
    EXPECT_FALSE(s.LoadString(0x7F3)); // empty entry: no string
    EXPECT_TRUE(s.IsEmpty());
}

// Two separately compiled scripts holding texts of the same block and language: both sets are found,
// and a text in both is the later one's.
TEST(CStringLoad, BlocksOfTwoScriptsCombine) {
    static const std::vector<BYTE> first = MakeBlock({u"zero", u"one (first)", u"", u""});
    static const std::vector<BYTE> second = MakeBlock({u"", u"one (second)", u"", u"three"});
    static const TlxResourceRecord records[] = {
        {RT_STRING, MAKEINTRESOURCE(0x6F + 1), 1033, first.data(), DWORD(first.size())},
        {RT_STRING, MAKEINTRESOURCE(0x6F + 1), 1033, second.data(), DWORD(second.size())}};
    ASSERT_EQ(TlxRegisterResources(&records[0], &records[0], 1), 1);
    ASSERT_EQ(TlxRegisterResources(&records[1], &records[1], 1), 1);
    CString s;
    EXPECT_TRUE(s.LoadString(0x6F0));
    EXPECT_EQ(s, "zero");
    EXPECT_TRUE(s.LoadString(0x6F1));
    EXPECT_EQ(s, "one (second)");
    EXPECT_FALSE(s.LoadString(0x6F2));
    EXPECT_TRUE(s.LoadString(0x6F3));
    EXPECT_EQ(s, "three");
}

} // namespace

// Path shortening: every width from 0 to past the path's length, bare names, long names, and a
// multi-byte character at a cut.
#include "foundation/wnd/ShellHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs CompactPath on a path and a width and compares the shortened text with literal results,
// exact lengths or an untouched buffer. The tests that expect success go through one helper, which
// checks the return value and the length before handing the text back. The width counts the
// terminating zero, so a result has at most width - 1 characters. Calls that must be refused use
// CompactPath directly, since the helper expects success.
std::string Compact(const char* path, int width) {
    char out[256];
    // The filler makes an absent terminator show: the text would run on into '#' characters and
    // break the length check.
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(CompactPath(out, path, width));
    EXPECT_LT(std::strlen(out), static_cast<size_t>(width)) << path << " " << width;
    return out;
}

TEST(CompactPath, Table) {
    struct Row {
        const char* path;
        int width;
        const char* expected;
    } rows[] = {
        {"c:\\folder\\sub\\file.mpg", 1, ""},
        {"c:\\folder\\sub\\file.mpg", 2, "."},
        {"c:\\folder\\sub\\file.mpg", 3, ".."},
        {"c:\\folder\\sub\\file.mpg", 4, "..."},
        {"c:\\folder\\sub\\file.mpg", 5, "...\\"},
        {"c:\\folder\\sub\\file.mpg", 6, "...\\."},
        {"c:\\folder\\sub\\file.mpg", 7, "...\\.."}, // too narrow for any of the name
        {"c:\\folder\\sub\\file.mpg", 8, "...\\..."},
        {"c:\\folder\\sub\\file.mpg", 9, "...\\f..."},
        {"c:\\folder\\sub\\file.mpg", 10, "...\\fi..."},
        {"c:\\folder\\sub\\file.mpg", 13, "...\\file.mpg"},
        {"c:\\folder\\sub\\file.mpg", 15, "c:...\\file.mpg"},
        {"c:\\folder\\sub\\file.mpg", 22, "c:\\folder...\\file.mpg"},
        {"c:\\folder\\sub\\file.mpg", 23, "c:\\folder\\...\\file.mpg"}, // a path is whole only with room to spare
        {"c:\\folder\\sub\\file.mpg", 24, "c:\\folder\\sub\\file.mpg"},
        {"/home/user/videos/clip.vob", 14, "/.../clip.vob"},
        {"/home/user/videos/clip.vob", 12, ".../clip..."},
        {"c:\\folder\\ab", 7, "...\\ab"},
        {"c:\\folder\\sub\\", 10, "c...\\sub\\"},
        {"movie.mpg", 1, ""},
        {"movie.mpg", 3, ".."},
        {"movie.mpg", 4, "..."},
        {"movie.mpg", 7, "mov..."},
        {"movie.mpg", 10, "movie...."},
        {"movie.mpg", 11, "movie.mpg"},
        {"", 1, ""},
        {"", 5, ""},
    };
    // A path comes back whole only from its length plus 2: the 22 characters of
    // c:\folder\sub\file.mpg need width 24, and width 23 still shortens.
    for (auto& r : rows)
        EXPECT_EQ(Compact(r.path, r.width), r.expected) << r.path << " width " << r.width;
}

TEST(CompactPath, EveryNarrowWidthFillsTheWidth) {
    const char* paths[] = {"c:\\folder\\sub\\file.mpg",
                           "d:\\a\\"
                           "averyveryverylongname.vob",
                           "name.mpg", "x:\\"};
    // The loop stops at the path's length, where the path can't fit whole, so each result must use
    // up the width: exactly width - 1 characters.
    for (const char* path : paths)
        for (int width = 1; width <= static_cast<int>(std::strlen(path)); ++width)
            EXPECT_EQ(Compact(path, width).size(), static_cast<size_t>(width - 1)) << path << " " << width;
}

TEST(CompactPath, LongNameKeepsItsStart) {
    std::string name(50, 'n');
    name[0] = 'A';
    std::string out = Compact(("c:\\dir\\" + name).c_str(), 40);
    // The 50-character name is cut at its end: 4 characters of "...\", the A, 31 n and 3 dots make
    // 39, which is width 40 less the terminator.
    EXPECT_EQ(out, "...\\A" + std::string(31, 'n') + "...");
    EXPECT_EQ(out.size(), 39u);
}

TEST(CompactPath, ZeroWidthWritesNothingAndAMultiByteCharacterIsNeverSplit) {
    // The known text shows whether a refused call wrote into the buffer.
    char out[8] = "keep";
    EXPECT_FALSE(CompactPath(out, "c:\\file.mpg", 0));
    EXPECT_FALSE(CompactPath(out, "c:\\file.mpg", -3));
    EXPECT_STREQ(out, "keep");
    // "c:\Größe\ä.mpg": a cut inside "ö" backs off to before it.
    EXPECT_EQ(Compact("c:\\Gr\xC3\xB6\xC3\x9F"
                      "e\\a.mpg",
                      15),
              "c:\\Gr...\\a.mpg");
    // Width 16 has room for one more byte than the 14 used, but "ö" takes two, so the result
    // equals that of width 15. The literal is split before "e" because the hex escape would
    // otherwise take it as a further digit.
    EXPECT_EQ(Compact("c:\\Gr\xC3\xB6\xC3\x9F"
                      "e\\a.mpg",
                      16),
              "c:\\Gr...\\a.mpg");
    // Width 17 has room for both bytes of "ö", and the result fills all 16.
    EXPECT_EQ(Compact("c:\\Gr\xC3\xB6\xC3\x9F"
                      "e\\a.mpg",
                      17),
              "c:\\Gr\xC3\xB6...\\a.mpg");
}

} // namespace

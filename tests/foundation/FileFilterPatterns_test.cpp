/*
 * Checks how a file dialog filter string is split into patterns and how dropped file names are
 * passed or held back by it. The first test compares the pattern list and the accept-everything
 * flag, the second counts what CollectDroppedFiles lets through.
 */
#include "foundation/FileFilterPatterns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Joined(const FileFilterPatterns& p) {
    std::string s;
    for (int i = 0; i < p.GetSize(); ++i)
        s += std::string(p[i]) + ",";
    return s;
}

// Every second field holds patterns, split at semicolons. Repeats stay in the list, while
// catch-all patterns such as * are left out of it and, standing alone, set the flag.
TEST(FileFilterPatterns, PatternsFieldsAndAllFilesPatterns) {
    struct Case {
        const char* filter;
        const char* patterns;
        bool everything;
    } cases[] = {
        {"Video|*.avi;*.mp*;*.asf|AVI|*.avi|All|*||", "*.avi,*.mp*,*.asf,*.avi,", false},
        {"Bitmap files (*.bmp)|*.bmp||", "*.bmp,", false},
        {"*.mpg", "", false}, // no separator: no patterns field
        {"", "", false},
        {"All files (*.*)|*.*||", "", true},
        {"Any|*;*.*;*.;.*||", "", true},
        {"Video|*.mpg|unterminated", "*.mpg,", false},
    };
    for (const Case& c : cases) {
        FileFilterPatterns p(c.filter);
        EXPECT_EQ(Joined(p), c.patterns) << c.filter;
        EXPECT_EQ(p.AcceptsEverything(), c.everything) << c.filter;
    }
}

TEST(FileFilterPatterns, DroppedNamesPassTheFilter) {
    xArray<CString, LPCSTR> dropped;
    for (const char* n : {"C:\\in\\a.asf", "C:\\in\\b.MPG", "C:\\in\\c.avi", "C:\\in\\d.bmp"})
        dropped.Add(n);
    struct Case {
        const char* filter;
        int accepted;
    } cases[] = {
        {"Video|*.avi;*.mp*;*.asf|All|*||", 3},
        {"Bitmap files (*.bmp)|*.bmp||", 1},
        {nullptr, 4},
        {"", 4},
        {"*.mpg", 0},
        {"All files (*.*)|*.*||", 4},
        {"Text|*.txt||", 0},
    };
    // A null or empty filter passes all four names, but "*.mpg" has no patterns field and passes
    // none. The call returns TRUE even then.
    for (const Case& c : cases) {
        xArray<xFilePath, LPCSTR> out;
        EXPECT_TRUE(CollectDroppedFiles(dropped, out, c.filter));
        EXPECT_EQ(out.GetSize(), c.accepted) << (c.filter ? c.filter : "(null)");
    }
    xArray<xFilePath, LPCSTR> out;
    CollectDroppedFiles(dropped, out, "Video|*.avi;*.mp*;*.asf||");
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_STREQ(out[1].FileName, "b.MPG") << "drop order is kept";
}

} // namespace

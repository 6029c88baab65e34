/*
 * Checks the path helpers mostly through tables: a row holds the input and the exact text
 * expected, and the loop names the failing row through a trace or a streamed message. Functions
 * that edit their argument go through InPlace, which folds the return value and the edited text
 * into one string to compare. The folder test changes HOME and a drive variable, and the size test
 * changes the thread's locale; both undo this at their end, since later tests may run in the same
 * process.
 */
#include "platform/win32/ShellPath.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Locale.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <utility>

namespace {

// Runs an in-place path function on a MAX_PATH buffer: "<result>|<text after>".
template <class F> std::string InPlace(const char* path, F function) {
    char buffer[MAX_PATH];
    strcpy(buffer, path);
    // The call has a statement of its own so that the buffer is read after the edit. "C:\" through
    // PathRemoveFileSpec has nothing to remove and gives "0|C:\".
    BOOL result = function(buffer);
    return std::string(result ? "1|" : "0|") + buffer;
}

} // namespace

TEST(ShellPath, CombineAndCanonicalize) {
    struct Case {
        const char* dir;
        const char* file;
        const char* combined; // nullptr: fails
    };
    // Each ".." drops one folder but stops at the root: in "C:\Video" + "..\..\..\clip.mpg" the
    // first drops Video and the other two change nothing. For a network path the root is
    // "\\server\share", so "..\..\f" from dir ends directly below the share. A file that starts
    // with a backslash keeps just the drive of dir, and one with its own drive replaces dir
    // altogether.
    const Case cases[] = {
        {"C:\\Video", "clip.mpg", "C:\\Video\\clip.mpg"},
        {"C:\\Video\\", "clip.mpg", "C:\\Video\\clip.mpg"},
        {"C:\\Video\\Sub", "..\\clip.mpg", "C:\\Video\\clip.mpg"},
        {"C:\\Video", "..\\..\\..\\clip.mpg", "C:\\clip.mpg"},
        {"C:\\a\\.\\b", ".\\c\\.", "C:\\a\\b\\c"},
        {"C:\\a\\b", "\\root.txt", "C:\\root.txt"},
        {"C:\\a", "D:\\other\\x", "D:\\other\\x"},
        {"C:", "one\\two", "C:\\one\\two"},
        {"\\\\server\\share\\dir", "..\\..\\f", "\\\\server\\share\\f"},
        {"\\\\server\\share", "x", "\\\\server\\share\\x"},
        {"C:\\dir\\", nullptr, "C:\\dir\\"},
        {"", "", "\\"},
        {"rel\\a", "..\\b", "rel\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " + " + (c.file ? c.file : "(null)"));
        // The junk shows up in the comparison if the call leaves the buffer unwritten.
        char out[MAX_PATH] = "junk";
        LPSTR result = PathCombine(out, c.dir, c.file);
        ASSERT_EQ(result != nullptr, c.combined != nullptr);
        EXPECT_EQ(result, out);
        EXPECT_STREQ(out, c.combined);
    }
    // Without either part the call returns null and also empties the buffer, replacing the junk.
    char out[MAX_PATH] = "junk";
    EXPECT_EQ(PathCombine(out, nullptr, nullptr), nullptr);
    EXPECT_STREQ(out, "");
    // MAX_PATH characters alone already leave no room for the terminator, so joining them to the
    // drive must fail.
    std::string longName(MAX_PATH, 'x');
    EXPECT_EQ(PathCombine(out, "C:\\", longName.c_str()), nullptr);

    // The two ".." remove name_3 and name_4, and the "." parts vanish, which leaves name_1\name_2.
    EXPECT_TRUE(PathCanonicalize(out, "A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\.."));
    EXPECT_STREQ(out, "A:\\name_1\\name_2");
    // At the root ".." has nothing to remove, and the backslash after the drive must stay.
    EXPECT_TRUE(PathCanonicalize(out, "C:\\.."));
    EXPECT_STREQ(out, "C:\\");
}

TEST(ShellPath, RelativePathBetweenFolders) {
    struct Case {
        const char* from;
        // Decides whether the last part of from counts as a folder or is a file name to drop
        // before the folders are compared.
        DWORD fromAttr;
        const char* to;
        const char* relative; // nullptr: no relative path
    };
    // The first row shares C:\FolderA; FolderB and FolderC below it give two "..", then the rest
    // of the target follows. In the fourth row list.txt is dropped, and Project and Sub give
    // "..\..\a.mpg". A target below the starting folder gets ".\" in front, letter case is ignored
    // in the shared part, and another drive or another share has no relative path.
    const Case cases[] = {
        {"C:\\FolderA\\FolderB\\FolderC", FILE_ATTRIBUTE_DIRECTORY, "C:\\FolderA\\FolderD\\FolderE",
         "..\\..\\FolderD\\FolderE"},
        {"C:\\Project\\list.txt", FILE_ATTRIBUTE_NORMAL, "c:\\project\\Media\\a.mpg", ".\\Media\\a.mpg"},
        {"C:\\Project\\", FILE_ATTRIBUTE_DIRECTORY, "C:\\Project\\a.mpg", ".\\a.mpg"},
        {"C:\\Project\\Sub\\list.txt", FILE_ATTRIBUTE_NORMAL, "C:\\a.mpg", "..\\..\\a.mpg"},
        {"C:\\Project", FILE_ATTRIBUTE_DIRECTORY, "D:\\Project\\a.mpg", nullptr},
        {"\\\\srv\\share\\x", FILE_ATTRIBUTE_DIRECTORY, "\\\\srv\\other\\x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        char out[MAX_PATH];
        BOOL ok = PathRelativePathTo(out, c.from, c.fromAttr, c.to, FILE_ATTRIBUTE_NORMAL);
        ASSERT_EQ(ok != FALSE, c.relative != nullptr);
        // The buffer starts uninitialised, so its text is compared just after a success.
        if (ok) {
            EXPECT_STREQ(out, c.relative);
        }
    }
}

// A result written straight into the output would overwrite an input still being read, so the
// functions must cope with both being the same buffer.
TEST(ShellPath, OutputMayBeOneOfTheInputs) {
    char buffer[MAX_PATH] = "C:\\Video\\Sub";
    EXPECT_EQ(PathCombine(buffer, buffer, "..\\clip.mpg"), buffer);
    EXPECT_STREQ(buffer, "C:\\Video\\clip.mpg");
    strcpy(buffer, "C:\\a\\b");
    EXPECT_TRUE(PathRelativePathTo(buffer, buffer, FILE_ATTRIBUTE_DIRECTORY, "C:\\a\\c", FILE_ATTRIBUTE_NORMAL));
    EXPECT_STREQ(buffer, "..\\c");
    strcpy(buffer, "C:\\a\\.\\b");
    EXPECT_TRUE(PathCanonicalize(buffer, buffer));
    EXPECT_STREQ(buffer, "C:\\a\\b");
}

TEST(ShellPath, ComponentsRootsAndExtensions) {
    struct Case {
        const char* path;
        // This field and stripToRoot hold InPlace's form, the return value before the bar and the
        // edited path after it.
        const char* removeFileSpec;
        const char* stripToRoot;
        const char* fileName;
        const char* extension;
        const char* stripPath;
    };
    // A closing backslash belongs to the name, so "C:\dir\" has the file name "dir\". The
    // extension starts at the last dot of the name: "my file.tar.gz" gives ".gz", a dot in a
    // folder name does not count, and a space after the dot, as in "x.a b", means there is none.
    // StripToRoot empties a path without a root and returns FALSE.
    const Case cases[] = {
        {"C:\\dir\\file.mpg", "1|C:\\dir", "1|C:\\", "file.mpg", ".mpg", "file.mpg"},
        {"C:\\file", "1|C:\\", "1|C:\\", "file", "", "file"},
        {"C:\\", "0|C:\\", "1|C:\\", "C:\\", "", "C:\\"},
        {"C:\\dir\\", "1|C:\\dir", "1|C:\\", "dir\\", "", "dir\\"},
        {"\\\\server\\share\\f.txt", "1|\\\\server\\share", "1|\\\\server\\share", "f.txt", ".txt", "f.txt"},
        {"\\\\server\\share", "0|\\\\server\\share", "1|\\\\server\\share", "share", "", "share"},
        {"\\top", "1|\\", "1|\\", "top", "", "top"},
        {"name", "1|", "0|", "name", "", "name"},
        {"C:\\a.b\\noext", "1|C:\\a.b", "1|C:\\", "noext", "", "noext"},
        {"C:\\my file.tar.gz", "1|C:\\", "1|C:\\", "my file.tar.gz", ".gz", "my file.tar.gz"},
        {"C:\\x.a b", "1|C:\\", "1|C:\\", "x.a b", "", "x.a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(InPlace(c.path, PathRemoveFileSpec), c.removeFileSpec);
        EXPECT_EQ(InPlace(c.path, PathStripToRoot), c.stripToRoot);
        EXPECT_STREQ(PathFindFileName(c.path), c.fileName);
        EXPECT_STREQ(PathFindExtension(c.path), c.extension);
        // A path without an extension yields a pointer to its terminator, not null, so the result
        // can be dereferenced.
        EXPECT_EQ(*PathFindExtension(c.path) == '\0', strlen(c.extension) == 0); // points at the end
        // The lambda supplies the TRUE that InPlace needs, hence the fixed "1|" in the expected
        // text.
        EXPECT_EQ(InPlace(c.path,
                          [](LPSTR p) {
                              PathStripPath(p);
                              return TRUE;
                          }),
                  std::string("1|") + c.stripPath);
    }
    // The dot in dir.v1 must survive both renaming and removing the extension.
    char path[MAX_PATH] = "C:\\dir.v1\\movie.avi";
    EXPECT_TRUE(PathRenameExtension(path, ".mpg"));
    EXPECT_STREQ(path, "C:\\dir.v1\\movie.mpg");
    PathRemoveExtension(path);
    EXPECT_STREQ(path, "C:\\dir.v1\\movie");
    // With the extension gone, renaming appends the new one.
    EXPECT_TRUE(PathRenameExtension(path, ".m2v"));
    EXPECT_STREQ(path, "C:\\dir.v1\\movie.m2v");
    std::string longExt(MAX_PATH, 'e');
    // A result that does not fit is refused and the path keeps its old text.
    EXPECT_FALSE(PathRenameExtension(path, longExt.c_str()));
    EXPECT_STREQ(path, "C:\\dir.v1\\movie.m2v");
    // Linux folder names may hold dots too.
    EXPECT_STREQ(PathFindExtension("/tmp/tmp.Ab3x/p/talvix"), "");
    // Both kinds of slash separate folders, even mixed in one path.
    EXPECT_STREQ(PathFindExtension("Z:\\tmp\\a.b/c.d/name.ini"), ".ini");
}

// The name after the last separator that more than a slash follows, whatever the path's length.
TEST(ShellPath, FileNamesAfterTheLastSeparatorThatANameFollows) {
    // In "C:\dir\\" nothing but slashes follows dir, so the name starts there. A colon separates
    // too, as in "b:c", unless nothing follows it, as in "x:".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"\\", "\\"}, {"C:\\dir\\\\", "dir\\\\"}, {"C:\\a/b:c", "c"}, {"a\\\\b", "b"}, {"x:", "x:"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_STREQ(PathFindFileName(path), name) << path;
}

TEST(ShellPath, MatchSpecAndExistence) {
    struct Case {
        const char* file;
        const char* spec;
        bool matches;
    };
    const Case cases[] = {
        {"C:\\v\\Clip.MPG", "*.mpg", true},
        {"clip.vob", "*.mpg;*.vob", true},
        {"clip.vob", "*.mpg; *.VOB", true},
        {"clip.m2v", "*.mpg;*.vob", false},
        {"noext", "*.*", true},
        {"vts_01_1.vob", "vts_??_?.vob", true},
        {"vts_1_1.vob", "vts_??_?.vob", false},
        {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMatchSpec(c.file, c.spec) != FALSE, c.matches) << c.file << " ~ " << c.spec;

    TempFolder tmp;
    EXPECT_TRUE(PathFileExists(tmp.windows().c_str()));
    EXPECT_FALSE(PathFileExists((tmp.windows() + "\\none").c_str()));
}

TEST(ShellPath, SpecialFoldersAreCreatedOnRequest) {
    TempFolder tmp;
    setenv("TALVIX_DRIVE_C", tmp.path().c_str(), 1);
    // Copied at once, because the setenv below may invalidate the pointer from getenv.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", tmp.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    char path[MAX_PATH];
    // S_FALSE means the path is known but the folder does not exist yet; with the create flag the
    // same folder is made and the answer is S_OK.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYVIDEO, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
    EXPECT_STREQ(path, "C:\\Videos"); // HOME lies on drive C: here
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_MYVIDEO | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_TRUE(PathFileExists(path));
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Program Files\\Common Files");
    EXPECT_TRUE(PathFileExists(path));
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x7777, nullptr, 0, path), E_INVALIDARG);
    // The checks above are EXPECTs, which carry on after a failure, so this clean-up is still
    // reached.
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("TALVIX_DRIVE_C");
}

TEST(ShellPath, ByteSizeInShortForm) {
    struct Case {
        LONGLONG bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {-5, "0 bytes"},
        {532, "532 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 KB"},
        {1340, "1.30 KB"},  // 1.308...: cut, not rounded
        {23506, "22.9 KB"}, // 22.95...
        {1048575, "1023 KB"},
        {1048576, "1.00 MB"},
        {2400016, "2.28 MB"},
        {2400000000LL, "2.23 GB"},
        {0x7FFFFFFFFFFFFFFFLL, "7.99 EB"},
    };
    for (const Case& c : cases) {
        char text[32];
        EXPECT_STREQ(StrFormatByteSize(c.bytes, text, sizeof text), c.text) << c.bytes;
    }
    // In German, with its decimal comma.
    const LCID before = GetThreadLocale();
    SetThreadLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    for (const Case& c : {Case{532, "532 Bytes"}, Case{23506, "22,9 KB"}, Case{1677722, "1,60 MB"}}) {
        char text[32];
        EXPECT_STREQ(StrFormatByteSize(c.bytes, text, sizeof text), c.text) << c.bytes;
    }
    SetThreadLocale(before);
    char small[6];
    // Six bytes hold five characters and the terminator, so "2.28 MB" is cut after the blank.
    EXPECT_STREQ(StrFormatByteSize(2400016, small, sizeof small), "2.28 ");
    EXPECT_EQ(StrFormatByteSize(1, nullptr, 10), nullptr);
}

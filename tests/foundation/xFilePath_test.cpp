/*
 * Covers the path type together with the free functions around it. A path owns its text, and
 * FileName and Extension are views into that text, so changing, copying or moving a path must set
 * them up again. In an archive a path on the same drive as the archive's file is stored relative
 * to that file, which lets both move together. The disk tests work in a scratch folder and in
 * places that do not exist, and the last ones check the program's own path, time stamps, error
 * texts and output names.
 */
#include "foundation/xFilePath.h"

#include "foundation/xArchive.h"
#include "foundation/xArray.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/WinError.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ArchiveCloser {
    void operator()(xArchive* a) const { a->Close(); }
};
typedef std::unique_ptr<xArchive, ArchiveCloser> ArchivePtr;

TEST(xFilePathViews, NamesExtensionsFoldersAndRoots) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* title;
        const char* directory;
        const char* parent;
        const char* root;
    } cases[] = {
        {"C:\\a\\b.mpg", "b.mpg", ".mpg", "b", "C:\\a", "a", "C:\\"},
        {"C:\\a\\b", "b", "", "b", "C:\\a", "a", "C:\\"},
        {"C:\\a.mpg", "a.mpg", ".mpg", "a", "C:\\", "C:", "C:\\"},
        {"C:\\x\\y.tar.gz", "y.tar.gz", ".gz", "y.tar", "C:\\x", "x", "C:\\"},
        {"\\\\server\\share\\v\\clip.vob", "clip.vob", ".vob", "clip", "\\\\server\\share\\v", "v",
         "\\\\server\\share"},
        {"name.txt", "name.txt", ".txt", "name", "", "", ""},
        {"", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        xFilePath p(c.path);
        EXPECT_STREQ(p.FileName, c.name) << c.path;
        EXPECT_STREQ(p.Extension, c.extension) << c.path;
        EXPECT_STREQ(p.GetTitle(), c.title) << c.path;
        EXPECT_STREQ(p.GetDirectory(), c.directory) << c.path;
        EXPECT_STREQ(p.GetParentFolderName(), c.parent) << c.path;
        EXPECT_STREQ(p.GetRoot().GetPath(), c.root) << c.path;
    }
}

TEST(xFilePathViews, ChangesRecomputeTheViews) {
    xFilePath p("C:\\x.mpg");
    // The dot is optional in the argument and never doubled in the result.
    EXPECT_TRUE(p.RenameExtension("avi"));
    EXPECT_STREQ(p.GetPath(), "C:\\x.avi");
    EXPECT_TRUE(p.RenameExtension(".m2v"));
    EXPECT_STREQ(p.GetPath(), "C:\\x.m2v");
    EXPECT_STREQ(p.Extension, ".m2v");
    p.SetDirectory("D:\\out");
    EXPECT_STREQ(p.GetPath(), "D:\\out\\x.m2v");
    EXPECT_STREQ(p.FileName, "x.m2v");
    // The file name counts as a folder here, so the ".." only removes x.m2v. The result is a new
    // path and p keeps its text.
    EXPECT_STREQ(p.Combine("..\\y.mpg").GetPath(), "D:\\out\\y.mpg") << "this path taken as a folder";
    xFilePath folder("C:\\video");
    EXPECT_STREQ(folder.Combine(CString("sub\\.\\a.mpg")).GetPath(), "C:\\video\\sub\\a.mpg");

    // If the views were copied as plain pointers, they would still refer to the text of p, which
    // the next line replaces.
    xFilePath copy(p);
    p.SetPath("E:\\other\\name.wav");
    EXPECT_STREQ(copy.FileName, "x.m2v") << "a copy keeps views of its own text";
    copy = p;
    EXPECT_STREQ(copy.Extension, ".wav");
}

TEST(xFilePathViews, ViewsStayValidWhenAnArrayOfPathsGrows) {
    // Growth moves the paths to a new buffer, and their views must then refer to the moved text.
    // The element by element check afterwards would find a view left on the old one.
    xArray<xFilePath, LPCSTR> paths;
    for (int i = 0; i < 200; ++i)
        paths.Add(("C:\\video\\clip number " + std::to_string(i) + ".mpg").c_str());
    for (int i = 0; i < 200; ++i) {
        std::string name = "clip number " + std::to_string(i) + ".mpg";
        ASSERT_STREQ(paths[i].FileName, name.c_str());
        ASSERT_STREQ(paths[i].Extension, ".mpg");
    }
}

TEST(xFilePathCompare, ExactTextAndTitles) {
    xFilePath p("C:\\Video\\a.mpg");
    EXPECT_TRUE(p == "C:\\Video\\a.mpg");
    EXPECT_FALSE(p == "c:\\video\\a.mpg");
    EXPECT_LT(p.Compare("D:\\"), 0);
    // Only titles are compared, so folder and extension do not matter in the first row. An empty
    // title sorts first. Bytes compare as unsigned: 0xE4 is 228 and comes after z, which is 122,
    // whereas a signed char would be -28 and come before it.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"C:\\x\\ab.mpg", "D:\\ab.avi", 0},
                 {"a.mpg", "ab.mpg", -1},
                 {"C:\\b.mpg", "C:\\a.mpg", 1},
                 {"C:\\.mpg", "C:\\a.mpg", -1},
                 {"C:\\x\\\xE4.mpg", "C:\\x\\z.mpg", 1}};
    for (const Case& c : cases) {
        int r = xFilePath(c.a).CompareTitle(xFilePath(c.b));
        // Reduces the result to -1, 0 or 1, as only its sign is specified.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    xMap<xFilePath, LPCSTR, int, int> files; // keys that differ in case are two elements
    files["C:\\A.mpg"] = 1;
    files["C:\\a.mpg"] = 2;
    EXPECT_EQ(files.GetCount(), 2);
    EXPECT_EQ(*files.Find("C:\\a.mpg"), 2);
}

TEST(xFilePathStored, RelativeToTheArchivesFileOnTheSameDrive) {
    // The base is a file, yet it is treated like a folder, so the first ".." only removes app.dat:
    // C:\prog\app.dat with ..\v\a.mpg leads to C:\prog\v\a.mpg. Drive letters match without regard
    // to case. Another drive or an empty base keeps the whole path.
    struct Case {
        const char* base;
        const char* path;
        const char* stored;
    } cases[] = {
        {"C:\\prog\\app.dat", "C:\\prog\\v\\a.mpg", "..\\v\\a.mpg"},
        {"C:\\prog\\app.dat", "C:\\prog\\clip.mpg", "..\\clip.mpg"},
        {"C:\\prog\\app.dat", "c:\\Video\\b.mpg", "..\\..\\Video\\b.mpg"},
        {"C:\\prog\\app.dat", "D:\\v\\a.mpg", "D:\\v\\a.mpg"},
        {"", "C:\\prog\\v\\a.mpg", "C:\\prog\\v\\a.mpg"},
        {"C:\\prog\\app.dat", "", ""},
    };
    for (const Case& c : cases) {
        ArchivePtr a(xArchive::Open(nullptr));
        a->SetPath(c.base);
        a->SetStoring(1);
        xFilePath p(c.path);
        p.Serialize(a.get());
        CString stored;
        a->GetStringAt(0, stored);
        EXPECT_STREQ(stored, c.stored) << c.path;
        a->SetStoring(0);
        // Starts with a different path so that the row with the empty text shows that loading an
        // empty path clears the old one.
        xFilePath back("X:\\before");
        back.Serialize(a.get());
        EXPECT_EQ(CString(back.GetPath()).CompareNoCase(c.path), 0) << c.path; // the drive letter is the base's
    }
}

TEST(xFilePathStored, StreamFormIsWholeWithoutAFileAndRelativeWithOne) {
    xFilePath p("C:\\prog\\v\\a.mpg");
    Bytes bytes = StoreBytes([&](CArchive& ar) { p.Serialize(ar); });
    // The text is stored with one length byte in front, and C:\prog\v\a.mpg has 15 characters.
    // This stream has no file behind it, so there is no base to be relative to.
    EXPECT_EQ(bytes[0], 15);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()), "C:\\prog\\v\\a.mpg");
    xFilePath back;
    LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back == "C:\\prog\\v\\a.mpg");

    std::string dir = ScratchFolder("path_stream");
    std::string file = dir + "\\state.dat";
    xFilePath beside((dir + "\\clips\\a.mpg").c_str());
    {
        CFile f(file.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        beside.Serialize(ar);
        // Flushes the buffered bytes into the file. The end of the block then closes the file, so
        // that it can be read and opened again below.
        ar.Close();
    }
    Bytes written = FileBytes(file);
    EXPECT_EQ(std::string(written.begin() + 1, written.end()), "..\\clips\\a.mpg");
    CFile f(file.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    xFilePath loaded;
    loaded.Serialize(ar);
    EXPECT_TRUE(loaded == beside.GetPath()) << loaded.GetPath();
}

TEST(xFilePathStored, ArraysOfPathsStoreEachPath) {
    xArray<xFilePath, LPCSTR> paths;
    paths.Add("C:\\a.mpg");
    paths.Add("D:\\b\\c.avi");
    Bytes bytes = StoreBytes([&](CArchive& ar) { paths.Serialize(ar); });
    Bytes expected = {0x02, 0x00, 8, 'C', ':', '\\', 'a', '.', 'm', 'p', 'g'};
    // The literal is split because a hex escape takes in all hex digits that follow, and the D of
    // the drive would become part of it. The value 0x0A is the length, 10 characters.
    for (char c : std::string("\x0A"
                              "D:\\b\\c.avi"))
        expected.push_back(static_cast<BYTE>(c));
    EXPECT_EQ(bytes, expected);
    xArray<xFilePath, LPCSTR> back;
    LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_STREQ(back[1].FileName, "c.avi");
}

TEST(xFilePathDisk, FoldersSizesAndFreeSpace) {
    std::string dir = ScratchFolder("path_disk");
    // The order of the rows matters little except that the last one creates folders which are
    // looked up right after the loop. Result 1 stands for the empty text and for newly made
    // folders, 2 for a folder that exists already, and 3 for a name without a root, for which
    // nothing is created.
    struct Case {
        std::string text;
        int result;
    } cases[] = {{"", 1}, {dir, 2}, {dir + "\\", 2}, {"abc", 3}, {dir + "\\n1\\n2\\n3", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CreateFolderTree(c.text.c_str()), c.result) << c.text;
    EXPECT_TRUE(xFilePath((dir + "\\n1\\n2\\n3").c_str()).Exists());
    EXPECT_FALSE(std::filesystem::exists("abc"));
    // CreateFolderTree gives 1 for an empty text, so EnsureFolder cannot rely on that result alone
    // and must look whether the folder is there.
    EXPECT_FALSE(EnsureFolder("")) << "nothing exists afterwards";
    EXPECT_TRUE(EnsureFolder((dir + "\\made\\deep").c_str()));
    xFilePath inNew((dir + "\\p1\\p2\\file.mpg").c_str());
    EXPECT_TRUE(inNew.EnsureParentFolder());
    EXPECT_TRUE(xFilePath((dir + "\\p1\\p2").c_str()).Exists());
    // A bare file name has no parent folder to create, which counts as failure.
    EXPECT_FALSE(xFilePath("file.mpg").EnsureParentFolder());

    std::string path = dir + "\\five.bin";
    PutFileBytes(path, Bytes(12345, 7));
    xFilePath f(path.c_str());
    EXPECT_TRUE(f.IsFile());
    EXPECT_TRUE(f.Exists());
    EXPECT_EQ(f.GetSize(), 12345u);
    EXPECT_FALSE(xFilePath(dir.c_str()).IsFile());
    EXPECT_TRUE(xFilePath(dir.c_str()).Exists());
    EXPECT_EQ(xFilePath((dir + "\\none").c_str()).GetSize(), 0u);
    EXPECT_FALSE(xFilePath((dir + "\\none").c_str()).IsFile());
    // A sparse 5 GB file: the size has a high part.
    std::filesystem::resize_file(LinuxPath(path), 5ULL << 30);
    // 5 GB is 0x140000000, so the high 32 bits are 1 and a size made of the low part alone would
    // be 1 GB. The same object answers with the new size, so it asks the disk again on each call.
    EXPECT_EQ(f.GetSize(), 5ULL << 30);
    std::filesystem::remove(LinuxPath(path));

    EXPECT_GT(f.GetFreeSpace(), 0);
    EXPECT_GT(xFilePath((dir + "\\not\\yet\\made\\x.mpg").c_str()).GetFreeSpace(), 0)
        << "falls back to the first folder";
    // Errors come back as the negated system code. Callers must test for a negative value before
    // using the result as a number of bytes.
    EXPECT_EQ(xFilePath("Q:\\nowhere\\x.mpg").GetFreeSpace(), -static_cast<LONGLONG>(ERROR_PATH_NOT_FOUND));
}

TEST(xFilePathHelpers, ModulePathTimestampAndErrorTexts) {
    // With an empty suffix and false the result is the program's folder. With a suffix alone it is
    // the program's whole path plus that suffix, so it begins with the folder.
    CString folder = ModulePath("", false);
    CString state = ModulePath(".dat");
    EXPECT_EQ(state.Right(4), ".dat");
    EXPECT_EQ(state.Find(folder), 0);
    // The program's file name has no extension: the state file is its whole path plus the suffix,
    // however many dots the folders above it hold.
    char program[MAX_PATH] = "";
    GetModuleFileName(nullptr, program, sizeof program);
    EXPECT_STREQ(state, CString(program) + ".dat");
    // The number -1 selects the constructor that takes the program's folder as the path.
    EXPECT_STREQ(xFilePath(-1).GetPath(), folder);

    CString stamp = TimestampSuffix();
    // The length is fixed: an underscore, eight characters, another underscore at index 9 and six
    // more characters make 16.
    ASSERT_EQ(stamp.GetLength(), 16);
    EXPECT_EQ(stamp[0], '_');
    EXPECT_EQ(stamp[9], '_');

    CString text = "unchanged";
    EXPECT_TRUE(GetSystemErrorText(ERROR_PATH_NOT_FOUND, text));
    EXPECT_FALSE(text.IsEmpty());
    // System messages end with a line break, which has to be cut off before the text is shown.
    EXPECT_NE(text[text.GetLength() - 1], '\n');
    CString none = "unchanged";
    // For a code without a message the caller's text stays as it was, so the result must be
    // checked before the text is used.
    EXPECT_FALSE(GetSystemErrorText(0x7FFF1234, none));
    EXPECT_STREQ(none, "unchanged");
}

TEST(xFilePathHelpers, OutputNamesMustStayInTheirFolder) {
    // A name passes only if it is a single path component. Dots inside a name are fine and so is
    // "...", but "." and ".." refer to folders. Both kinds of slash are refused, and so is a
    // colon, since C:name refers to another drive's current folder.
    struct Row {
        const char* name;
        bool plain;
    } rows[] = {{"Holiday 2026", true}, {"DVD_in_D", true}, {"clip..final", true}, {"...", true},     {"", false},
                {nullptr, false},       {"..", false},      {".", false},          {"..\\up", false}, {"a/../b", false},
                {"sub\\name", false},   {"C:name", false},  {"/etc/passwd", false}};
    for (auto& r : rows)
        EXPECT_EQ(IsPlainOutputName(r.name), r.plain) << (r.name ? r.name : "(null)");
}

} // namespace

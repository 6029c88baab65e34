/*
 * Saves small objects as item files and opens them again, checking the header line, the archive
 * behind it and what remains after a failure. Project stands for the saved object: its Serialize
 * handles storing and loading, and passes its list and cover on as children. Fill builds known
 * contents, and Describe turns an object into text so that two objects, or one before and after a
 * call, can be compared. The refusal tests depend on a failed open leaving the object as it was
 * and a failed save leaving the folder as it was.
 */
#include "foundation/ItemFile.h"

#include "foundation/OutputFile.h"
#include "foundation/xFilePath.h"
#include "foundation/xNotifyMap.h"
#include "platform/win32/FileApi.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// List element with a single number, stored as four raw bytes under its name.
struct Entry : iDisplayItem {
    int seconds = 0;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring())
            ar->SetData("seconds", &seconds, 4);
        else
            ar->GetData("seconds", &seconds, 4);
    }
};

// A list object as the item files hold them: a title and a list of entries.
struct Project : iArchiveItem {
    CString title;
    xNotifyMap<xFilePath, LPCSTR, Entry, const Entry&> entries;
    xFilePath cover;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring())
            ar->SetString("title", title);
        else
            ar->GetString("title", title);
        // One call serves both directions, since the child asks the archive itself whether it is
        // storing. The names must stay the same for storing and loading.
        ar->SerializeChild("list", &entries);
        ar->SerializeChild("cover", &cover);
    }
};

void Fill(Project& p, const char* title, int n) {
    p.title = title;
    // Indexing with a new path creates the entry. With n = 3 the clips 0, 1 and 2 get 0, 10 and 20
    // seconds.
    for (int i = 0; i < n; ++i)
        p.entries[("C:\\Video\\clip" + std::to_string(i) + ".mpg").c_str()].seconds = 10 * i;
}

// Takes in the title, the cover and the entries in list order, so a changed order counts as a
// difference too.
std::string Describe(Project& p) {
    std::string s = std::string(p.title) + ":" + p.cover.GetPath() + ":";
    for (int i = 0; i < p.entries.GetCount(); ++i)
        s += std::string(p.entries.GetKeyAt(i).GetPath()) + "=" + std::to_string(p.entries.GetAt(i).seconds) + ";";
    return s;
}

TEST(ItemFile, EachKindIsWrittenWithItsHeaderAndReadBack) {
    std::string dir = ScratchFolder("itemfiles");
    for (const char* kind : {"TXPL", "TXEP", "TXCP", "TXPF"}) {
        std::string path = dir + "\\item." + kind;
        Project p;
        Fill(p, kind, 3);
        ASSERT_TRUE(SaveItemFile(&p, path.c_str(), kind)) << kind;
        Bytes bytes = FileBytes(path);
        ASSERT_GT(bytes.size(), 5u);
        // The header is the four letter kind and a line feed, five bytes in all; the archive
        // starts right after it.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), std::string(kind) + "\n");
        Project back;
        ASSERT_TRUE(OpenItemFile(&back, path.c_str(), kind)) << kind;
        EXPECT_EQ(Describe(back), Describe(p));
    }
}

TEST(ItemFile, PathsInsideAreStoredWhole) {
    std::string dir = ScratchFolder("itemfiles_whole");
    std::string path = dir + "\\list.txpl";
    // The clip and the cover lie in the same folder as the list, the case in which a shortened or
    // relative path would be easiest to write.
    std::string clip = dir + "\\a.mpg";
    Project p;
    p.entries[clip.c_str()].seconds = 1;
    p.cover = (dir + "\\cover.bmp").c_str();
    ASSERT_TRUE(SaveItemFile(&p, path.c_str(), "TXPL"));
    Bytes bytes = FileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(clip), std::string::npos);
    EXPECT_NE(text.find(dir + "\\cover.bmp"), std::string::npos);
    // No ".." anywhere means that no path was rewritten relative to the list file.
    EXPECT_EQ(text.find(".."), std::string::npos);
    Project back;
    ASSERT_TRUE(OpenItemFile(&back, path.c_str(), "TXPL"));
    EXPECT_EQ(Describe(back), Describe(p));
}

TEST(ItemFile, BadFilesAreRefusedAndTheObjectKeepsItsState) {
    std::string dir = ScratchFolder("itemfiles_bad");
    Project good;
    Fill(good, "good", 2);
    std::string goodPath = dir + "\\good.txpl";
    ASSERT_TRUE(SaveItemFile(&good, goodPath.c_str(), "TXPL"));
    Bytes bytes = FileBytes(goodPath);
    // The archive without its five header bytes, to be put behind other header lines below.
    Bytes body(bytes.begin() + 5, bytes.end());

    auto with = [](const char* head, const Bytes& rest) {
        Bytes b(head, head + std::strlen(head));
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    };
    // The "content" of the list damaged inside an otherwise whole archive stream.
    Bytes damaged = bytes;
    std::string text(damaged.begin(), damaged.end());
    size_t at = text.find("content");
    ASSERT_NE(at, std::string::npos);
    // "content" has seven letters, so at + 7 is the first byte of its size, low byte first. The
    // four bytes become 05 00 00 00, while the header and the rest of the file stay whole.
    damaged[at + 7] = 0x05; // the content's size: 5 bytes of a longer value
    damaged[at + 8] = damaged[at + 9] = damaged[at + 10] = 0;

    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"CR LF ends the header line", with("TXPL\r\n", body), true},
        {"lower-case header word", with("txpl\n", body), false},
        {"another kind of file", with("TXCP\n", body), false},
        {"no line at all", with("TXPL", Bytes()), false},
        {"empty file", Bytes(), false},
        {"truncated archive", Bytes(bytes.begin(), bytes.end() - 4), false},
        {"damaged list content", damaged, false},
    };
    for (const Case& c : cases) {
        std::string path = dir + "\\case.txpl";
        PutFileBytes(path, c.bytes);
        Project p;
        // Each case opens into an object that already has contents. An accepted file must replace
        // them completely, and a refused one must leave them as they were, even if the damage lies
        // deep in the archive.
        Fill(p, "mine", 1);
        std::string before = Describe(p);
        EXPECT_EQ(OpenItemFile(&p, path.c_str(), "TXPL") != FALSE, c.accepted) << c.what;
        EXPECT_EQ(Describe(p), c.accepted ? Describe(good) : before) << c.what;
    }
    Project p;
    EXPECT_FALSE(OpenItemFile(&p, (dir + "\\missing.txpl").c_str(), "TXPL"));
}

// Throws on storing and loading alike, to stand for an object that fails halfway through a save or
// an open.
struct Failing : iArchiveItem {
    void Serialize(iArchive*) override { AfxThrowArchiveException(CArchiveException::genericException); }
};

TEST(ItemFile, AFailedSaveLeavesTheOldFile) {
    std::string dir = ScratchFolder("itemfiles_save");
    std::string path = dir + "\\keep.txcp";
    Project p;
    Fill(p, "kept", 2);
    ASSERT_TRUE(SaveItemFile(&p, path.c_str(), "TXCP"));
    Bytes before = FileBytes(path);
    Failing f;
    EXPECT_FALSE(SaveItemFile(&f, path.c_str(), "TXCP"));
    // Holds only if the new contents do not go into the target before the object has been stored
    // completely.
    EXPECT_EQ(FileBytes(path), before);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(LinuxPath(dir)))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"keep.txcp"}) << "no temporary file is left behind";
    EXPECT_FALSE(SaveItemFile(&p, (dir + "\\no\\such\\folder.txcp").c_str(), "TXCP"));
}

// Another user who may write into the folder cannot make a save write into a file of theirs choosing:
// a link planted at a name the save may take for its temporary file (the fixed "<file>.tmp" of old,
// the next names the program's temporary files take) is never written through.
TEST(ItemFile, ASaveNeverWritesThroughALinkPlantedBesideIt) {
    std::string dir = ScratchFolder("itemfiles_links");
    std::string path = dir + "\\list.txpl";
    const std::filesystem::path folder = LinuxPath(dir);
    // The victim has a folder of its own, so the links are the only way from the save to it.
    const std::string victimFile = ScratchFolder("itemfiles_victim") + "\\victim.txt";
    const std::filesystem::path victim = LinuxPath(victimFile);
    PutFileBytes(victimFile, Bytes{'m', 'i', 'n', 'e'});
    std::filesystem::create_symlink(victim, LinuxPath(path + ".tmp"));
    DWORD error = ERROR_SUCCESS;
    // The name obtained here reveals the process id and the current count, from which the names
    // that follow can be worked out.
    const CString probe = CreateTemporaryBeside(path.c_str(), error); // where the count of names stands
    ASSERT_FALSE(probe.IsEmpty());
    DeleteFile(probe);
    unsigned long pid = 0;
    unsigned next = 0;
    // Both numbers have to be read, or the links below would be planted at names the save never
    // tries.
    ASSERT_EQ(std::sscanf(std::filesystem::path(LinuxPath(static_cast<LPCSTR>(probe))).filename().c_str(),
                          ".tlx-%lu-%u.part", &pid, &next),
              2)
        << probe;
    // Covers five names ahead, so the save meets a link even if it takes more than one name. If
    // the probe had number 12, links stand at 13 to 17.
    for (unsigned n = next + 1; n <= next + 5; ++n)
        std::filesystem::create_symlink(victim,
                                        folder / (".tlx-" + std::to_string(pid) + "-" + std::to_string(n) + ".part"));
    Project p;
    Fill(p, "saved", 2);
    ASSERT_TRUE(SaveItemFile(&p, path.c_str(), "TXPL"));
    EXPECT_EQ(FileBytes(victimFile), (Bytes{'m', 'i', 'n', 'e'}));
    // The saved list must be a real file, not one of the links moved into place.
    EXPECT_FALSE(std::filesystem::is_symlink(LinuxPath(path)));
    Project back;
    ASSERT_TRUE(OpenItemFile(&back, path.c_str(), "TXPL"));
    EXPECT_EQ(Describe(back), Describe(p));
}

TEST(ItemFile, AnObjectThatFailsWhileStoringOrLoadingItselfIsAFailedOpen) {
    std::string dir = ScratchFolder("itemfiles_failing");
    std::string path = dir + "\\good.txcp";
    Project p;
    Fill(p, "good", 1);
    ASSERT_TRUE(SaveItemFile(&p, path.c_str(), "TXCP"));
    Failing f; // throws whichever way it is asked
    // The file itself is good, so the refusal comes from the object's exception, which has to end
    // as a FALSE result and not reach the caller.
    EXPECT_FALSE(OpenItemFile(&f, path.c_str(), "TXCP"));
}

TEST(ItemFile, AHugeFileWithoutALineEndIsRefusedAtOnce) {
    std::string dir = ScratchFolder("itemfiles_huge");
    std::string path = dir + "\\video.txpl";
    PutFileBytes(path, Bytes());
    // The file has no line feed at all, so a search for the end of the header without a limit
    // would read the whole gigabyte.
    std::filesystem::resize_file(LinuxPath(path), 1ULL << 30); // sparse: a gigabyte of zeros
    Project p;
    Fill(p, "mine", 1);
    std::string before = Describe(p);
    EXPECT_FALSE(OpenItemFile(&p, path.c_str(), "TXPL"));
    EXPECT_EQ(Describe(p), before);
    std::filesystem::remove(LinuxPath(path));
}

TEST(ItemFile, EmptyHeaderMeansTheArchiveAlone) {
    std::string dir = ScratchFolder("itemfiles_noheader");
    std::string path = dir + "\\bare.dat";
    Project p;
    Fill(p, "bare", 1);
    // An empty kind writes no header line, not even a line feed, so the first byte of the file
    // already belongs to the archive. Opening needs the same empty kind.
    ASSERT_TRUE(SaveItemFile(&p, path.c_str(), ""));
    EXPECT_EQ(FileBytes(path)[0], 0x03) << "the names count of the archive comes first";
    Project back;
    ASSERT_TRUE(OpenItemFile(&back, path.c_str(), ""));
    EXPECT_EQ(Describe(back), Describe(p));
}

} // namespace

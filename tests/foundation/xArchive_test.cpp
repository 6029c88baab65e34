/*
 * Checks the keyed archive from three sides: the exact bytes of its stored form, the rules of its
 * setters and getters, and its refusal of damaged input. An archive holds two ordered maps, one
 * keyed by names and one by numbers, and an entry carries either bytes or a nested archive. Items
 * derived from iArchiveItem ask IsStoring for the direction and then write or read their own
 * entries. Store and Load pass an archive through bytes in memory, so that tests can compare
 * streams or hand in forged ones. A failed load must leave the earlier content in place.
 */
#include "foundation/xArchive.h"

#include "TestStreams.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Open hands out a raw pointer whose counterpart is Close, so the unique_ptr calls Close instead
// of delete. This also covers tests that return early from a failed ASSERT.
struct ArchiveDeleter {
    void operator()(xArchive* a) const { a->Close(); }
};
typedef std::unique_ptr<xArchive, ArchiveDeleter> ArchivePtr;

ArchivePtr NewArchive() {
    return ArchivePtr(xArchive::Open(nullptr));
}

// The CArchive decides the direction here. The archive's own IsStoring flag steers items such as
// Leaf and Record and need not be set for this call.
Bytes Store(xArchive& a) {
    return StoreBytes([&](CArchive& ar) { a.Serialize(ar); });
}

void Load(xArchive& a, const Bytes& b) {
    LoadBytes(b, [&](CArchive& ar) { a.Serialize(ar); });
}

TEST(xArchiveForm, EmptyArchiveAndTheWorkedExample) {
    ArchivePtr a = NewArchive();
    // Two 16-bit counts of zero, names first and numbers second. An empty map writes no current
    // index after its count.
    EXPECT_EQ(Store(*a), (Bytes{0, 0, 0, 0}));
    a->SetString("a", "x");
    // In order: 01 00 counts the names, 00 00 00 00 is the current index, 01 61 the key with its
    // length, 02 00 00 00 the size, 78 00 the text with its NUL, 00 the flag that ends the entry,
    // and 00 00 the count of numbers. That makes 2 + 4 + 2 + 4 + 2 + 1 + 2 = 17 bytes.
    EXPECT_EQ(Store(*a), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x61, 0x02, 0x00, 0x00, 0x00, 0x78, 0x00,
                                0x00, 0x00, 0x00}));
}

TEST(xArchiveForm, EntriesAreWrittenInTheOrderTheirKeysWereFirstAdded) {
    ArchivePtr a = NewArchive();
    for (const char* k : {"zeta", "alpha", "mid"})
        a->SetString(k, "v");
    a->SetString("alpha", "changed"); // a change keeps the place
    a->SetDataAt(9, "n", 1);
    a->SetDataAt(-3, "m", 1);
    ArchivePtr b = NewArchive();
    Load(*b, Store(*a));
    std::string order;
    for (auto* p = b->Names().GetHead(); p; p = p->pNext)
        order += std::string(p->key) + ",";
    EXPECT_EQ(order, "zeta,alpha,mid,");
    // The order of adding counts, not the numeric order: 9 came before -3 and stays first.
    EXPECT_EQ(b->Numbers().GetHead()->key, 9);
    EXPECT_EQ(b->Numbers().GetTail()->key, -3);
    CString s;
    EXPECT_EQ(b->GetString("alpha", s), 7);
    EXPECT_STREQ(s, "changed");
}

TEST(xArchiveValues, SettersAndGettersByKind) {
    ArchivePtr a = NewArchive();
    a->SetData("none", "abc", 0);
    a->SetData("null", nullptr, 5);
    a->SetString("nulltext", nullptr);
    EXPECT_EQ(a->Names().GetCount(), 0) << "empty data and null texts add nothing";

    // An empty text is still a value. Its NUL makes one byte, which keeps the entry apart from
    // size 0, the mark of a nested archive in the stored form.
    a->SetString("empty", "");
    CString s = "unchanged";
    EXPECT_EQ(a->GetString("empty", s), 0);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(a->GetData("empty", nullptr, 0), 1) << "the NUL is stored";

    a->SetData("raw", "abc", 3); // no NUL: read up to the end of the bytes
    // The result is the byte count less one for the NUL, so three bytes without a NUL give 2
    // although the text read has three characters.
    EXPECT_EQ(a->GetString("raw", s), 2);
    EXPECT_STREQ(s, "abc");

    BYTE out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    a->SetData("bytes", "\x01\x02\x03\x04\x05", 5);
    // A null buffer asks for the stored size. With a buffer the third argument caps the copy: 3 of
    // the 5 bytes arrive and out[3] keeps its 9, while a negative cap copies nothing.
    EXPECT_EQ(a->GetData("bytes", nullptr, 0), 5);
    EXPECT_EQ(a->GetData("bytes", out, 3), 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(a->GetData("bytes", out, -1), 0);
    EXPECT_EQ(a->GetDataPtr("bytes")[4], 5);
    int taken = -1;
    // The bytes pass to the shared_ptr and their count comes back through the second argument. A
    // missing key gives null and sets the count to 0, so an older count cannot be mistaken for a
    // result.
    const std::shared_ptr<BYTE> took = a->TakeData("bytes", taken);
    ASSERT_EQ(taken, 5);
    EXPECT_EQ(took.get()[4], 5);
    EXPECT_EQ(a->GetData("bytes", nullptr, 0), 0) << "taken bytes leave the entry empty";
    EXPECT_EQ(a->TakeData("never set", taken), nullptr);
    EXPECT_EQ(taken, 0);

    std::string big(6000, 'q');
    a->SetStringAt(4, big.c_str());
    EXPECT_EQ(a->GetStringAt(4, s), 6000);
    EXPECT_EQ(std::string(s), big);
    int n = 0x12345678, m = 0;
    a->SetDataAt(5, &n, 4);
    EXPECT_EQ(a->GetDataAt(5, &m, 4), 4);
    EXPECT_EQ(m, n);
}

// A getter on a missing key leaves the caller's variable alone but still adds the key, so reading
// can change what a later store writes.
TEST(xArchiveValues, MissingKeysAreAddedEmptyAndWritten) {
    ArchivePtr a = NewArchive();
    CString s = "keep";
    int v = 7;
    EXPECT_EQ(a->GetString("a", s), 0);
    EXPECT_STREQ(s, "keep");
    EXPECT_EQ(a->GetDataAt(2, &v, 4), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(a->GetDataPtr("a"), nullptr);
    // Size 0 announces a nested archive, so each empty entry goes on with the four zero bytes of
    // an empty archive before its flag. The numeric entry differs only in its key, the four bytes
    // 02 00 00 00.
    EXPECT_EQ(Store(*a), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0x00, // "a"
                                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0x00}));
    // An empty entry reads back as an empty nested archive.
    ArchivePtr b = NewArchive();
    Load(*b, Store(*a));
    EXPECT_NE(b->Names().GetHead()->value.GetNested(), nullptr);
}

TEST(xArchiveNesting, ChildrenByKindOfEntry) {
    ArchivePtr a = NewArchive();
    a->SetPath("C:\\data\\state.dat");
    a->SetStoring(1);
    xArchive* child = a->GetChild("child");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsStoring());
    // The path goes down with the direction, because xFilePath stores itself relative to the path
    // of the archive it is handed.
    EXPECT_STREQ(child->GetPath(), "C:\\data\\state.dat");
    child->SetString("inner", "1");
    a->SetString("child", "overwrite?"); // a nested entry is left in place
    EXPECT_EQ(a->GetChild("child"), child);
    CString s;
    // Neither kind of entry turns into the other: reading a nested entry as text gives 0, and
    // asking for a child where bytes are stored gives null.
    EXPECT_EQ(a->GetString("child", s), 0);

    a->SetString("text", "t");
    EXPECT_EQ(a->GetChild("text"), nullptr);
    // Missing levels are created on the first walk, and the second walk must arrive at the same
    // object instead of a fresh one.
    EXPECT_EQ(a->GetChildAt(3)->GetChildAt(3)->GetChild("deep"), a->GetChildAt(3)->GetChildAt(3)->GetChild("deep"));

    a->SetStoring(0); // handed out again: the child follows the parent's direction
    EXPECT_FALSE(a->GetChild("child")->IsStoring());
}

// An item with one number under key 0. When the entry is missing on load, the number keeps the
// value it had.
struct Leaf : iArchiveItem {
    int number = 0;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring())
            ar->SetDataAt(0, &number, 4);
        else
            ar->GetDataAt(0, &number, 4);
    }
};

// Combines a text, a child under a name and a child under a number, so one round trip passes
// through both maps and two levels.
struct Record : iArchiveItem {
    CString name;
    Leaf leaf;
    Leaf numbered;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring())
            ar->SetString("name", name);
        else
            ar->GetString("name", name);
        // The children are serialized outside the branch, in both directions alike, because the
        // child archive takes over the direction and the child item asks for it itself.
        ar->SerializeChild("leaf", &leaf);
        ar->SerializeChildAt(7, &numbered);
    }
};

TEST(xArchiveNesting, TreesRoundTripByteForByte) {
    Record r;
    r.name = "outer";
    r.leaf.number = 42;
    r.numbered.number = -9;
    ArchivePtr a = NewArchive();
    a->SetStoring(1);
    r.Serialize(a.get());
    std::string longName(300, 'n'); // long name form: FF + 16-bit length
    a->SetString(longName.c_str(), "v");
    Bytes bytes = Store(*a);

    ArchivePtr b = NewArchive();
    Load(*b, bytes);
    Record back;
    back.Serialize(b.get());
    EXPECT_STREQ(back.name, "outer");
    EXPECT_EQ(back.leaf.number, 42);
    EXPECT_EQ(back.numbered.number, -9);
    // Equal bytes show more than equal values: the entries kept their order, and Record asked for
    // no key absent from the stream, which would have added an empty entry.
    EXPECT_EQ(Store(*b), bytes);
}

TEST(xArchiveNesting, SerializeChildSkipsAnEntryHoldingBytes) {
    ArchivePtr a = NewArchive();
    a->SetString("leaf", "bytes here");
    Leaf leaf;
    leaf.number = 5;
    // Bytes cannot serve as a nested archive, so the call gives false and never reaches the item's
    // Serialize.
    EXPECT_FALSE(a->SerializeChild("leaf", &leaf));
    EXPECT_EQ(leaf.number, 5);
}

TEST(xArchiveForm, LongCountFormFromFFFFEntries) {
    ArchivePtr a = NewArchive();
    // One byte is taken from a little-endian int, so each value is the low byte of its key. Key
    // 0x1234 holds 0x34, which is read back below.
    for (int i = 0; i < 0xFFFF; ++i)
        a->SetDataAt(i, &i, 1);
    Bytes bytes = Store(*a);
    // FF FF in the 16-bit count marks that a 32-bit count follows, so 65535 entries are the first
    // number that cannot use the short form. The stream runs 00 00 for no names, FF FF, then FF FF
    // 00 00.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), (Bytes{0xFF, 0xFF, 0, 0}));
    ArchivePtr b = NewArchive();
    Load(*b, bytes);
    EXPECT_EQ(b->Numbers().GetCount(), 0xFFFF);
    BYTE v = 0;
    EXPECT_EQ(b->GetDataAt(0x1234, &v, 1), 1);
    EXPECT_EQ(v, 0x34);
}

TEST(xArchiveForm, AKeyTwiceInAStreamFindsTheLaterOne) {
    Bytes bytes = {0x02, 0x00, 0x01, 0x00, 0x00, 0x00,                   // two names, current 1
                   0x01, 'k',  0x01, 0,    0,    0,    'A', 0x00,        // k = "A"
                   0x01, 'k',  0x01, 0,    0,    0,    'B', 0x00, 0, 0}; // k = "B", no numbers
    ArchivePtr a = NewArchive();
    Load(*a, bytes);
    // Loading does not merge equal keys. Lookup finds the later entry, yet both stay, so storing
    // gives back the same bytes including the current index 1.
    EXPECT_EQ(a->Names().GetCount(), 2);
    BYTE c = 0;
    a->GetData("k", &c, 1);
    EXPECT_EQ(c, 'B');
    EXPECT_EQ(Store(*a), bytes);
}

// A small valid stream with nesting, texts and numbers.
Bytes SampleStream() {
    // The numbered child keeps its default 0. The stream test further down sets the same values
    // again and expects these very bytes.
    Record r;
    r.name = "sample";
    r.leaf.number = 3;
    ArchivePtr a = NewArchive();
    a->SetStoring(1);
    r.Serialize(a.get());
    return Store(*a);
}

TEST(xArchiveCorrupt, EveryTruncationFailsAndLeavesTheArchiveAlone) {
    Bytes full = SampleStream();
    // Each proper prefix is tried, from no bytes at all to one byte short. The entry set
    // beforehand shows that a stream breaking off midway leaves no partial content behind.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        ArchivePtr a = NewArchive();
        a->SetString("before", "intact");
        Bytes part(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_TRUE(LoadFails(part, [&](CArchive& ar) { a->Serialize(ar); })) << "cut at " << cut;
        CString s;
        EXPECT_EQ(a->Names().GetCount(), 1);
        EXPECT_EQ(a->GetString("before", s), 6);
    }
}

TEST(xArchiveCorrupt, ForgedSizesCountsAndDepthAreRefused) {
    // FF FF FF FF as a size reads as -1, and FF FF FF 7F as 2147483647 with five bytes behind it.
    // In the third case FF FF leads to a 32-bit count of 4294967295 for a single entry. The last
    // one uses the longest form of a text length: FF, FF FF, then 32 bits.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"negative size", {0x01, 0x00, 0, 0, 0, 0, 0x01, 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0}},
        {"size past the end", {0x01, 0x00, 0, 0, 0, 0, 0x01, 'a', 0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y', 0x00, 0, 0}},
        {"count past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x01, 'a', 0x01, 0, 0, 0, 'x', 0}},
        {"name past the end", {0x01, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
    };
    // A file that tells its length, and a stream that cannot (a pipe), whose values are read in slices.
    struct LengthUntold : CMemFile {
        // A length of 0 gives the loader no bound to compare a size with, so an oversized value
        // must be found out by running out of bytes.
        ULONGLONG GetLength() const override { return 0; }
    };
    for (const Case& c : cases)
        for (const bool told : {true, false}) {
            ArchivePtr a = NewArchive();
            bool failed = false;
            if (told) {
                failed = LoadFails(c.bytes, [&](CArchive& ar) { a->Serialize(ar); });
            } else {
                LengthUntold file;
                file.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
                file.SeekToBegin();
                try {
                    // Declared inside the try while the file stands outside, so the archive is
                    // destroyed before the file it reads from.
                    CArchive ar(&file, CArchive::load);
                    a->Serialize(ar);
                } catch (CException* e) {
                    // MFC throws exceptions by pointer, and whoever catches one must release it
                    // with Delete.
                    e->Delete();
                    failed = true;
                }
            }
            EXPECT_TRUE(failed) << c.what << (told ? "" : ", length untold");
            EXPECT_EQ(a->Names().GetCount(), 0) << c.what;
        }
}

// A value's size is stored as a signed 32-bit count: a larger value is refused, never cut to its low
// bits (4 GB + 5 would store 5 bytes, 4 GB nothing at all) or dropped.
TEST(xArchiveValues, SizesPastTheStoredCountOrTheCallersLimitAreRefused) {
    // The largest signed 32-bit value. One more is 0x80000000, which would turn negative as a
    // stored size. The shifts by 32 below need a 64-bit size_t.
    constexpr size_t kMax = 0x7fffffff;
    struct Case {
        size_t bytes, limit;
        int stored; // -1: refused
    } cases[] = {
        {0, kMax, 0},
        {kMax, kMax, 0x7fffffff},
        {kMax + 1, kMax, -1},
        {size_t{1} << 32, kMax, -1},
        {(size_t{1} << 32) + 5, kMax, -1},
        {(size_t{1} << 32) + 5, SIZE_MAX, -1}, // a caller's limit never raises the stored one
        {100, 100, 100},
        {101, 100, -1},
    };
    for (const Case& c : cases) {
        int stored = -1;
        CString named;
        try {
            // The second argument names the value for the error message and comes back in
            // m_strFileName. When the size is accepted nothing is thrown and the name stays empty.
            stored = xArchive::StorableSize(c.bytes, "the list", c.limit);
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::bufferFull);
            named = e->m_strFileName;
            e->Delete();
        }
        EXPECT_EQ(stored, c.stored) << c.bytes << " limit " << c.limit;
        EXPECT_STREQ(named, c.stored < 0 ? "the list" : "") << c.bytes;
    }
}

// A chain of `depth` nested archives under the name "n".
Bytes NestedChain(int depth) {
    // Count 1, current index 0, key "n" and size 0, so the nested archive follows at once.
    Bytes head = {0x01, 0x00, 0, 0, 0, 0, 0x01, 'n', 0, 0, 0, 0};
    Bytes out;
    // A level can end only after all it holds, so the heads come first and the tails last. Depth 1
    // gives 12 + 4 + 3 = 19 bytes, and each further level adds 15.
    for (int i = 0; i < depth; ++i)
        out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), {0, 0, 0, 0}); // innermost: empty
    for (int i = 0; i < depth; ++i)
        out.insert(out.end(), {0x00, 0, 0}); // flag, then the numbers count of each level
    return out;
}

TEST(xArchiveCorrupt, NestingDeeperThanTheLimitIsRefused) {
    ArchivePtr a = NewArchive();
    Bytes ok = NestedChain(xArchive::kMaxDepth);
    Load(*a, ok);
    EXPECT_EQ(Store(*a), ok);
    // The limit itself is accepted and one level more is not. The chain of 100000 levels, 1500004
    // bytes long, must fail with an exception in the same way.
    EXPECT_TRUE(LoadFails(NestedChain(xArchive::kMaxDepth + 1), [&](CArchive& ar) { a->Serialize(ar); }));
    EXPECT_TRUE(LoadFails(NestedChain(100000), [&](CArchive& ar) { a->Serialize(ar); }));
    EXPECT_EQ(Store(*a), ok) << "the failed loads left the earlier content";
}

TEST(xArchiveStream, OpenLoadsFromAStreamAndCloseWritesIntoOne) {
    Bytes sample = SampleStream();
    CMemFile in;
    in.Write(sample.data(), static_cast<UINT>(sample.size()));
    in.SeekToBegin();
    {
        CArchive ar(&in, CArchive::load);
        // Open takes the direction from the stream, and the content can be read as soon as it
        // returns.
        xArchive* a = xArchive::Open(&ar);
        EXPECT_FALSE(a->IsStoring());
        Record r;
        r.Serialize(a);
        EXPECT_STREQ(r.name, "sample");
        a->Close();
    }
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        xArchive* a = xArchive::Open(&ar);
        EXPECT_TRUE(a->IsStoring());
        Record r;
        r.name = "sample";
        r.leaf.number = 3;
        r.Serialize(a);
        // Close writes the content into the stream, so it must come before ar.Close, which flushes
        // the CArchive's buffer into the memory file.
        a->Close();
        ar.Close();
    }
    Bytes written(static_cast<size_t>(out.GetLength()));
    out.SeekToBegin();
    out.Read(written.data(), static_cast<UINT>(written.size()));
    EXPECT_EQ(written, sample);
}

TEST(xArchiveFile, SaveAndLoadThroughFiles) {
    std::string dir = ScratchFolder("archive_files");
    std::string path = dir + "\\state.dat";
    ArchivePtr a = NewArchive();
    a->SetString("versionString", "1.2.5");
    ASSERT_TRUE(a->Save(path.c_str()));
    // Saving also changes the archive itself: it is now storing, and its path is the file just
    // written.
    EXPECT_TRUE(a->IsStoring());
    EXPECT_STREQ(a->GetPath(), path.c_str());
    EXPECT_EQ(FileBytes(path), Store(*a));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(LinuxPath(dir)), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";

    a->SetString("versionString", "9.9.9");
    ASSERT_TRUE(a->Save(path.c_str())); // replaces the file
    ArchivePtr b = NewArchive();
    b->SetString("old", "content");
    ASSERT_TRUE(b->Load(path.c_str()));
    EXPECT_FALSE(b->IsStoring());
    CString s;
    EXPECT_EQ(b->GetString("versionString", s), 5);
    EXPECT_STREQ(s, "9.9.9");
    // Find is asked because GetString gives 0 for a missing key and for an empty text alike.
    EXPECT_EQ(b->Names().Find("old"), nullptr) << "loading replaces the content";
}

// A file's large values are read where they lie in a view of the file: they stay whole after the archive
// is gone while taken bytes are held, and a file cut inside one fails the load.
TEST(xArchiveFile, LargeValuesOfALoadedFileAreWholeAndACutOneFails) {
    std::string dir = ScratchFolder("archive_large");
    std::string path = dir + "\\large.dat";
    Bytes large(700 * 1024);
    // The second term shifts the pattern, so a block read from a wrong offset shows up: byte 0 is
    // 0, but byte 256 is 1792 + 1 = 1793, cut to 1.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<BYTE>(i * 7 + i / 251);
    {
        ArchivePtr a = NewArchive();
        a->SetString("before", "small");
        a->GetChild("list")->SetData("content", large.data(), static_cast<int>(large.size()));
        a->SetString("after", "small too");
        ASSERT_TRUE(a->Save(path.c_str()));
    }
    std::shared_ptr<BYTE> taken;
    int size = 0;
    {
        ArchivePtr b = NewArchive();
        ASSERT_TRUE(b->Load(path.c_str()));
        CString s;
        EXPECT_EQ(b->GetString("after", s), 9);
        EXPECT_STREQ(s, "small too");
        Bytes read(large.size());
        ASSERT_EQ(b->GetChild("list")->GetData("content", read.data(), static_cast<int>(read.size())),
                  static_cast<int>(large.size()));
        EXPECT_TRUE(read == large);
        taken = b->GetChild("list")->TakeData("content", size);
    }
    ASSERT_EQ(size, static_cast<int>(large.size()));
    EXPECT_TRUE(std::equal(large.begin(), large.end(), taken.get())) << "taken bytes outlive their archive";
    taken.reset();

    const Bytes whole = FileBytes(path);
    // The large value makes up nearly the whole file, so a cut at the middle falls inside it.
    PutFileBytes(dir + "\\cut.dat", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    ArchivePtr c = NewArchive();
    EXPECT_FALSE(c->Load((dir + "\\cut.dat").c_str()));
}

TEST(xArchiveFile, FailuresReportFalseAndKeepFilesAndContent) {
    std::string dir = ScratchFolder("archive_fail");
    std::string path = dir + "\\state.dat";
    ArchivePtr a = NewArchive();
    a->SetString("k", "v");
    ASSERT_TRUE(a->Save(path.c_str()));
    Bytes good = FileBytes(path);

    EXPECT_FALSE(a->Save((dir + "\\missing\\x.dat").c_str()));
    // A disk too full for the new content: the write fails and the old file stays.
    const testsupport::SmallDisk disk(LinuxPath(dir) + "/small", 64 * 1024);
    // Where the disk cannot be mounted this part is skipped. The 200 KB text cannot fit into 64
    // KB, and the file left there equals good because both were saved from the same content.
    if (disk.mounted()) {
        const std::string small = dir + "\\small\\state.dat";
        ASSERT_TRUE(a->Save(small.c_str()));
        a->SetString("k", CString(std::string(200 * 1024, 'x').c_str()));
        EXPECT_FALSE(a->Save(small.c_str()));
        EXPECT_EQ(FileBytes(small), good);
    }

    ArchivePtr b = NewArchive();
    b->SetString("mine", "1");
    EXPECT_FALSE(b->Load((dir + "\\nothing.dat").c_str()));
    // The last three bytes are the flag of the only entry and the count of numbers, so this load
    // fails after the value itself was read whole.
    PutFileBytes(dir + "\\cut.dat", Bytes(good.begin(), good.end() - 3));
    EXPECT_FALSE(b->Load((dir + "\\cut.dat").c_str()));
    CString s;
    EXPECT_EQ(b->Names().GetCount(), 1);
    EXPECT_EQ(b->GetString("mine", s), 1);
}

TEST(xArchiveCopy, CopyFromGoesThroughATemporaryArchive) {
    Record src;
    src.name = "source";
    src.leaf.number = 11;
    src.numbered.number = 12;
    Record dst;
    dst.name = "target";
    // The source stores itself into an archive and the target loads from it, so the two branches
    // of Serialize must use the same keys. The target is returned to allow chaining.
    EXPECT_EQ(dst.CopyFrom(&src), &dst);
    EXPECT_STREQ(dst.name, "source");
    EXPECT_EQ(dst.leaf.number, 11);
    EXPECT_EQ(dst.numbered.number, 12);
    EXPECT_STREQ(src.name, "source");
    EXPECT_EQ(src.leaf.number, 11);

    // Only what the keyed form stores is copied.
    struct Partial : iArchiveItem {
        int stored = 0, notStored = 0;
        void Serialize(iArchive* ar) override {
            if (ar->IsStoring())
                ar->SetDataAt(1, &stored, 4);
            else
                ar->GetDataAt(1, &stored, 4);
        }
    } p1, p2;
    p1.stored = 1;
    p1.notStored = 2;
    p2.CopyFrom(&p1);
    EXPECT_EQ(p2.stored, 1);
    EXPECT_EQ(p2.notStored, 0);
}

} // namespace

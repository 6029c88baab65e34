// The container shapes the other subsystems use, each on a small value of the tests' own.
#include "foundation/xArray.h"
#include "foundation/xFilePath.h"
#include "foundation/xMap.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const GUID kVideo = {0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const GUID kAudio = {0x33D9A762, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// Shares its first 32 bits with kVideo, so a key comparison that stopped there would merge the two
// entries.
const GUID kSameFirstWord = {0x860BB310, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

TEST(Instances, GuidKeysCompareAllSixteenBytes) {
    xMap<GUID, const GUID&, CString, LPCSTR> names;
    names[kVideo] = "Video";
    names[kAudio] = "Audio";
    names[kSameFirstWord] = "Other";
    EXPECT_EQ(names.GetCount(), 3);
    EXPECT_STREQ(*names.Find(kVideo), "Video");
    EXPECT_STREQ(*names.Find(kSameFirstWord), "Other");

    xArray<GUID, const GUID&> list;
    list.Add(kVideo);
    // The stream is a two byte count, low byte first, then the GUID as it lies in memory:
    // 0x860BB310 becomes 10 B3 0B 86.
    Bytes bytes = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x10, 0xB3, 0x0B, 0x86, 0x01, 0x5D, 0xD0, 0x11, 0xBD, 0x3B, 0x00, 0xA0, 0xC9,
                            0x11, 0xCE, 0x86}));
}

TEST(Instances, MapsAsValuesAreBuiltAndDestroyedWithTheirNode) {
    xMap<CString, LPCSTR, xMap<int, int, CString, LPCSTR>, const xMap<int, int, CString, LPCSTR>&> groups;
    // The index creates the inner map on first use. Long texts own heap memory, so a value that is
    // not destroyed with its node shows as a leak under a leak checker.
    groups["buttons"][1] = "a text long enough to be held on the heap, not inline";
    groups["buttons"][2] = "another text long enough to be held on the heap as well";
    groups["edits"][7] = "x";
    EXPECT_EQ(groups.Find("buttons")->GetCount(), 2);
    EXPECT_TRUE(groups.RemoveKey("buttons"));
    EXPECT_EQ(groups.GetCount(), 1);
}

TEST(Instances, PathKeysReadByPositionAndFilledWithoutLookup) {
    xMap<xFilePath, LPCSTR, LONGLONG, LONGLONG> space;
    space["C:\\"] = 1000;
    space["D:\\"] = 2000;
    // Positions follow the order of insertion here, so 1 is the second path added.
    EXPECT_STREQ(space.GetKeyAt(1).GetPath(), "D:\\");
    EXPECT_EQ(space.GetAt(0), 1000);

    // Add does not look for an existing key, which is why the count is 3 with only two different
    // keys.
    xMap<LONG, LONG, CString, LPCSTR> standards; // filled by Add, may hold a key twice
    standards.Add(1, "NTSC_M");
    standards.Add(1, "NTSC_M_J");
    standards.Add(16, "PAL_B");
    EXPECT_EQ(standards.GetCount(), 3);
    EXPECT_STREQ(*standards.Find(1), "NTSC_M_J") << "the later element comes first in its chain";
    EXPECT_STREQ(*standards.Find(16), "PAL_B");
}

TEST(Instances, RecordKeysAreAppendedAndReadInOrder) {
    struct Result { // a record key: never looked up, so it has no hash
        CString path;
        int disc = 0;
    };
    // Add and the walk below work without hashing the key; a lookup by Result would need a hash
    // for it.
    xMap<Result, const Result&, int, int> discs;
    Result r;
    for (int i = 1; i <= 3; ++i) {
        r.path.Format("C:\\out\\title%d.mpg", i);
        r.disc = i;
        discs.Add(r, 10 * i);
    }
    POSITION pos = discs.GetStartPosition();
    std::string seen;
    int value = 0;
    // GetNextAssoc fills in the pair and moves pos on; pos becomes null after the last element.
    while (pos) {
        discs.GetNextAssoc(pos, r, value);
        seen += std::string(r.path) + "=" + std::to_string(value) + ";";
    }
    EXPECT_EQ(seen, "C:\\out\\title1.mpg=10;C:\\out\\title2.mpg=20;C:\\out\\title3.mpg=30;");
}

} // namespace

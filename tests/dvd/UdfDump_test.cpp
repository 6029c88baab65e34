// The descriptor printouts: a whole File Entry, the variants of its allocation descriptor, identifiers with
// zero bytes, and the printouts the mastering stage logs for one image.
#include "DvdTestSupport.h"

#include "dvd/IsoDescriptors.h"
#include "dvd/MasterImage.h"
#include "dvd/UdfDescriptors.h"
#include "dvd/UdfDump.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dvdtest;

namespace {

// Taking an unsigned makes a byte argument print as a number; streamed directly, a uint8_t would
// come out as a character.
std::string hex(unsigned v) {
    std::ostringstream os;
    os << std::hex << v;
    return os.str();
}

// Appends the four visible characters of the escape, not a zero byte, since the dump writes zero
// bytes in escaped form. The count must not be negative or the loop would run on.
std::string zeros(int n) {
    std::string text;
    while (n--)
        text += "\\x00";
    return text;
}

// 4216 is 0x1078: time type 1 in the top four bits and an offset of 120 minutes in the low twelve.
// The date fields are zero because the entry is built without a time.
std::string zeroTime() {
    return "typeAndTimezone : 4216\n0-0-0 0:0:0.0.0.0\n";
}

TEST(UdfDumpTest, FileEntryPrintsEveryField) {
    std::vector<uint8_t> entry(2048);
    std::ostringstream quiet;
    // The builder logs to a stream of its own, kept apart so that the compared text holds the dump
    // alone.
    mpdx::setEntry(quiet, entry.data(), 263, 12288, 0, 257, false);
    std::ostringstream os;
    mpdx::dumpFileEntry(os, entry.data());
    // Both checksums are taken from the entry, low byte first, so this test checks how they are
    // printed and not whether they are right. The CRC length of 168 is the 176 fixed bytes plus
    // one 8-byte descriptor, less the 16-byte tag.
    const std::string want = "descriptor : \n"
                             "tagId : 261\ndescriptorVersion : 2\ntagCRC : 0x" +
                             hex(entry[4]) + "\ntagSerial : 0\ndescriptorCRC : 0x" + hex(entry[8] | entry[9] << 8) +
                             "\ndescriptorCRCLength : 168\ntagLocation : 263\n"
                             "icb : \n"
                             "directEntries  : 0\nstrategyType   : 4\nstrategyParams : 0x0\nmaxEntries     : 1\n"
                             "fileType       : 5\nparent         :\nlbNr : 0\nprNr : 0\n"
                             "flags          : 0x230 ( refType = 0 nonrelocatable archive contigous )\n"
                             "uid : 4294967295\ngid : 4294967295\npermissions : 0x1084\nfileLinkCount : 1\n"
                             "recordFormat : 0\nrecordDisplayAttributes : 0\nrecordLength : 0\n"
                             "acctime : \n" +
                             zeroTime() + "modtime : \n" + zeroTime() + "atrtime : \n" + zeroTime() +
                             "checkpoint : 1\n"
                             "LongAllocationDescriptor : \nlength   : 0\nlocation : \nlbNr : 0\nprNr : 0\n"
                             "rid : \nflags : 0x0\nid    : \"*udfimage" +
                             zeros(14) + "\"\nidsfx : \"" + zeros(8) +
                             "\"\n"
                             "lengthofExtendedAttributes : 0\nlengthofAllocationDescriptors : 8\n"
                             "ShortAD\nlength   : 12288\nposition : 0\n";
    EXPECT_EQ(os.str(), want);

    // Other allocation descriptor lengths: long and extended descriptors, or nothing for an unknown length.
    struct Case {
        uint8_t length;
        const char* tail;
    } cases[] = {
        {16, "LongAD\nlength   : 12288\nlocation : \nlbNr : 0\nprNr : 0\n"},
        {20, "ExtAD\nextLength : 12288\nrecLength : 0\ninfLength : 0\nlocation  : \nlbNr : 0\nprNr : 0\n"
             "impl      : 0\n"},
        {12, "lengthofAllocationDescriptors : 12\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = entry;
        // Byte 172 is the low byte of the descriptor area's length, and the dump picks the
        // descriptor layout by that length. The checksum is left stale, which does not stop the
        // printout.
        changed[172] = c.length;
        std::ostringstream out;
        mpdx::dumpFileEntry(out, changed.data());
        const std::string text = out.str(), tail = c.tail;
        // Fatal, because the subtraction below would wrap if the output were shorter than the
        // tail. For length 12 the tail ends with the length line, which proves that no descriptor
        // follows it.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << int(c.length);
    }
}

TEST(UdfDumpTest, IdentifiersPrintTheirBytesAsStored) {
    // The first byte is the character width and the last the used length, which counts the width
    // byte too. A length of 1 therefore leaves no characters.
    uint8_t dstring[32] = {8};
    dstring[31] = 1;
    std::ostringstream os;
    mpdx::dumpDstring(os, dstring, 32);
    EXPECT_EQ(os.str(), "c8 s32 l1 \"\"");

    uint8_t record[64];
    std::ostringstream quiet;
    // The zone is given in minutes but stored in quarter hours, so -300 prints as -20.
    mpdx::ImageTime date{2024, 2, 29, 23, 59, 58, -300};
    mpdx::setisoId(quiet, record, 300, 0, "VTS_01_1.VOB", false, false, false, date);
    std::ostringstream iso;
    // The name with its version suffix has 14 characters; 33 fixed bytes plus 14 make 47, padded
    // to an even 48.
    mpdx::dumpIsoRecord(iso, record);
    EXPECT_EQ(iso.str(), "length   : 48\nextAttrLength : 0\nextLocation : i:300, n:300\ndataLength : i:0, n:0\n"
                         "date : 2024-2-29 23:59:58 gmt -20\nFileFlags : \nfileUnitSize : 0\n"
                         "interleaveGapSize : 0\nvolSeqNr : i:1, n:1\nfilength : 14\n"
                         "filename : \"VTS_01_1.VOB;1\"\n");
    // The same buffer is reused for a parent entry, whose identifier is the single byte 1 and is
    // printed as a number rather than as a quoted name.
    mpdx::setisoId(quiet, record, 301, 2048, "", true, true, false, date);
    std::ostringstream parent;
    mpdx::dumpIsoRecord(parent, record);
    EXPECT_NE(parent.str().find("FileFlags : directory\n"), std::string::npos);
    EXPECT_NE(parent.str().find("filename : 1\n"), std::string::npos);
}

// The log callback is a plain function pointer and cannot carry state, so the lines go to a global
// that the test must clear before use.
std::vector<std::string> debugLines;

int collect(int level, const char* text) {
    if (level == 3)
        debugLines.push_back(text);
    return 0;
}

// Both texts must occur in the same message, the first at its very beginning. An empty second text
// matches any message.
bool logged(const std::string& start, const std::string& part) {
    for (const std::string& line : debugLines)
        if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(UdfDumpTest, MasteringLogsTheDescriptorsItWrites) {
    ScratchFolder work;
    fs::create_directories(work.path() / "volume" / "VIDEO_TS");
    debugLines.clear();
    // The image is written beside the volume folder, not inside it, so it cannot become part of
    // its own source.
    ASSERT_EQ(mpdx::masterImage((work.path() / "volume").string(), work / "a.iso", nullptr, collect), 0);
    EXPECT_TRUE(logged("vtsnd.entry =\ndescriptor : \ntagId : 261\n", "fileType       : 4\n"));
    // An empty directory holds just its parent entry, 38 bytes padded to 40. The position is
    // relative to the partition, so 5 means sector 257 + 5 = 262.
    EXPECT_TRUE(logged("vtsnd.entry =\n", "ShortAD\nlength   : 40\nposition : 5\n"));
    // The ISO root record is 33 fixed bytes plus a one-byte name, and its location is an absolute
    // sector.
    EXPECT_TRUE(logged("isoroot\nlength   : 34\n", "extLocation : i:267, n:267\n"));
    EXPECT_TRUE(logged("node->id.extLocation() = i:268, n:268", ""));
    // The length of 9 is the width byte plus the eight characters of the name.
    EXPECT_TRUE(logged("Primary Volume Descriptor at sector 48\n", "volid : c8 s32 l9 \"23.6.3_1\"\n"));
    // The partition covers sectors 257 to 268, so the ISO directories at 267 and 268 are its last
    // two sectors.
    EXPECT_TRUE(logged("Partition Descriptor at sector 34\n", "start : 257\nlength : 12\n"));
}

} // namespace

/*
 * Fills the ISO 9660 structures of an image header held in memory, addressed by absolute sector.
 * They are written in two passes: descriptors, path tables and directory records first, then
 * placeIsoRecord and setIsoVolumeSpace enter what is known only once the data has been written.
 * setisoId builds the directory records, including the root's copy inside the Primary Volume
 * Descriptor. It takes their size from isoRecordLength, so offsets planned with that function
 * agree with what is written.
 */
#include "dvd/IsoDescriptors.h"

#include "dvd/ImageBytes.h"
#include "mpeg/LogCallback.h"
#include "dvd/UdfDescriptors.h"

#include <algorithm>
#include <sstream>

namespace mpdx {

namespace {

uint8_t* sector(uint8_t* header, uint32_t n) {
    return header + size_t(n) * kUdfSector;
}

// Exactly five characters are copied, so id must have at least that many.
void putStructureDescriptor(uint8_t* d, uint8_t type, const char* id) {
    d[0] = type;
    std::copy(id, id + 5, d + 1);
    d[6] = 1;
}

} // namespace

uint32_t isoPathTableSize(std::string_view folderName) {
    // The root's entry takes 10 bytes: 8 fixed, a one-byte name and a pad byte. The folder's name
    // is padded to even length, so VIDEO_TS gives 10 + 8 + 8 = 26.
    return 10 + 8 + uint32_t(folderName.size() + (folderName.size() & 1));
}

void putIsoVolumeDescriptors(uint8_t* header, uint32_t pathTable, uint32_t rootSector, const ImageTime& now) {
    uint8_t* d = sector(header, 16);
    // Clears sectors 16 to 20 together, so this has to come before anything is put into them.
    std::fill(d, d + 5 * kUdfSector, 0);
    putStructureDescriptor(d, 1, "CD001");
    copyPadded(d + 8, "WINDOWS", 32, ' ');
    copyPadded(d + 40, kVolumeName, 32, ' ');
    putBothEndian16(d + 120, 1);
    putBothEndian16(d + 124, 1);
    putBothEndian16(d + 128, kUdfSector);
    putBothEndian32(d + 132, isoPathTableSize("VIDEO_TS"));
    PutLe32(d + 140, pathTable);
    // The distance of two sectors must match the one used in buildIsoPathTables.
    PutBe32(d + 148, pathTable + 2);
    std::ostringstream quiet;
    // The root's record is 34 bytes long and fills offsets 156 to 189, right up to the text field
    // at 190. Its log line goes to a stream that is dropped.
    setisoId(quiet, d + 156, rootSector, kUdfSector, "", true, false, true, now);
    for (size_t at : {190, 318, 446})
        copyPadded(d + at, "", 128, ' ');
    for (size_t at : {702, 739, 776})
        copyPadded(d + at, "", 37, ' ');
    isoDateTime(d + 813, now);
    isoDateTime(d + 830, now);
    // Sixteen zero digits and a zero offset byte mean that no date is given.
    copyPadded(d + 847, "0000000000000000", 17, 0);
    isoDateTime(d + 864, now);
    d[881] = 1;
    copyPadded(d + 883, "", 512, ' ');
    putStructureDescriptor(sector(header, 17), 255, "CD001");
    putStructureDescriptor(sector(header, 18), 0, "BEA01");
    putStructureDescriptor(sector(header, 19), 0, "NSR02");
    putStructureDescriptor(sector(header, 20), 0, "TEA01");
}

void setIsoVolumeSpace(uint8_t* header, uint32_t sectors) {
    putBothEndian32(sector(header, 16) + 80, sectors);
}

uint32_t isoRecordLength(std::string_view name, bool isFolder) {
    uint32_t n = name.empty() ? 1 : uint32_t(name.size()) + (isFolder ? 0 : 2);
    // 33 fixed bytes plus the name, rounded up to even: VIDEO_TS.IFO with its ";1" makes 47, so
    // 48. An empty name counts as one byte and gives 34.
    return (33 + n + 1) / 2 * 2;
}

uint32_t setisoId(std::ostream& log, uint8_t* place, uint32_t extent, uint32_t size, std::string_view name,
                  bool isFolder, bool isParent, bool isSelf, const ImageTime& date) {
    log << "setisoId: pos = " << extent << ", size = " << size << ", name = \"" << name << "\""
        << (isFolder ? " isdir" : "") << (isParent ? " isparent" : "") << (isSelf ? " isself" : "") << logDebug;
    bool own = isParent || isSelf;
    std::string_view shown = own ? std::string_view() : name;
    uint32_t length = isoRecordLength(shown, isFolder);
    std::fill(place, place + length, 0);
    place[0] = uint8_t(length);
    putBothEndian32(place + 2, extent);
    // A folder is entered as one sector long, and a caller with a longer one must correct that
    // afterwards. A file's length stays 0 until placeIsoRecord sets it.
    putBothEndian32(place + 10, isFolder ? kUdfSector : 0);
    putIsoRecordDate(place + 18, date);
    place[25] = isFolder ? 0x02 : 0;
    putBothEndian16(place + 28, 1);
    if (own) {
        place[32] = 1;
        place[33] = isParent ? 1 : 0;
    } else {
        place[32] = uint8_t(shown.size() + (isFolder ? 0 : 2));
        std::copy(shown.begin(), shown.end(), place + 33);
        if (!isFolder)
            place[33 + shown.size()] = ';', place[34 + shown.size()] = '1';
    }
    return length;
}

void placeIsoRecord(uint8_t* record, uint32_t extent, uint32_t length, const ImageTime& date) {
    putBothEndian32(record + 2, extent);
    putBothEndian32(record + 10, length);
    putIsoRecordDate(record + 18, date);
}

uint32_t buildIsoPathTables(std::ostream& log, uint8_t* header, uint32_t first, uint32_t rootSector,
                            std::string_view folderName, uint32_t folderSector) {
    log << "buildIsoPathTables: L at " << first << ", M at " << first + 2 << logDebug;
    std::fill(sector(header, first), sector(header, first + 4), 0);
    for (bool little : {true, false}) {
        uint8_t* p = sector(header, little ? first : first + 2);
        auto put32 = little ? PutLe32 : PutBe32;
        auto put16 = little ? PutLe16 : PutBe16;
        p[0] = 1;
        put32(p + 2, rootSector);
        put16(p + 6, 1);
        p += 10;
        p[0] = uint8_t(folderName.size());
        put32(p + 2, folderSector);
        // Both entries name directory 1 as their parent, the root being its own.
        put16(p + 6, 1);
        std::copy(folderName.begin(), folderName.end(), p + 8);
    }
    return 4;
}

} // namespace mpdx

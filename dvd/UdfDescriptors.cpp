/*
 * Writes UDF volume, file set and file descriptors into memory at fixed byte offsets. Each builder
 * calls putTag first, stores its fields and calls finishTag last, because the CRC and checksum
 * cover what was stored; changing a finished descriptor needs finishTag again.
 * buildVolumeDescriptors and buildFileSet fill the header buffer, indexed from sector 0, and
 * finishVolumeDescriptors later patches in the totals. File entries also take two steps, setEntry
 * and then placeFileEntry. The volume and file set builders do not clear their sectors, so bytes
 * they skip keep the buffer's earlier contents and enter the CRC.
 */
#include "dvd/UdfDescriptors.h"

#include "dvd/ImageBytes.h"
#include "mpeg/LogCallback.h"

#include <array>

namespace mpdx {

namespace {

constexpr const char* kImplementation = "*mkisofs";
constexpr const char* kImageWriter = "*udfimage";
constexpr const char* kDomain = "*OSTA UDF Compliant";

// Built once, on the first call. Entry i is the CRC of the single byte i: for 1, seven shifts
// reach 0x8000 and the eighth shifts that bit out and leaves 0x1021.
const std::array<uint16_t, 256>& crcTable() {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 8;
            for (int b = 0; b < 8; ++b)
                c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
            t[i] = uint16_t(c);
        }
        return t;
    }();
    return table;
}

uint8_t* sector(uint8_t* header, uint32_t n) {
    return header + size_t(n) * kUdfSector;
}

// OSTA Compressed Unicode character set (64 bytes).
void putCharspec(uint8_t* p) {
    p[0] = 0;
    copyPadded(p + 1, "OSTA Compressed Unicode", 63, 0);
}

void putExtent(uint8_t* p, uint32_t length, uint32_t location) {
    PutLe32(p, length), PutLe32(p + 4, location);
}

// Fills the first ten of the sixteen bytes: length, block and partition reference 0. The
// implementation-use bytes stay as they were.
void putLongAd(uint8_t* p, uint32_t length, uint32_t block) {
    PutLe32(p, length), PutLe32(p + 4, block), PutLe16(p + 8, 0);
}

void putPrimaryVolume(uint8_t* d, uint32_t sector, const ImageTime& now) {
    // The CRC length 496 is the 512-byte descriptor less its 16-byte tag.
    putTag(d, kTagPrimaryVolume, sector, 496);
    PutLe32(d + 16, 0);
    PutLe32(d + 20, 0);
    putDstring(d + 24, 32, kVolumeName);
    PutLe16(d + 56, 1), PutLe16(d + 58, 1); // volume sequence number and maximum
    PutLe16(d + 60, 2), PutLe16(d + 62, 2); // interchange level and maximum
    PutLe32(d + 64, 1), PutLe32(d + 68, 1); // character set lists
    putCharspec(d + 200);
    putCharspec(d + 264);
    putUdfTimestamp(d + 376, now);
    putRegid(d + 388, 0, kImplementation);
    finishTag(d);
}

void putImplementationUse(uint8_t* d, uint32_t sector) {
    putTag(d, kTagImplementationUse, sector, 496);
    PutLe32(d + 16, 1);
    putRegid(d + 20, 0, "*UDF LV Info", udfSuffix());
    putCharspec(d + 52);
    putDstring(d + 116, 128, kVolumeName);
    putRegid(d + 352, 0, kImplementation);
    finishTag(d);
}

// The partition length at offset 192 is not written here; finishVolumeDescriptors stores it in
// both copies.
void putPartition(uint8_t* d, uint32_t sector) {
    putTag(d, kTagPartition, sector, 496);
    PutLe32(d + 16, 2);
    PutLe16(d + 20, 1); // allocated
    PutLe16(d + 22, 0);
    putRegid(d + 24, 2, "+NSR02");
    PutLe32(d + 184, 1); // read-only
    PutLe32(d + 188, kPartitionStart);
    putRegid(d + 196, 0, kImplementation);
    finishTag(d);
}

void putLogicalVolume(uint8_t* d, uint32_t sector) {
    // The descriptor ends after 440 fixed bytes and the 6-byte partition map, hence 446.
    putTag(d, kTagLogicalVolume, sector, 446 - 16);
    PutLe32(d + 16, 3);
    putCharspec(d + 20);
    putDstring(d + 84, 128, kVolumeName);
    PutLe32(d + 212, kUdfSector);
    putRegid(d + 216, 0, kDomain, udfSuffix(3));
    putLongAd(d + 248, 4096, 0); // the file set
    PutLe32(d + 264, 6);         // map table length
    PutLe32(d + 268, 1);
    putRegid(d + 272, 0, kImplementation);
    putExtent(d + 432, 4096, kIntegritySector);
    d[440] = 1, d[441] = 6; // type-1 partition map: volume sequence 1, partition 0
    PutLe16(d + 442, 1), PutLe16(d + 444, 0);
    finishTag(d);
}

void putUnallocatedSpace(uint8_t* d, uint32_t sector) {
    putTag(d, kTagUnallocatedSpace, sector, 8);
    PutLe32(d + 16, 4);
    PutLe32(d + 20, 0);
    finishTag(d);
}

void putTerminating(uint8_t* d, uint32_t location) {
    putTag(d, kTagTerminating, location, 496);
    finishTag(d);
}

// Integrity descriptor layout: 80 fixed bytes, one free-space and one size entry, 46 bytes of
// implementation use.
constexpr uint32_t kIntegrityLength = 80 + 8 + 46;

void putIntegrity(uint8_t* d, const ImageTime& now, const VolumeTotals& totals) {
    putTag(d, kTagIntegrity, kIntegritySector, kIntegrityLength - 16);
    putUdfTimestamp(d + 16, now);
    PutLe32(d + 28, 1); // close
    PutLe64(d + 40, totals.nextUniqueId);
    PutLe32(d + 72, 1);  // partitions
    PutLe32(d + 76, 46); // length of implementation use
    PutLe32(d + 80, 0);  // free space
    PutLe32(d + 84, totals.partitionLength);
    // Implementation use starts after the 80 fixed bytes and the two 4-byte table entries.
    uint8_t* use = d + 88;
    putRegid(use, 0, kImplementation);
    PutLe32(use + 32, totals.files);
    PutLe32(use + 36, totals.folders);
    // UDF revision 1.02 as minimum read, minimum write and maximum write revision.
    PutLe16(use + 40, 0x0102), PutLe16(use + 42, 0x0102), PutLe16(use + 44, 0x0102);
    finishTag(d);
}

// The ICB tag and the fields every File Entry of this image shares.
void putEntryHead(uint8_t* d, uint32_t block, uint8_t fileType, uint16_t flags, uint32_t permissions, uint32_t links,
                  std::string_view implementation) {
    putTag(d, kTagFileEntry, block, 168);
    PutLe32(d + 16, 0);
    PutLe16(d + 20, 4); // strategy 4
    PutLe16(d + 22, 0);
    PutLe16(d + 24, 1);
    // The ICB tag begins at 16, so its file type, 4 for a folder and 5 for a file, lies at 27 and
    // its flags at 34.
    d[27] = fileType;
    PutLe16(d + 34, flags);
    PutLe32(d + 36, 0xFFFFFFFF), PutLe32(d + 40, 0xFFFFFFFF);
    PutLe32(d + 44, permissions);
    PutLe16(d + 48, links);
    PutLe32(d + 108, 1); // checkpoint
    putRegid(d + 128, 0, implementation);
    PutLe32(d + 168, 0);
    PutLe32(d + 172, 8); // one short allocation descriptor
}

void putEntryTimes(uint8_t* d, const ImageTime& time) {
    for (size_t at : {72, 84, 96})
        putUdfTimestamp(d + at, time);
}

} // namespace

// Works a byte at a time: the CRC's high byte combined with the next data byte selects the table
// entry. The single byte 0x01 gives 0x1021, and no bytes give 0.
uint16_t udfCrc16(const uint8_t* bytes, size_t length) {
    const auto& table = crcTable();
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = uint16_t(crc << 8) ^ table[uint8_t(crc >> 8) ^ bytes[i]];
    return crc;
}

// Byte 4 is skipped because the result is stored there.
uint8_t udfTagChecksum(const uint8_t* tag) {
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum += tag[i];
    return uint8_t(sum);
}

void putTag(uint8_t* d, uint16_t id, uint32_t location, uint16_t crcLength) {
    PutLe16(d, id);
    PutLe16(d + 2, 2);
    d[4] = d[5] = 0;
    PutLe16(d + 6, 0);
    // finishTag reads this length back, which lets it be repeated after an edit.
    PutLe16(d + 10, crcLength);
    PutLe32(d + 12, location);
}

void finishTag(uint8_t* d) {
    // The CRC goes in first because the checksum also sums bytes 8 and 9.
    PutLe16(d + 8, udfCrc16(d + 16, getLE16(d + 10)));
    d[4] = udfTagChecksum(d);
}

void putRegid(uint8_t* p, uint8_t flags, std::string_view id, std::string_view suffix) {
    p[0] = flags;
    copyPadded(p + 1, id, 23, 0);
    copyPadded(p + 24, suffix, 8, 0);
}

std::string udfSuffix(uint8_t flags) {
    // 0x0102 in little-endian order, then the flags. The character list keeps a zero flags byte in
    // the string.
    return std::string{char(0x02), char(0x01), char(flags)};
}

void putDstring(uint8_t* p, size_t width, std::string_view text) {
    std::fill(p, p + width, 0);
    if (text.empty())
        return;
    // Two bytes are reserved for the leading compression id and the trailing length, so longer
    // text is cut.
    size_t n = text.size() < width - 2 ? text.size() : width - 2;
    p[0] = 8;
    std::copy(text.begin(), text.begin() + n, p + 1);
    // The length counts the compression id: an 8-character name in a 32-byte field stores 9 in
    // byte 31.
    p[width - 1] = uint8_t(n + 1);
}

void buildVolumeDescriptors(uint8_t* header, const ImageTime& now) {
    // The reserve copy differs from the main one in its tags, as each holds its own sector number.
    for (uint32_t base : {kMainSequenceSector, kReserveSequenceSector}) {
        putPrimaryVolume(sector(header, base), base, now);
        putImplementationUse(sector(header, base + 1), base + 1);
        putPartition(sector(header, base + 2), base + 2);
        putLogicalVolume(sector(header, base + 3), base + 3);
        putUnallocatedSpace(sector(header, base + 4), base + 4);
        putTerminating(sector(header, base + 5), base + 5);
    }
    // The totals are zero until finishVolumeDescriptors rewrites this descriptor.
    putIntegrity(sector(header, kIntegritySector), now, VolumeTotals{});
    putTerminating(sector(header, kIntegritySector + 1), kIntegritySector + 1);
    putAnchor(sector(header, kAnchorSector), kAnchorSector);
}

void buildFileSet(uint8_t* header, const ImageTime& now) {
    uint8_t* d = sector(header, kPartitionStart);
    // Inside the partition, tag locations count from its start, so sector 257 is block 0.
    putTag(d, kTagFileSet, 0, 496);
    putUdfTimestamp(d + 16, now);
    PutLe16(d + 28, 3), PutLe16(d + 30, 3);
    PutLe32(d + 32, 1), PutLe32(d + 36, 1);
    putCharspec(d + 48);
    putDstring(d + 112, 128, kVolumeName);
    putCharspec(d + 240);
    putDstring(d + 304, 32, kVolumeName);
    putLongAd(d + 400, kUdfSector, kRootEntryBlock);
    putRegid(d + 416, 0, kDomain, udfSuffix(3));
    finishTag(d);
    putTerminating(sector(header, kPartitionStart + 1), 1);
}

void putFolderEntry(uint8_t* d, uint32_t block, uint64_t uniqueId, uint32_t links, uint32_t dataLength,
                    uint32_t dataBlock, const ImageTime& time) {
    std::fill(d, d + kUdfSector, 0);
    putEntryHead(d, block, 4, 0, 0x14A5, links, kImplementation);
    PutLe64(d + 56, dataLength);
    // Rounds up: 2048 bytes take one block and 2049 take two. Widening first keeps the sum from
    // overflowing.
    PutLe64(d + 64, (uint64_t(dataLength) + kUdfSector - 1) / kUdfSector);
    putEntryTimes(d, time);
    PutLe64(d + 160, uniqueId);
    PutLe32(d + 176, dataLength), PutLe32(d + 180, dataBlock);
    finishTag(d);
}

uint32_t idLength(std::string_view name) {
    uint32_t l = name.empty() ? 0 : uint32_t(name.size()) + 1;
    // 38 fixed bytes plus the name, rounded up to a multiple of 4: VIDEO_TS needs 38 + 9 = 47 and
    // gets 48; the empty parent name gives 40.
    return (38 + l + 3) / 4 * 4;
}

// Writes one identifier at place, which needs idLength(name) bytes of room; the returned length is
// the offset to the next one.
uint32_t setId(std::ostream& log, uint8_t* place, uint32_t tagLocation, uint32_t entryBlock, std::string_view name,
               bool isFolder, bool isParent) {
    log << "setId: idpos = " << tagLocation << ", enpos = " << entryBlock << ", name = \"" << name << "\""
        << (isFolder ? " isdir" : "") << (isParent ? " isparent" : "") << logDebug;
    uint32_t length = idLength(name);
    std::fill(place, place + length, 0);
    putTag(place, kTagFileIdentifier, tagLocation, uint16_t(length - 16));
    PutLe16(place + 16, 1);
    place[18] = uint8_t((isFolder ? 0x02 : 0) | (isParent ? 0x08 : 0));
    // One byte holds the length of the name and its compression id, so a name may have at most 254
    // characters.
    place[19] = uint8_t(name.empty() ? 0 : name.size() + 1);
    putLongAd(place + 20, kUdfSector, entryBlock);
    PutLe16(place + 36, 0);
    if (!name.empty()) {
        place[38] = 8;
        std::copy(name.begin(), name.end(), place + 39);
    }
    finishTag(place);
    return length;
}

uint32_t setEntry(std::ostream& log, uint8_t* place, uint32_t entryBlock, uint32_t size, uint32_t position,
                  uint32_t partitionStart, bool isFolder) {
    log << "setEntry: enpos = " << entryBlock << ", fsize = " << size << ", fpos = " << position
        << ", fsetoff = " << partitionStart << logDebug;
    std::fill(place, place + kUdfSector, 0);
    putEntryHead(place, entryBlock, 5, isFolder ? 0 : 0x0230, 0x1084, 1, kImageWriter);
    PutLe64(place + 56, size);
    PutLe64(place + 64, size / kUdfSector);
    // Only the type and time zone word of the three timestamps is set; placeFileEntry writes them
    // in full.
    for (size_t at : {72, 84, 96})
        PutLe16(place + at, 0x1078);
    PutLe64(place + 160, uint64_t(position) + partitionStart);
    PutLe32(place + 176, size), PutLe32(place + 180, position);
    finishTag(place);
    return kUdfSector;
}

// Needs an entry already made by setEntry, since it rewrites only length, block count, unique id,
// extent and times, and finishTag takes the CRC length from the existing tag.
void placeFileEntry(uint8_t* entry, uint32_t length, uint32_t dataBlock, uint64_t uniqueId, const ImageTime& time) {
    PutLe64(entry + 56, length);
    PutLe64(entry + 64, (uint64_t(length) + kUdfSector - 1) / kUdfSector);
    PutLe64(entry + 160, uniqueId);
    PutLe32(entry + 176, length), PutLe32(entry + 180, dataBlock);
    putEntryTimes(entry, time);
    finishTag(entry);
}

void putAnchor(uint8_t* d, uint32_t sector) {
    std::fill(d, d + kUdfSector, 0);
    putTag(d, kTagAnchor, sector, 496);
    // Each sequence has 16 sectors reserved, 32-47 and 48-63, of which six are written.
    putExtent(d + 16, 16 * kUdfSector, kMainSequenceSector);
    putExtent(d + 24, 16 * kUdfSector, kReserveSequenceSector);
    finishTag(d);
}

void finishVolumeDescriptors(uint8_t* header, const VolumeTotals& totals) {
    for (uint32_t base : {kMainSequenceSector, kReserveSequenceSector}) {
        uint8_t* pvd = sector(header, base);
        uint8_t* set = pvd + 72;
        std::fill(set, set + 128, 0);
        set[0] = 8;
        copyPadded(set + 1, std::string_view(totals.volumeSet).substr(0, 16), 16, 0);
        set[127] = uint8_t(totals.volumeSet.size() + 1);
        putRegid(pvd + 388, 0, kImageWriter);
        finishTag(pvd);
        uint8_t* pd = sector(header, base + 2);
        PutLe32(pd + 188, kPartitionStart);
        PutLe32(pd + 192, totals.partitionLength);
        putRegid(pd + 196, 0, kImageWriter);
        finishTag(pd);
    }
    // putIntegrity needs some time value; this default one is overwritten by the saved stamp
    // below.
    ImageTime recorded;
    uint8_t* lvid = sector(header, kIntegritySector);
    // Keep the recording time written at the start of the run.
    uint8_t stamp[12];
    std::copy(lvid + 16, lvid + 28, stamp);
    putIntegrity(lvid, recorded, totals);
    std::copy(stamp, stamp + 12, lvid + 16);
    // putIntegrity has already finished the tag, but restoring the stamp changed bytes under the
    // CRC.
    finishTag(lvid);
}

} // namespace mpdx

// ECMA-167 / OSTA UDF 1.02 descriptors written into sector buffers: tags with their CRC and checksum,
// the volume descriptor sequences, the integrity descriptor, anchors, the file set, File Entries and
// File Identifier Descriptors of the image's two folders and its files.
#pragma once

#include "dvd/ImageTime.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace mpdx {

constexpr uint32_t kUdfSector = 2048;

// Tag identifiers.
enum UdfTagId : uint16_t {
    kTagPrimaryVolume = 1,
    kTagAnchor = 2,
    kTagImplementationUse = 4,
    kTagPartition = 5,
    kTagLogicalVolume = 6,
    kTagUnallocatedSpace = 7,
    kTagTerminating = 8,
    kTagIntegrity = 9,
    kTagFileSet = 256,
    kTagFileIdentifier = 257,
    kTagFileEntry = 261,
};

// Where the fixed descriptors lie (absolute sectors) and what the volume is called.
constexpr uint32_t kMainSequenceSector = 32;
constexpr uint32_t kReserveSequenceSector = 48;
constexpr uint32_t kIntegritySector = 64;
constexpr uint32_t kAnchorSector = 256;
constexpr uint32_t kPartitionStart = 257; // the File Set Descriptor; UDF blocks count from here
constexpr uint32_t kRootEntryBlock = 2;
constexpr uint32_t kVideoTsEntryBlock = 4;
constexpr uint32_t kVideoTsDataBlock = 5;
constexpr int kTailAnchors = 28;
constexpr const char* kVolumeName = "23.6.3_1";

// CRC-ITU-T (polynomial 0x1021, initial 0, unreflected) as ECMA-167 3/7.2 asks.
uint16_t udfCrc16(const uint8_t* bytes, size_t length);
// Sum of tag bytes 0-3 and 5-15 modulo 256.
uint8_t udfTagChecksum(const uint8_t* tag);
// Writes a tag (version 2, serial 0) whose CRC covers crcLength bytes after it; finishTag completes it.
void putTag(uint8_t* d, uint16_t id, uint32_t location, uint16_t crcLength);
// CRC first, then the checksum, over the CRC length the tag holds.
void finishTag(uint8_t* d);

// A 32-byte entity identifier; the suffix bytes follow the identifier.
void putRegid(uint8_t* p, uint8_t flags, std::string_view id, std::string_view suffix = {});
// An OSTA domain or UDF identifier suffix: revision 1.02 and the given flags.
std::string udfSuffix(uint8_t flags = 0);
// A dstring of 8-bit compressed characters filling a field of width bytes (its last byte the length).
void putDstring(uint8_t* p, size_t width, std::string_view text);

// The volume descriptor sequences (main and reserve), the integrity sequence and the anchor at 256, the
// File Set Descriptor and its terminator, into a header buffer holding at least sectors 0-261.
void buildVolumeDescriptors(uint8_t* header, const ImageTime& now);
void buildFileSet(uint8_t* header, const ImageTime& now);

// File Entry of a folder: (ICB block, unique id, link count, folder data length and block).
void putFolderEntry(uint8_t* d, uint32_t block, uint64_t uniqueId, uint32_t links, uint32_t dataLength,
                    uint32_t dataBlock, const ImageTime& time);

// File Identifier Descriptor; returns its length (a multiple of 4).
uint32_t setId(std::ostream& log, uint8_t* place, uint32_t tagLocation, uint32_t entryBlock, std::string_view name,
               bool isFolder, bool isParent);
// Length setId would give a name.
uint32_t idLength(std::string_view name);

// File Entry of a file still to be placed: length and position as given, times left zero. Returns 2048.
uint32_t setEntry(std::ostream& log, uint8_t* place, uint32_t entryBlock, uint32_t size, uint32_t position,
                  uint32_t partitionStart, bool isFolder);
// Completes a file's entry once its data lies at dataBlock (a partition block) with length bytes.
void placeFileEntry(uint8_t* entry, uint32_t length, uint32_t dataBlock, uint64_t uniqueId, const ImageTime& time);

// Anchor Volume Descriptor Pointer at the given absolute sector.
void putAnchor(uint8_t* d, uint32_t sector);

// What the end of mastering fills into the volume descriptors.
struct VolumeTotals {
    uint32_t partitionLength = 0; // blocks
    uint64_t nextUniqueId = 0;
    uint32_t files = 0;
    uint32_t folders = 0;
    std::string volumeSet; // 16 or more characters; the first 16 are recorded
};
// Patches both Primary Volume and Partition Descriptors and the integrity descriptor.
void finishVolumeDescriptors(uint8_t* header, const VolumeTotals& totals);

} // namespace mpdx

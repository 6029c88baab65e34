// ECMA-119 (ISO 9660) structures of the bridge image: the volume descriptors at sectors 16-20 (with
// the UDF volume recognition sequence), directory records, path tables and directories.
#pragma once

#include "dvd/ImageTime.h"

#include <cstdint>
#include <ostream>
#include <string_view>

namespace mpdx {

// Sectors 16-20: Primary Volume Descriptor, set terminator, BEA01, NSR02, TEA01. Path tables at
// pathTable (type L) and pathTable + 2 (type M); the root directory at rootSector.
void putIsoVolumeDescriptors(uint8_t* header, uint32_t pathTable, uint32_t rootSector, const ImageTime& now);
// Volume space size of the Primary Volume Descriptor (sector 16).
void setIsoVolumeSpace(uint8_t* header, uint32_t sectors);

// Length of a directory record naming a file (";1" appended) or a folder.
uint32_t isoRecordLength(std::string_view name, bool isFolder);
// A directory record at place: extent, data length, flags, date; returns its length. A folder's own
// record is named 0x00 and its parent record 0x01; a file's name gets ";1".
uint32_t setisoId(std::ostream& log, uint8_t* place, uint32_t extent, uint32_t size, std::string_view name,
                  bool isFolder, bool isParent, bool isSelf, const ImageTime& date);
// Sets the extent, data length and date of a placed file's record.
void placeIsoRecord(uint8_t* record, uint32_t extent, uint32_t length, const ImageTime& date);

// Type-L and type-M path tables for the root and one folder below it, in four sectors from first.
// Returns 4.
uint32_t buildIsoPathTables(std::ostream& log, uint8_t* header, uint32_t first, uint32_t rootSector,
                            std::string_view folderName, uint32_t folderSector);
// Bytes of the path table written by buildIsoPathTables.
uint32_t isoPathTableSize(std::string_view folderName);

} // namespace mpdx

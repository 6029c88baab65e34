// What the archive knows about files and media: the stream code of a file by its extension, the
// medium sizes a project can choose, and the CD size the VCD image library is given.
#pragma once

#include "maker/libraries/DiscSizes.h"

#include <cstdint>

// Bits of a stream code.
enum : int {
    STREAM_VIDEO = 0x0001,
    STREAM_AUDIO = 0x0002,
    STREAM_AVI = 0x0004,
    STREAM_WINDOWS_MEDIA = 0x0008,
    STREAM_MPEG = 0x0100,
    STREAM_PROGRAM = 0x0200,
    STREAM_ELEMENTARY_VIDEO = 0x0400,
    STREAM_MPEG_AUDIO = 0x0800,
    STREAM_VOB = 0x1000,
    STREAM_WAV = 0x2000,
    STREAM_AC3 = 0x4000,
};

// The stream code of the file (by its extension, any case), 0 when the archive does not take it.
int ClassifyArchiveFile(const char* path, bool& audioOnly);

// The medium sizes a project can choose: the disc-size table, by command id (its text is the
// string of the same id; 2326 is left out of the combo box).
using ArchiveMediumSize = maker::DiscSize;
enum { ARCHIVE_SIZE_COUNT = maker::kDiscSizeCount, ARCHIVE_SIZE_CUSTOM = 3152, ARCHIVE_SECTOR_SIZE = 2048 };
inline const auto& kArchiveMediumSizes = maker::kDiscSizes;
// The entry of a command id, or null.
inline const ArchiveMediumSize* FindArchiveMediumSize(unsigned id) {
    return maker::DiscSizeOfCommand(id);
}

// The VCD image library's CD size for a medium: 0 up to 331,000 sectors, 1 up to 358,000, 2 above.
inline int VcdCdSize(int64_t capacityBytes) {
    return maker::VideoCdSizeFor(capacityBytes);
}

// A cue/bin image written to a file that stands for the disc ("stdio:" pseudo-drives): the disc's
// raw 2352-byte sectors, the track files' data in the order of the cue sheet, with the pre- and
// post-gaps the sheet asks for as empty sectors.
#pragma once

#include "maker/libraries/BurnJob.h"

#include <cstdint>
#include <string>
#include <vector>

namespace maker {

constexpr uint64_t RawSectorSize = 2352;

// One run of sectors on the disc: `count` sectors of `file` from sector `first`, or empty
// sectors when `file` is empty.
struct CueSpan {
    std::string file;
    uint64_t first = 0, count = 0;
};

struct CueLayout {
    std::vector<CueSpan> spans;
    uint64_t sectors = 0; // the disc's sectors in all
};

// Reads the sheet and checks its track files (relative names are taken from the sheet's folder).
// False with the reason in `error` for a sheet that cannot be read or is not understood, a track
// file that is missing, of a size that is no whole number of sectors or that ends before an index
// of the sheet, a track whose sectors are not 2352 bytes, and a gap, an index or a whole disc beyond
// what a disc holds (99:59:74 less the 2-second lead-in).
bool ReadCueLayout(const std::string& cueFile, CueLayout& layout, std::string& error);

// Writes the sheet's disc into the file (created or replaced; a partial file is removed when the
// write fails or is cancelled). Progress counts sectors. `replaces`: the file the written one is to take
// the place of, when it is written under a temporary name; no track file may be it.
BurnResult WriteCueImage(const std::string& cueFile, const std::string& discFile, iBurnObserver& observer,
                         const std::string& replaces = {});

} // namespace maker

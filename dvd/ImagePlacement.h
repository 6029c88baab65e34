// Where the files' data go in a DVD-Video image. The information files name the sector of every VOB
// and title set relative to their own first sector; a file set whose files do not follow each other
// back to back (an authoring tool may reserve room) gets zero sectors in front of such a file, so each
// file lies where the information files say.
#pragma once

#include "dvd/ImageNode.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace mpdx {

// The start block of every file of videoTs (in list order), the first at firstBlock, each after the
// previous file's whole sectors unless the information files in videoTsFolder ask for a later start.
// The last entry is the block after the last file.
std::vector<uint32_t> planDataPlacement(std::ostream& log, const std::string& videoTsFolder, const ImageNode& videoTs,
                                        uint32_t firstBlock);

} // namespace mpdx

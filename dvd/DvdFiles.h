// Information files on disk: an IFO file and its backup. Whole small files are read with
// mpdx::readWholeFile (mpeg/File.h).
#pragma once

#include "mpeg/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

// Writes an information file and its backup, the same bytes: folder/STEM.IFO and folder/STEM.BUP
// (e.g. stem "VTS_01_0"). 0 on success, 1 when either file could not be written whole.
int writeInformationFiles(const std::string& folder, const std::string& stem, const std::vector<uint8_t>& bytes);

} // namespace mpdx

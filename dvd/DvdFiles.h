// Reading a whole small file (an information file) into memory through the engine's file streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

// Returns the file's size, -1 when it cannot be opened. The bytes are read into image only when the
// size is between 1 and maxBytes; a file that delivers fewer bytes than its size keeps what it gave,
// and the count read is returned.
int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image);

// Writes an information file and its backup, the same bytes: folder/STEM.IFO and folder/STEM.BUP
// (e.g. stem "VTS_01_0"). 0 on success, 1 when either file could not be written whole.
int writeInformationFiles(const std::string& folder, const std::string& stem, const std::vector<uint8_t>& bytes);

} // namespace mpdx

// Reading a whole small file (an information file) into memory through the engine's file streams.
#pragma once

#include <cstdint>
#include <vector>

namespace mpdx {

// Returns the file's size, -1 when it cannot be opened. The bytes are read into image only when the
// size is between 1 and maxBytes; a file that delivers fewer bytes than its size keeps what it gave,
// and the count read is returned.
int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image);

} // namespace mpdx

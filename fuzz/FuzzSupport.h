// What the fuzz targets share: a scratch folder of their own and input written to a file there,
// for parsers that read files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the input to `name` in the process's scratch folder (removed at exit) and gives its
// Linux path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// The same file in the program's own Windows form ("Z:\...").
std::string windowsPath(const std::string& linuxPath);

// The scratch folder itself.
const std::string& scratch();

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

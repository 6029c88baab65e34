// Paths arrive at the libraries in the system's Windows form; the work is done on Linux paths.
#pragma once

#include <string>

namespace maker {

// The Linux path of a Windows-form path (a Linux path stays as it is); empty for none.
std::string NativePath(const char* path);

} // namespace maker

// The names of the files of a split mplex output.
#pragma once

#include <string>

namespace mpdx {

// The name of file number `number` (1 first) of an output pattern: the pattern with every "%d"
// replaced by the number as text (never read as a format). A pattern without "%d" names the first
// file itself and the others "<pattern>.<number>.mpg".
std::string outputFileName(const std::string& pattern, int number);

} // namespace mpdx

/*
 * Builds a file name in one left-to-right scan of the pattern, so digits already put in are not
 * scanned again: "a%d.mpg" with 2 gives "a2.mpg".
 */
#include "mpeg/MplexFileNames.h"

namespace mpdx {

std::string outputFileName(const std::string& pattern, int number) {
    const std::string digits = std::to_string(number);
    if (pattern.find("%d") == std::string::npos)
        return number == 1 ? pattern : pattern + "." + digits + ".mpg";
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%d") == 0) {
            name += digits;
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

} // namespace mpdx

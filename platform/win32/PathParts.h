// Internal: splits paths and registry key names into their components.
#pragma once

#include <string>
#include <vector>

namespace tlx::win32 {

// The non-empty components between separators: doubled, leading and trailing separators give no empty part.
inline std::vector<std::string> NonEmptyParts(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace tlx::win32

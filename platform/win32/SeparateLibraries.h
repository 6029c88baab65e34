// System libraries (by their file names on the system's library path) whose symbols must never meet
// the program's, such as an older version of a library the program links: loaded into a symbol scope
// of their own, which every library loaded through the same object shares.
#pragma once

#include <cstddef>

namespace tlx::win32 {

class SeparateLibraries {
public:
    SeparateLibraries() = default;
    SeparateLibraries(const SeparateLibraries&) = delete;
    SeparateLibraries& operator=(const SeparateLibraries&) = delete;
    // Loads the library into the scope; false when it cannot be loaded.
    bool Load(const char* fileName);
    // A function of the library loaded as `index` (in load order); null when it has none.
    void* Symbol(size_t index, const char* name) const;

private:
    void* m_libraries[4] = {};
    size_t m_count = 0;
    long m_scope = -1; // the link-map namespace, once the first library made it
};

} // namespace tlx::win32

// What of a file the system holds in its page cache.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mpegtest {

// Pages of the file's first `bytes` held in the page cache; SIZE_MAX when it cannot be read.
inline size_t residentPages(const std::filesystem::path& path, size_t bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SIZE_MAX;
    void* map = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return SIZE_MAX;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    const bool ok = mincore(map, bytes, resident.data()) == 0;
    munmap(map, bytes);
    size_t count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return ok ? count : SIZE_MAX;
}

} // namespace mpegtest

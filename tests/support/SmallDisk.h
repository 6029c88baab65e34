// A small file system of its own (tmpfs) mounted on a folder, for a disk that fills or is read-only;
// unmounted at the end. Mounting needs root: mounted() says whether it worked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/mount.h>

namespace testsupport {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, uint64_t bytes) : m_at(at) {
        std::filesystem::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            umount2(m_at.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    bool makeReadOnly() const { return mount(nullptr, m_at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
};

} // namespace testsupport
